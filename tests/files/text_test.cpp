/*
 * Tries the byte-string helpers at their limits: cuts at and past the end, the longest text, NUL
 * bytes and letters of both cases. The helpers that can fail are given a Site, and failureOf
 * catches the failure, so that a test can see both its kind and that the same Site comes back. The
 * tests share nothing but one constant.
 */
#include "files/text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/failure.h"

namespace tamrix {
namespace {

// Goes to the calls that must succeed; those that must fail name another Site, so that the one
// reported is seen to come from the call.
constexpr Site site = Site::displayName;

using testing::failureOf;

struct SubstringCase {
    std::string text;
    // Counts from 1: start 2 of "abc" is the "b".
    int start;
    int length;
    std::string expected;
};

TEST(Substring, TakesAtMostLengthCharactersFromStart) {
    const SubstringCase cases[] = {
        {"abc", 1, 3, "abc"},
        {"abc", 2, 99, "bc"},  // runs past the end: the rest
        {"abc", 3, 1, "c"},
        {"abc", 4, 1, ""},  // just past the end
        {"abc", 1000, 5, ""},
        {"abc", 2, 0, ""},
        {"", 1, 5, ""},
        {std::string("a\0b\xff", 4), 2, 3, std::string("\0b\xff", 3)},  // bytes, no encoding
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substring(c.text, c.start, c.length, site), c.expected)
            << "substring(\"" << c.text << "\", " << c.start << ", " << c.length << ")";
    }
}

TEST(Substring, RefusesNegativeLengthAndStartBelowOne) {
    // {4, -1} starts just past the end of "abc", where length 1 would give an empty text: the
    // negative length is refused all the same.
    const struct {
        int start;
        int length;
    } refused[] = {{0, 1}, {-5, 1}, {1, -1}, {4, -1}, {0, -1}};
    for (const auto& r : refused) {
        const auto failure = failureOf([&] { substring("abc", r.start, r.length, Site::baseName); });
        EXPECT_EQ(failure.error, RunError::invalidOperation) << r.start << ", " << r.length;
        EXPECT_EQ(failure.site, Site::baseName);
    }
}

TEST(LeftPart, TakesTheFirstCharactersOrAll) {
    EXPECT_EQ(leftPart("abcdef", 3, site), "abc");
    EXPECT_EQ(leftPart("abc", 3, site), "abc");
    EXPECT_EQ(leftPart("abc", 10, site), "abc");
    EXPECT_EQ(leftPart("abc", 0, site), "");
    const auto failure = failureOf([] { leftPart("abc", -1, Site::sceneFileName); });
    EXPECT_EQ(failure.error, RunError::invalidOperation);
    EXPECT_EQ(failure.site, Site::sceneFileName);
}

TEST(TextLength, CountsBytes) {
    EXPECT_EQ(textLength(""), 0);
    EXPECT_EQ(textLength(std::string("\0\0", 2)), 2);
    EXPECT_EQ(textLength(std::string(maxTextLength, 'x')), maxTextLength);
}

TEST(Join, JoinsUpToTheLongestTextAndRefusesBeyond) {
    EXPECT_EQ(join("ab", "cd", site), "abcd");
    EXPECT_EQ(join("", "", site), "");
    const std::string half(maxTextLength / 2, 'a');
    // Takes up what the halving loses: a limit of 255 would give 127 and 128, so that the two
    // together fill it exactly.
    const std::string rest(maxTextLength - half.size(), 'b');
    EXPECT_EQ(join(half, rest, site).size(), static_cast<std::size_t>(maxTextLength));
    const auto failure = failureOf([&] { join(half, rest + "c", Site::sceneFileName); });
    EXPECT_EQ(failure.error, RunError::textTooLong);
    EXPECT_EQ(failure.site, Site::sceneFileName);
}

TEST(TextEquality, IsExactAndCaseSensitive) {
    EXPECT_EQ(Text("-h"), Text("-h"));
    EXPECT_NE(Text("-h"), Text("-H"));
    EXPECT_NE(Text("-h "), Text("-h"));
    // The explicit length keeps the NUL in the text, and it counts as a difference.
    EXPECT_NE(Text(std::string("a\0", 2)), Text("a"));
}

// Only A-Z and a-z fold: the bytes beside them in the code table (@ [ ` {) and bytes above
// 127 stay as they are, whatever the locale.
TEST(AsciiCase, FoldsTheTwentySixLettersAndNothingElse) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool capital = byte >= 'A' && byte <= 'Z';
        const bool small = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(asciiLower(c), capital ? static_cast<char>(byte + 32) : c) << byte;
        EXPECT_EQ(asciiUpper(c), small ? static_cast<char>(byte - 32) : c) << byte;
    }
    // "@" and "`", "[" and "{", and the bytes C9 and E9 lie 32 apart just as "A" and "a" do (64
    // and 96, 91 and 123), so folding by that one bit alone would call them equal.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Mandel.POV", "mandel.pov", true},
        {"C:\\FRACTINT\\", "c:\\fractint\\", true},
        {"@[", "`{", false},
        {"\xC9T\xC9", "\xE9t\xE9", false},
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace tamrix
