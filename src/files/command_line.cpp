/*
 * Sorts arguments into words in one pass from left to right, where the first rule that fits an
 * argument decides its kind. Nothing is refused here: an unknown option or a missing value becomes
 * a word in its place, and the scan goes on.
 */
#include "files/command_line.h"

#include <algorithm>

namespace tamrix {

namespace {

bool contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<CommandWord> scanCommandLine(std::span<const char* const> arguments,
                                         std::span<const std::string_view> flags,
                                         std::span<const std::string_view> valued) {
    std::vector<CommandWord> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The size test comes first, so an empty argument is never indexed; it is an operand, as
        // is a lone "-".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            words.push_back({WordKind::operand, argument, {}});
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (contains(flags, argument)) {
            words.push_back({WordKind::option, argument, {}});
        } else if (const std::size_t equals = argument.find('=');
                   argument.starts_with("--") && equals != std::string_view::npos) {
            // Cut at the first "=": "--out=a=b" gives the name "--out" and the value "a=b".
            const std::string_view name = argument.substr(0, equals);
            if (contains(valued, name)) {
                words.push_back({WordKind::option, name, argument.substr(equals + 1)});
            } else {
                words.push_back({WordKind::unknownOption, argument, {}});
            }
        } else if (!contains(valued, argument)) {
            words.push_back({WordKind::unknownOption, argument, {}});
        } else if (i + 1 == arguments.size()) {
            words.push_back({WordKind::missingValue, argument, {}});
        } else {
            // Stepping i here keeps the value from being scanned as a word itself: after "-o",
            // even "--" is a value and does not end the options.
            words.push_back({WordKind::option, argument, arguments[++i]});
        }
    }
    return words;
}

}  // namespace tamrix
