#include "pov37/conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "files/os_file.h"
#include "files/replaced_file.h"
#include "pov37/line_source.h"
#include "pov37/scene_reader.h"
#include "pov37/scene_v37.h"
#include "pov37/utf8_path.h"

#ifndef TAMRIX_VERSION
// Must be a string literal: the version message joins it to its neighbours at compile time.
#define TAMRIX_VERSION "unknown"
#endif

namespace tamrix::pov37 {

namespace fs = std::filesystem;

namespace {

bool endsInPov(const std::string& name) {
    // Keeps the subtraction below from wrapping around on a name shorter than the ending.
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return end == ".pov";
}

// A refused output; told as a failure of the run, like bad input.
class OutputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses an output that is the scene file itself, by any name or link, an existing one
// without --force, and anything but a file (or a link, which is replaced, never followed)
// even with it: a rename would put a plain file in place of a folder, a FIFO or a device.
// Looked at before the file is read, so that a long file is not read in vain; the commit
// looks again.
void refuseOutput(const fs::path& output, const fs::path& scene, bool force) {
    std::error_code error;
    if (fs::equivalent(output, scene, error)) {
        throw OutputFailure(textOf(output) + " is the scene file itself; expected another output name (-o)");
    }
    const fs::file_type type = fs::symlink_status(output, error).type();
    if (error || type == fs::file_type::not_found) return;
    if (type != fs::file_type::regular && type != fs::file_type::symlink) {
        throw OutputFailure(textOf(output) + " is not a regular file; expected the name of a file to write (-o)");
    }
    if (!force) throw OutputFailure(textOf(output) + " exists; --force replaces it");
}

// Windows takes CON or NUL.gif for a device and C:x.gif for a file of another folder of
// drive C: such names are refused as tamrix refuses them (elsewhere every name passes).
void refuseDeviceNames(const OldScene& scene, const LineSource& lines) {
    for (const std::string* name : {&scene.potName, &scene.gifName}) {
        if (!os::nameAllowed(*name)) {
            throw BadInput(lines.where(scene.firstLine) + "the scene names the file \"" + *name +
                           "\", which is not a plain file name on this system (a device, a drive or a character it refuses)");
        }
    }
}

// The ray tracer reads the field's size from the pot file itself, so the images need not be
// there yet; the scene names them in --images DIR, or alone.
std::string convertScene(const Options& options, const OldScene& scene, const LineSource& lines) {
    refuseDeviceNames(scene, lines);
    if (!options.images) return sceneV37(scene, {scene.potName, scene.gifName});
    // The names stay bytes, as the old scene has them: joined as text, not as paths.
    std::string folder = textOf(pathOf(*options.images));
    if (folder.back() != '/') folder += '/';
    return sceneV37(scene, {folder + scene.potName, folder + scene.gifName});
}

// POV-Ray 3.7 takes a backslash in a file name as itself, and has no way to write a double
// quote there.
void refuseImagesFolder(const Options& options) {
    if (options.images && options.images->find('"') != std::string::npos) {
        throw BadInput("--images \"" + *options.images + "\": a POV-Ray 3.7 scene cannot name a folder holding a double quote");
    }
}

struct Output {
    fs::path target;
    std::string text;
};

// Gives up with the signal that came, once every temporary file is gone.
struct Interrupted {};

// The outputs all or none. Ending signals wait from the first temporary file to the last
// commit: one that comes while the files are written ends the run without any of them;
// one that comes later acts once every output has its name.
void writeAll(const std::vector<Output>& outputs, bool force) {
    std::vector<std::unique_ptr<ReplacedFile>> files;
    for (const Output& output : outputs) {
        auto file = std::make_unique<ReplacedFile>(output.target);
        file->write(output.text);
        // One file is committed straight from its descriptor; many let theirs go.
        if (outputs.size() > 1) file->finishWriting();
        files.push_back(std::move(file));
        if (os::endingSignalWaiting()) throw Interrupted{};
    }
    // Whatever could fail for want of memory comes before the first commit.
    std::vector<char> existed(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        existed[i] = fs::symlink_status(outputs[i].target, error).type() != fs::file_type::not_found;
    }
    std::size_t committed = 0;
    try {
        for (; committed < files.size(); ++committed) files[committed]->commit(force);
    } catch (...) {
        // A later output refused: the earlier new ones go again.
        for (std::size_t i = 0; i < committed; ++i) {
            std::error_code ignored;
            if (!existed[i]) fs::remove(outputs[i].target, ignored);
        }
        throw;
    }
}

int convertFile(const Options& options) {
    const fs::path scenePath = pathOf(options.scene);
    const fs::path output = options.output ? pathOf(*options.output) : defaultOutput(scenePath);
    refuseImagesFolder(options);
    if (!options.allScenes) refuseOutput(output, scenePath, options.force);

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForReading(scenePath), &std::fclose);
    if (!file) throw BadInput(options.scene + ": cannot open the scene file: " + std::strerror(errno));
    LineSource lines(file.get(), options.scene);
    SceneReader reader(lines);

    std::vector<Output> outputs;
    OldScene scene;
    OldScene chosen;
    while (reader.next(scene)) {
        if (options.allScenes) {
            const fs::path target = numberedOutput(output, reader.scenesRead());
            refuseOutput(target, scenePath, options.force);
            outputs.push_back({target, convertScene(options, scene, lines)});
        } else {
            chosen = scene;
            if (reader.scenesRead() == options.sceneNumber) break;
        }
    }
    if (!options.allScenes) {
        if (options.sceneNumber > reader.scenesRead()) {
            throw BadInput(lines.where() + "the file ends after " + std::to_string(reader.scenesRead()) +
                           (reader.scenesRead() == 1 ? " scene" : " scenes") + "; expected scene " +
                           std::to_string(options.sceneNumber) + " (--scene " + std::to_string(options.sceneNumber) + ")");
        }
        outputs.push_back({output, convertScene(options, chosen, lines)});
    }
    os::holdEndingSignals();
    try {
        writeAll(outputs, options.force);
    } catch (const ReplacedFileExists& exists) {
        os::releaseEndingSignals();
        throw OutputFailure(std::string(exists.what()) + "; --force replaces it");
    } catch (const Interrupted&) {
        os::releaseEndingSignals();  // the signal acts here
        return badInput;
    } catch (...) {
        os::releaseEndingSignals();
        throw;
    }
    os::releaseEndingSignals();
    return done;
}

}  // namespace

fs::path defaultOutput(const fs::path& scene) {
    std::string name = textOf(scene.filename());
    // Any case of the ending is dropped: "Mandel.POV" gives "Mandel-pov37.pov".
    if (endsInPov(name)) name.resize(name.size() - 4);
    return scene.parent_path() / pathOf(name + "-pov37.pov");
}

fs::path numberedOutput(const fs::path& output, int n) {
    std::string name = textOf(output.filename());
    std::string number(1, '-');
    number += std::to_string(n);
    if (endsInPov(name)) {
        // Inserted before the last four characters, which keep their case: ("out.POV", 12) gives
        // "out-12.POV".
        name.insert(name.size() - 4, number);
    } else {
        name += number;
    }
    return output.parent_path() / pathOf(name);
}

int runTool(const Options& options, std::ostream& out, std::ostream& errors) {
    switch (options.job) {
        case Job::help: out << usageText; return done;
        case Job::version: out << "tamrix-pov37 " TAMRIX_VERSION "\n"; return done;
        case Job::usageError:
            errors << "tamrix-pov37: " << options.error << "\nTry 'tamrix-pov37 --help' for more information.\n";
            return usage;
        case Job::convert: break;
    }
    try {
        return convertFile(options);
    } catch (const std::runtime_error& failure) {  // bad input, an output refused, a file system failure
        errors << "tamrix-pov37: " << failure.what() << "\n";
    }
    return badInput;
}

}  // namespace tamrix::pov37
