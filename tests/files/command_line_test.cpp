/*
 * Feeds small argument lists to scanCommandLine and compares the words that come back with one
 * expected text, then checks what jobAlone puts into a record. The two option tables go into every
 * scan, and scanned() flattens the result, so that a single comparison covers the number, order,
 * kind and text of the words. The cases do not depend on each other and can stand in any order.
 */
#include "files/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tamrix {
namespace {

// Options without a value: a "=" behind one of them makes the whole argument an unknown option, as
// with "--force=x".
constexpr std::string_view flags[] = {"-h", "--help", "--force"};
// Both take the next argument as their value; only the long one also takes it after a "=".
constexpr std::string_view valued[] = {"-o", "--output"};

// Each word as one line: its kind, its text and, for an option with a value, "=value".
std::string scanned(const std::vector<const char*>& arguments) {
    std::string result;
    for (const CommandWord& word : scanCommandLine(arguments, flags, valued)) {
        switch (word.kind) {
            case WordKind::operand: result += "operand "; break;
            case WordKind::option: result += "option "; break;
            case WordKind::unknownOption: result += "unknown "; break;
            case WordKind::missingValue: result += "missing "; break;
        }
        result += word.text;
        // An empty value still gives the "=", which tells "-o" followed by "" from "-o" as the
        // last word: "option -o=" against "missing -o". A name added to valued belongs in this
        // condition too, or its value is not compared.
        if (word.kind == WordKind::option && (word.text == "-o" || word.text == "--output")) {
            result += "=" + std::string(word.value);
        }
        result += "\n";
    }
    return result;
}

TEST(CommandLine, SplitsTheArgumentsIntoWords) {
    const struct {
        std::vector<const char*> arguments;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"m.pov"}, "operand m.pov\n"},
        {{"a", "b"}, "operand a\noperand b\n"},
        {{"-"}, "operand -\n"},  // "-" alone is an operand
        {{""}, "operand \n"},
        {{"--force", "m"}, "option --force\noperand m\n"},
        {{"-h"}, "option -h\n"},
        {{"-o", "a.pov", "m"}, "option -o=a.pov\noperand m\n"},
        {{"--output", "a"}, "option --output=a\n"},
        {{"--output=a"}, "option --output=a\n"},
        {{"--output=a=b"}, "option --output=a=b\n"},  // the first "=" ends the name
        {{"--output="}, "option --output=\n"},        // an empty value is the program's to judge
        {{"-o", ""}, "option -o=\n"},
        {{"-o", "--help"}, "option -o=--help\n"},  // the next argument is the value, whatever it is
        {{"-o", "--"}, "option -o=--\n"},
        {{"-o"}, "missing -o\n"},
        {{"m", "--output"}, "operand m\nmissing --output\n"},
        {{"-o=x"}, "unknown -o=x\n"},  // one dash takes no "="
        {{"--force=x"}, "unknown --force=x\n"},
        {{"--help=1"}, "unknown --help=1\n"},
        {{"--other"}, "unknown --other\n"},
        {{"--other=x"}, "unknown --other=x\n"},
        {{"-x", "m"}, "unknown -x\noperand m\n"},
        {{"--", "--help", "-o", "-"}, "operand --help\noperand -o\noperand -\n"},  // "--" ends the options
        {{"--", "--"}, "operand --\n"},
        {{"m", "--", "-h"}, "operand m\noperand -h\n"},
        {{"--=x"}, "unknown --=x\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The quotes keep an empty argument visible in a failure message.
        for (const char* argument : c.arguments) shown += std::string(" \"") + argument + "\"";
        EXPECT_EQ(scanned(c.arguments), c.expected) << "arguments:" << shown;
    }
}

enum class Job {
    run,
    help,
    usageError
};

struct Record {
    Job job = Job::run;
    std::string error;
    // A default other than 0, so that a record merely zeroed would fail the test.
    int port = 8;
};

TEST(CommandLine, JobAloneKeepsTheRecordsDefaults) {
    const Record help = jobAlone<Record>(Job::help);
    EXPECT_EQ(help.job, Job::help);
    EXPECT_EQ(help.error, "");
    EXPECT_EQ(help.port, 8);
    const Record wrong = jobAlone<Record>(Job::usageError, "no field name given");
    EXPECT_EQ(wrong.job, Job::usageError);
    EXPECT_EQ(wrong.error, "no field name given");
    EXPECT_EQ(wrong.port, 8);
}

}  // namespace
}  // namespace tamrix
