#include "view/options.h"

#include <optional>
#include <string_view>

namespace tamrix::view {

const char* const usageText =
    "Usage: tamrix-view [--port N] [--no-browser] NAME\n"
    "Shows the height field NAME.pot, coloured by NAME.gif, in the browser, as POV-Ray will\n"
    "draw it, and saves the framed view as info.txt in the current folder.\n"
    "\n"
    "      --port N      serve the page on port N of 127.0.0.1 (default: any free port)\n"
    "      --no-browser  only print the page's address\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Then convert the saved view: tamrix 2\n"
    "Exit status: 0 done, 1 bad input or a port that cannot be used, 2 a wrong command line.\n";

namespace {

// A port number 1..65535, digits only; 0 for any other text.
int portNumber(std::string_view text) {
    if (text.empty() || text.size() > 5) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : -1;
}

Options jobAlone(Job job) {
    Options options;
    options.job = job;
    return options;
}

Options usageError(std::string message) {
    Options options = jobAlone(Job::usageError);
    options.error = std::move(message);
    return options;
}

}  // namespace

Options parseOptions(std::span<const char* const> arguments) {
    Options options;
    bool nameGiven = false;
    bool optionsEnded = false;
    std::optional<Options> firstError;
    const auto fail = [&](std::string message) {
        if (!firstError) firstError = usageError(std::move(message));
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (nameGiven) {
                fail("one field at a time: \"" + options.name + "\" and \"" + std::string(argument) + "\"");
            }
            options.name = argument;
            nameGiven = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") return jobAlone(Job::help);
        if (argument == "--version") return jobAlone(Job::version);
        if (argument == "--no-browser") {
            options.openBrowser = false;
            continue;
        }
        std::string_view name = argument;
        std::optional<std::string> value;
        if (const std::size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = std::string(argument.substr(equals + 1));
        }
        if (name != "--port") {
            fail("unknown option \"" + std::string(argument) + "\"");
            continue;
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                fail("the option --port needs a value");
                continue;
            }
            value = arguments[++i];
        }
        const int port = portNumber(*value);
        if (port < 0) {
            fail("--port takes a port number from 0 to 65535, not \"" + *value + "\"");
        } else {
            options.port = port;
        }
    }
    if (firstError) return *firstError;
    if (!nameGiven || options.name.empty()) return usageError("no field name given");
    // NAME.pot names the same field as NAME, in any letter case: a folder where letter case
    // does not count (Windows) finds NAME.pot by NAME.POT too.
    if (const std::size_t size = options.name.size(); size > 4) {
        std::string extension = options.name.substr(size - 4);
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (extension == ".pot") options.name.resize(size - 4);
    }
    return options;
}

}  // namespace tamrix::view
