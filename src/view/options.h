// The command line of tamrix-view, read into a plain record before anything runs.
#pragma once

#include <span>
#include <string>

namespace tamrix::view {

enum class Job {
    serve,
    help,
    version,
    usageError,
};

struct Options {
    Job job = Job::serve;
    std::string error;  // for usageError: what was wrong
    std::string name;   // NAME, without ".pot"
    int port = 0;       // 0: any free port
    bool openBrowser = true;
};

// Options and NAME in any order; "--" ends the options; --help or --version wins over
// anything else. --port takes its value as the next argument or after "=".
//   {"--port", "8080", "mandel.pot"} -> serve mandel on 8080;  {"--port", "x", "m"} -> usageError
Options parseOptions(std::span<const char* const> arguments);

extern const char* const usageText;

}  // namespace tamrix::view
