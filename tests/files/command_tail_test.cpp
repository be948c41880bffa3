#include "files/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamrix {
namespace {

Text tailOf(const std::vector<const char*>& arguments) { return commandTail(arguments); }

TEST(CommandTail, JoinsArgumentsAndDropsOnlyLeadingBlanks) {
    const struct {
        std::vector<const char*> arguments;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"2"}, "2"},
        {{"1 "}, "1 "},  // a trailing blank stays
        {{"1", "2"}, "1 2"},
        {{"  -h"}, "-h"},
        {{"   "}, ""},   // blanks only
        {{"", ""}, ""},  // the joining blank is leading too
        {{"", "makedoc"}, "makedoc"},
        {{"a  b", "c"}, "a  b c"},  // inner blanks stay
        {{"\t-h"}, "\t-h"},         // a TAB is not a blank
        {{" MakeDoc "}, "MakeDoc "},
        {{"\xc3\xa9"}, "\xc3\xa9"},  // bytes pass unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(tailOf(c.arguments), c.expected);
}

TEST(CommandTail, NeverExceedsTheLongestText) {
    const std::string longArgument(maxTextLength + 10, 'x');
    const Text tail = tailOf({"  ", longArgument.c_str()});
    EXPECT_EQ(tail, std::string(maxTextLength, 'x'));
}

}  // namespace
}  // namespace tamrix
