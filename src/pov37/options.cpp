/*
 * Turns the program's arguments into one Options record, or into a job that only reports.
 * parseOptions takes the words that scanCommandLine has sorted and fills the record one word at a
 * time. Mistakes do not stop the walk: the first is kept and decides the result after the last
 * word, which leaves a later --help or --version free to win.
 */
#include "pov37/options.h"

#include <string_view>

#include "files/command_line.h"

namespace tamrix::pov37 {

// Every line within 79 columns, so that an 80-column terminal breaks no word.
const char* const usageText =
    "Usage: tamrix-pov37 [-o OUT.pov] [--scene N|all] [--images DIR] [--force]\n"
    "                    SCENE.pov\n"
    "Writes the POV-Ray 3.7 scene that shows what POV-Ray 2.0 drew of a scene that\n"
    "tamrix wrote.\n"
    "\n"
    "  -o, --output OUT.pov  the scene to write\n"
    "                        (default: NAME-pov37.pov beside SCENE.pov)\n"
    "      --scene N         convert the Nth scene of the file\n"
    "                        (1 is the first; default: the last)\n"
    "      --scene all       convert each scene, into OUT with -N before .pov\n"
    "      --images DIR      the folder of the height field and its image\n"
    "                        (default: beside SCENE.pov)\n"
    "      --force           replace an existing OUT.pov\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Then render it: povray +INAME-pov37.pov +ONAME.png +W640 +H480 -D\n"
    "Exit status: 0 done, 1 bad input or a file that cannot be written,\n"
    "2 a wrong command line.\n";

namespace {

// A whole number of 1 or more, digits only.
int sceneNumber(std::string_view text) {
    // Zero stands for refused, which works because scene numbers begin at 1. Nine digits at most
    // keep the sum below in range: 999999999 fits an int of 32 bits, ten digits might not. Leading
    // zeros do no harm: "007" gives 7.
    if (text.empty() || text.size() > 9) return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Options parseOptions(std::span<const char* const> arguments) {
    static constexpr std::string_view flags[] = {"-h", "--help", "--version", "--force"};
    static constexpr std::string_view valued[] = {"-o", "--output", "--scene", "--images"};
    Options options;
    bool sceneGiven = false;
    std::string firstError;  // a later one may only follow from it
    const auto fail = [&](std::string message) {
        if (firstError.empty()) firstError = std::move(message);
    };
    for (const CommandWord& word : scanCommandLine(arguments, flags, valued)) {
        const std::string_view name = word.text;
        // Operands are told by kind before any name is compared, so a file called --help, given
        // after "--", is taken as the scene.
        if (word.kind == WordKind::operand) {
            if (sceneGiven) {
                fail("one scene file at a time: \"" + options.scene + "\" and \"" + std::string(name) + "\"");
            }
            options.scene = name;
            sceneGiven = true;
        } else if (word.kind == WordKind::unknownOption) {
            fail("unknown option \"" + std::string(name) + "\"");
        } else if (name == "-h" || name == "--help") {
            // Returns at once and drops any error noted so far: {"--bogus", "--help"} shows the
            // help.
            return jobAlone<Options>(Job::help);
        } else if (name == "--version") {
            return jobAlone<Options>(Job::version);
        } else if (name == "--force") {
            options.force = true;
        } else if (word.kind == WordKind::missingValue || word.value.empty()) {
            fail("the option " + std::string(name) + " needs a value");
        } else if (name == "-o" || name == "--output") {
            options.output = std::string(word.value);
        } else if (name == "--images") {
            options.images = std::string(word.value);
        } else if (word.value == "all") {
            options.allScenes = true;
            // Each form of --scene clears the other, so the last one given holds: "--scene all
            // --scene 3" converts scene 3 alone.
            options.sceneNumber = 0;
        } else if (const int number = sceneNumber(word.value); number > 0) {
            options.allScenes = false;
            options.sceneNumber = number;
        } else {
            fail("--scene takes a scene number (1 is the first) or \"all\", not \"" + std::string(word.value) + "\"");
        }
    }
    // A noted error comes before the missing scene file: {"--bogus"} tells of the unknown option.
    if (!firstError.empty()) return jobAlone<Options>(Job::usageError, firstError);
    if (!sceneGiven) return jobAlone<Options>(Job::usageError, "no scene file given");
    return options;
}

}  // namespace tamrix::pov37
