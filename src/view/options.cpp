/*
 * Turns the argument list into one Options record and prints nothing itself. parseOptions walks
 * the words from scanCommandLine once, filling the record and remembering the first error. Errors
 * are acted on only after the whole walk, so that a later --help or --version still gets its
 * answer. Only a line without errors has its name shortened and is returned as a job to serve.
 */
#include "view/options.h"

#include <string_view>

#include "files/command_line.h"
#include "files/text.h"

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

// A port number 0..65535, digits only; -1 for any other text.
int portNumber(std::string_view text) {
    // Five digits at most keep the value at 99999 or below, far from overflowing. "00080" gives
    // 80; "65536" passes the digit test and fails the last one.
    if (text.empty() || text.size() > 5) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : -1;
}

}  // namespace

Options parseOptions(std::span<const char* const> arguments) {
    static constexpr std::string_view flags[] = {"-h", "--help", "--version", "--no-browser"};
    static constexpr std::string_view valued[] = {"--port"};
    Options options;
    bool nameGiven = false;
    std::string firstError;  // a later one may only follow from it
    // Records the message without leaving the loop.
    const auto fail = [&](std::string message) {
        if (firstError.empty()) firstError = std::move(message);
    };
    for (const CommandWord& word : scanCommandLine(arguments, flags, valued)) {
        if (word.kind == WordKind::operand) {
            if (nameGiven) {
                // Built before the name is overwritten below, so that it can show both names.
                fail("one field at a time: \"" + options.name + "\" and \"" + std::string(word.text) + "\"");
            }
            options.name = word.text;
            nameGiven = true;
        } else if (word.kind == WordKind::unknownOption) {
            fail("unknown option \"" + std::string(word.text) + "\"");
        } else if (word.text == "-h" || word.text == "--help") {
            // Returns at once, past any error already recorded; of --help and --version, the first
            // on the line decides.
            return jobAlone<Options>(Job::help);
        } else if (word.text == "--version") {
            return jobAlone<Options>(Job::version);
        } else if (word.text == "--no-browser") {
            options.openBrowser = false;
        } else if (word.kind == WordKind::missingValue) {
            // --port is the only option that takes a value, so the message can name it outright.
            fail("the option --port needs a value");
        } else if (const int port = portNumber(word.value); port < 0) {
            fail("--port takes a port number from 0 to 65535, not \"" + std::string(word.value) + "\"");
        } else {
            // A repeated --port is no error: the last valid one counts.
            options.port = port;
        }
    }
    if (!firstError.empty()) return jobAlone<Options>(Job::usageError, firstError);
    // An empty argument counts as a name given, hence the second test.
    if (!nameGiven || options.name.empty()) return jobAlone<Options>(Job::usageError, "no field name given");
    // NAME.pot names the same field as NAME, in any letter case: a folder where letter case
    // does not count (Windows) finds NAME.pot by NAME.POT too.
    if (const std::size_t size = options.name.size();
        size > 4 && equalIgnoringAsciiCase(std::string_view(options.name).substr(size - 4), ".pot")) {
        // "mandel.POT" has 10 characters and keeps 6. The size must exceed 4, so ".pot" alone is
        // not cut to nothing, and "a.pot.pot" loses just one ending.
        options.name.resize(size - 4);
    }
    return options;
}

}  // namespace tamrix::view
