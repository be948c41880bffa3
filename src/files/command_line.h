// A program's arguments split into words: the operands and the options, each option with
// its value. What the words mean, and what is wrong with them, is the program's own.
//   flags {"--force"}, valued {"-o"}:  {"-o", "a.pov", "--force", "m.pov"}
//     -> option -o "a.pov", option --force, operand "m.pov"
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamrix {

enum class WordKind {
    operand,
    option,         // a known flag, or a known option with its value
    unknownOption,  // text: the whole argument, "=value" included
    missingValue,   // a value-taking option that ends the arguments
};

// The texts are seen in place: they live as long as the arguments do.
struct CommandWord {
    WordKind kind = WordKind::operand;
    std::string_view text;   // the operand, or the option's name
    std::string_view value;  // of a value-taking option; may be empty ("--name=")
};

// An argument of two or more characters that starts with "-" is an option, until "--"
// ends the options. A value-taking option takes the next argument, whatever it is, or the
// text after "=" in "--name=value"; a flag takes no "=value", nor does a one-dash "-o=x".
std::vector<CommandWord> scanCommandLine(std::span<const char* const> arguments,
                                         std::span<const std::string_view> flags,
                                         std::span<const std::string_view> valued);

// A program's options record that holds nothing but its job: help, the version, or a usage
// error with its message. The record has the members job and error, and defaults for the rest.
template <class Options>
Options jobAlone(decltype(Options::job) job, std::string error = {}) {
    Options options;
    options.job = job;
    options.error = std::move(error);
    return options;
}

}  // namespace tamrix
