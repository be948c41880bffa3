// The pieces of tamrix-view that decide: the GIF check, the JSON in and out, the layout a
// saved view must keep, the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "view/field_files.h"
#include "view/gif_check.h"
#include "view/info_layout.h"
#include "view/json_text.h"
#include "view/options.h"
#include "view/server_gif.h"

namespace tamrix::view {
namespace {

using testing::GifShape;
using testing::makeGif;
using testing::readSourceFile;

// Far above the largest picture the tests build, 1000 x 1000, so the size limit can't be the
// reason for an unexpected refusal in the tests that use it.
constexpr GifSize anySize{8192, 8192};

TEST(GifCheck, TakesTheExamplesAndPicturesOfAnySizeCodedWhole) {
    EXPECT_EQ(std::get<GifSize>(checkGif(readSourceFile("examples/mandel.pot"), anySize)), (GifSize{320, 120}));
    EXPECT_EQ(std::get<GifSize>(checkGif(readSourceFile("examples/mandel.gif"), anySize)), (GifSize{160, 120}));
    for (const GifSize size : {GifSize{1, 1}, GifSize{251, 3}, GifSize{1000, 1000}}) {
        EXPECT_EQ(std::get<GifSize>(checkGif(makeGif({size.width, size.height}), anySize)), size);
    }
}

TEST(GifCheck, RefusesEveryCutOfAPicture) {
    const std::string gif = readSourceFile("examples/mandel.gif");
    // Every length short of the whole, except those that lose only the trailer byte.
    for (std::size_t length = 0; length + 1 < gif.size(); ++length) {
        const auto checked = checkGif(std::string_view(gif).substr(0, length), anySize);
        ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << "cut at " << length;
    }
}

TEST(GifCheck, RefusesCodesNoEncoderWrites) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string said;
    };
    std::string farCode = makeGif({4, 4});
    // The first data byte after the clear code: a code beyond the table.
    const std::size_t data = 6 + 7 + 768 + 10 + 1 + 1;
    // Codes start 9 bits wide, lowest bit first, so the clear code 256 fills the first data byte
    // and the low bit of the second. That bit is already 1, so the clear code survives; the next
    // nine bits become 511, while only codes up to 257 exist after a clear.
    farCode[data + 1] = static_cast<char>(0xff);
    farCode[data + 2] = static_cast<char>(0xff);
    std::string notFilling = makeGif({4, 4});
    // The extra 1 skips the image separator byte. A 4-wide image that starts at column 1 no longer
    // matches its 4-wide screen.
    notFilling[6 + 7 + 768 + 1] = 1;  // the image's left edge
    // A 4 x 4 picture needs 16 pixels, so 15 and 17 miss by one on either side. The 20 x 10 case
    // codes a single pixel yet must be refused for its size, which pins the size check ahead of
    // decoding; its height fits, so one side over the limit is enough.
    const std::vector<Case> cases = {
        {"a code beyond the table", farCode, "not a whole GIF"},
        {"one pixel short", makeGif({4, 4, false, 15}), "not a whole GIF"},
        {"one pixel over", makeGif({4, 4, false, 17}), "not a whole GIF"},
        {"interlaced", makeGif({4, 4, true}), "interlaced"},
        {"not filling its screen", notFilling, "does not fill"},
        {"too large", makeGif({20, 10, false, 1}), "it is 20 x 10 points, more than 16 x 16"},
        {"not a GIF", "GIF90a", "not a GIF"},
    };
    for (const Case& c : cases) {
        const auto checked = checkGif(c.bytes, {16, 16});
        ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.what;
        EXPECT_NE(std::get<std::string>(checked).find(c.said), std::string::npos) << c.what << ": " << std::get<std::string>(checked);
    }
}

TEST(JsonText, EscapesEveryByteSoThatItComesBackTheSame) {
    std::string all;
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string json = jsonString(all);
    // Thirteen characters are the opening quote and two six-character escapes.
    EXPECT_EQ(json.substr(0, 13), "\"\\u0000\\u0001");
    EXPECT_NE(json.find("!\\\"#"), std::string::npos);
    EXPECT_NE(json.find("[\\\\]"), std::string::npos);
    EXPECT_NE(json.find("\\u007f\\u0080"), std::string::npos);
    EXPECT_EQ(json.substr(json.size() - 7), "\\u00ff\"");
    // Holds whether char is signed or not: a raw byte from 0x80 up is either negative or above
    // 0x7f, and fails one half of the test.
    for (const char c : json) EXPECT_TRUE(c >= 0x20 && c < 0x7f);
    const auto back = parseLines("{\"lines\":[" + json + "]}");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, std::vector<std::string>{all});
}

TEST(JsonText, ReadsOnlyAnObjectOfLines) {
    EXPECT_EQ(parseLines(" { \"lines\" : [ \"a\" , \"b\\/\" ] } "), (std::vector<std::string>{"a", "b/"}));
    // Two UTF-8 bytes for U+00E9 come back as the one byte 0xe9: a line holds one byte per
    // character.
    EXPECT_EQ(parseLines("{\"lines\":[\"\xc3\xa9\"]}"), (std::vector<std::string>{"\xe9"}));
    EXPECT_EQ(parseLines("{\"lines\":[]}"), std::vector<std::string>{});
    for (const char* wrong : {"", "{}", "[]", "{\"lines\":[1]}", "{\"lines\":[\"a\"]", "{\"lines\":[\"a\"]}x",
                              "{\"lines\":[\"a\",]}", "{\"other\":[\"a\"]}", "{\"lines\":[\"a\"],\"more\":1}",
                              "{\"lines\":[\"\\u0100\"]}", "{\"lines\":[\"\\x\"]}", "{\"lines\":[\"\t\"]}",
                              "{\"lines\":[\"\xe2\x82\xac\"]}", "{\"lines\":[\"\xc3\"]}", "{\"lines\":[\"\\u00\"]}"}) {
        EXPECT_FALSE(parseLines(wrong)) << wrong;
    }
}

TEST(JsonText, NumbersNameTheSingleExactly) {
    for (const float value : {0.0f, 1.0f, -120.0f, 25.6f, 1.3f * (200000.0f / 258311.0f), 1e-30f, 3.4e38f, 1.17549435e-38f}) {
        const std::string text = jsonNumber(value);
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        // Looks for any one of these letters, not the word, so it catches inf, nan and null while
        // letting the e of an exponent pass.
        EXPECT_EQ(text.find_first_of("infa"), std::string::npos) << text;
    }
    // The single nearest 25.6 is about 25.60000038; nine significant digits are enough to read any
    // single back exactly.
    EXPECT_EQ(jsonNumber(25.6f), "25.6000004");
    EXPECT_EQ(jsonNumber(320.0f), "320");
    // JSON has no way to write infinity, so it becomes null.
    EXPECT_EQ(jsonNumber(1.0f / 0.0f), "null");
}

TEST(InfoLayout, NumberTextsAsThePageWritesThem) {
    // Digits may be missing on one side of the point but not both, and an exponent needs digits of
    // its own after its optional sign.
    for (const char* good : {"0", "-1", ".5", "-.5", "1.", "12.25", "1E+10", "-1.5e-7", "3E38", "258311"}) {
        EXPECT_TRUE(isNumberText(good)) << good;
    }
    for (const char* bad : {"", "-", ".", "+1", "1..2", "1.2.3", "1E", "1E+", "E5", "0x10", " 1", "1 ", "1E1234", "nan", "inf", "1,5"}) {
        EXPECT_FALSE(isNumberText(bad)) << bad;
    }
}

TEST(InfoLayout, ChecksEachLineOfASavedView) {
    const std::vector<std::string> good = {
        "Viewing file  (mandel.pot)", "tamrix-view 3-D view information", "--------------------------------------",
        "Field center  (.5 .5 1)", "Rotation      : 0.0 0.0 0.0", "Light vector  : 0.577 0.577 0.577", "Ambient light : 0.25",
        "Shading       : Gouraud", "Colour map    : default.map", "Eye distance: 200000", "Eye position  (.5 -1 1.25)",
        "Target point  (.5 .75 .1)", "Up vector     (0 0 1)", "Field size    : 640 x 480", "View saved by tamrix-view"};
    // An empty result means the lines are accepted; otherwise it holds text. The same lines fail
    // for another name because line one names mandel.pot.
    EXPECT_EQ(checkSavedLines(good, "mandel"), "");
    EXPECT_NE(checkSavedLines(good, "other"), "");
    // The triple may reach column 50 and no further; the depth column 48.
    const std::string start = "Field center  (-1.23456789E-10 -1.2345678E-10 ";  // up to column 46
    struct Case {
        int line;
        std::string text;
        bool saved;
    };
    // Line numbers count from 1. The distance cases start with 14 characters, so 34 nines end at
    // column 48 and 35 pass it. Most of the others change one character or so, as even a trailing
    // blank must be refused.
    const std::vector<Case> cases = {
        {4, start + "123)", true},                            // column 50
        {4, start + "1234)", false},                          // column 51
        {10, "Eye distance: " + std::string(34, '9'), true},  // column 48
        {10, "Eye distance: " + std::string(35, '9'), false},
        {11, "Eye position  (1 2 3", false},
        {11, "Eye position  (1 2 3) ", false},
        {11, "Eye position (1 2 3)", false},
        {12, "Target point  (1 2 3 4)", false},
        {13, "Up vector     ( 0 0 1)", false},
        {14, "Field size    : 640 x 481", false},
        {15, "View saved by tamrix-view ", false},
        {2, "", false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the other fourteen lines good, so the verdict rests on
        // the replaced line alone.
        std::vector<std::string> lines = good;
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        EXPECT_EQ(checkSavedLines(lines, "mandel").empty(), c.saved) << c.line << ": " << c.text;
    }
    std::vector<std::string> sixteen = good;
    // Even an empty sixteenth line is too many.
    sixteen.push_back("");
    EXPECT_NE(checkSavedLines(sixteen, "mandel"), "");
    // The last line gets its CR LF too.
    EXPECT_EQ(infoFileText({"a", "b"}), "a\r\nb\r\n");
}

TEST(FieldName, FitsLineOneAndStaysInTheFolder) {
    EXPECT_EQ(firstLine("mandel"), "Viewing file  (mandel.pot)");
    // With 15 characters before the name and 5 after it, 23 is the longest name accepted and makes
    // a first line of 43 characters.
    EXPECT_EQ(checkFieldName(std::string(23, 'n')), "");
    EXPECT_NE(checkFieldName(std::string(24, 'n')), "");
    // Both kinds of slash could lead out of the folder, and a CR or LF would break line one in
    // two.
    for (const char* refused : {"../mandel", "a/b", "a\\b", "a\rb", "a\nb"}) EXPECT_NE(checkFieldName(refused), "") << refused;
}

TEST(ViewOptions, ReadsTheCommandLine) {
    const auto parse = [](std::vector<const char*> words) { return parseOptions(words); };
    Options options = parse({"--port", "8080", "mandel.pot"});
    EXPECT_EQ(options.job, Job::serve);
    EXPECT_EQ(options.port, 8080);
    EXPECT_EQ(options.name, "mandel");
    EXPECT_TRUE(options.openBrowser);
    // After -- a word that starts with a dash is taken as the name. Port 0 is accepted, as is the
    // = form.
    options = parse({"--no-browser", "--port=0", "--", "-odd"});
    EXPECT_EQ(options.name, "-odd");
    EXPECT_FALSE(options.openBrowser);
    // The ending is dropped in any mix of case, but not when it is the whole word, which would
    // leave an empty name.
    EXPECT_EQ(parse({".pot"}).name, ".pot");
    EXPECT_EQ(parse({"MANDEL.POT"}).name, "MANDEL");
    EXPECT_EQ(parse({"mandel.pOt"}).name, "mandel");
    EXPECT_EQ(parse({".POT"}).name, ".POT");
    // Help wins even when a name comes before it.
    EXPECT_EQ(parse({"x", "--help"}).job, Job::help);
    EXPECT_EQ(parse({"--version"}).job, Job::version);
    // The vector type is spelled out because a nested brace list has no type the loop could
    // deduce; {} then stands for an empty command line. Port 65536 is one past the highest, and
    // --no-browser alone still lacks a name.
    for (const std::vector<const char*>& wrong : std::vector<std::vector<const char*>>{
             {}, {"--port"}, {"--port", "-1", "m"}, {"--port", "65536", "m"}, {"--port", "", "m"}, {"-x", "m"}, {"a", "b"}, {"--no-browser"}}) {
        EXPECT_EQ(parse(wrong).job, Job::usageError);
    }
}

}  // namespace
}  // namespace tamrix::view
