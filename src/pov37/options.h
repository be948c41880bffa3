// The command line of tamrix-pov37, read into a plain record before anything runs.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tamrix::pov37 {

enum class Job {
    convert,
    help,
    version,
    usageError,
};

struct Options {
    Job job = Job::convert;
    std::string error;                  // for usageError: what was wrong
    std::string scene;                  // SCENE.pov
    std::optional<std::string> output;  // -o OUT.pov
    int sceneNumber = 0;                // --scene N; 0 for the last one
    bool allScenes = false;             // --scene all
    std::optional<std::string> images;  // --images DIR
    bool force = false;
};

// Options and the scene in any order; "--" ends the options; --help or --version wins over
// anything else. An option's value follows it as the next argument or after "=".
//   {"-o", "a.pov", "m.pov"} -> convert m.pov to a.pov;  {"--scene", "0", "m.pov"} -> usageError
Options parseOptions(std::span<const char* const> arguments);

extern const char* const usageText;

}  // namespace tamrix::pov37
