// Comment depth as the reader counts it, at a depth no int holds.
#include <gtest/gtest.h>

#include <string>

#include "pov37/scene_tokens.h"

namespace tamrix::pov37 {
namespace {

// Nested comments are counted however deep they go: a depth past what an int holds still
// reads as inside a comment. 2^31 openings are 4 GiB of text, so the test is slow.
TEST(CommentDepth, CountsPastTwoToThe31) {
    CommentState comments;
    std::string openings;
    for (int i = 0; i < 32 * 1024; ++i) openings += "/*";
    bool unclosed = false;
    for (long line = 1; line <= 64 * 1024; ++line) {
        ASSERT_TRUE(comments.tokens(openings, line, unclosed).empty());
    }
    EXPECT_TRUE(comments.insideComment());
    EXPECT_TRUE(comments.tokens("*/ camera {", 64 * 1024 + 1, unclosed).empty());
    EXPECT_TRUE(comments.insideComment());
}

}  // namespace
}  // namespace tamrix::pov37
