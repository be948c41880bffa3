// A run of tamrix-pov37: the scene file streamed, the chosen scenes converted, each output
// written whole or not at all; an output that is the scene file itself, by any name or
// link, is refused before anything is written.
#include "pov37/conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "pov37/line_source.h"
#include "pov37/scene_reader.h"
#include "pov37/scene_v37.h"
#include "pov37/staged_output.h"
#include "pov37/utf8_path.h"

#ifndef TAMRIX_VERSION
#define TAMRIX_VERSION "unknown"
#endif

namespace tamrix::pov37 {

namespace fs = std::filesystem;

namespace {

bool endsInPov(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return end == ".pov";
}

// Refuses an output that is the scene file itself, by any name or link.
void refuseInputAsOutput(const fs::path& output, const fs::path& scene) {
    std::error_code error;
    if (fs::equivalent(output, scene, error)) {
        throw OutputFailure(textOf(output) + " is the scene file itself; expected another output name (-o)");
    }
}

// Looked at before the file is read, so that a long file is not read in vain; the commit
// looks again.
void refuseExisting(const fs::path& output, bool force) {
    std::error_code error;
    if (!force && fs::symlink_status(output, error).type() != fs::file_type::not_found && !error) {
        throw OutputFailure(textOf(output) + " exists; --force replaces it");
    }
}

// The ray tracer reads the field's size from the pot file itself, so the images need not be
// there yet; the scene names them in --images DIR, or alone.
std::string convertScene(const Options& options, const OldScene& scene) {
    if (!options.images) return sceneV37(scene, {scene.potName, scene.gifName});
    // The names stay bytes, as the old scene has them: joined as text, not as paths.
    std::string folder = textOf(pathOf(*options.images));
    if (folder.back() != '/') folder += '/';
    return sceneV37(scene, {folder + scene.potName, folder + scene.gifName});
}

std::unique_ptr<StagedFile> staged(const fs::path& output, const std::string& text) {
    auto file = std::make_unique<StagedFile>(output);
    file->write(text);
    file->finishWriting();
    return file;
}

int convertFile(const Options& options) {
    const fs::path scenePath = pathOf(options.scene);
    const fs::path output = options.output ? pathOf(*options.output) : defaultOutput(scenePath);
    const auto outputOf = [&](int n) { return options.allScenes ? numberedOutput(output, n) : output; };
    if (!options.allScenes) {
        refuseInputAsOutput(output, scenePath);
        refuseExisting(output, options.force);
    }

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForReading(scenePath), &std::fclose);
    if (!file) throw BadInput(options.scene + ": cannot open the scene file: " + std::strerror(errno));
    LineSource lines(file.get(), options.scene);
    SceneReader reader(lines);

    std::vector<std::unique_ptr<StagedFile>> outputs;
    OldScene scene;
    OldScene chosen;
    while (reader.next(scene)) {
        if (options.allScenes) {
            const fs::path target = outputOf(reader.scenesRead());
            refuseInputAsOutput(target, scenePath);
            refuseExisting(target, options.force);
            outputs.push_back(staged(target, convertScene(options, scene)));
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
        outputs.push_back(staged(output, convertScene(options, chosen)));
    }
    for (const auto& staged : outputs) staged->commit(options.force);
    return done;
}

}  // namespace

fs::path defaultOutput(const fs::path& scene) {
    std::string name = textOf(scene.filename());
    if (endsInPov(name)) name.resize(name.size() - 4);
    return scene.parent_path() / pathOf(name + "-pov37.pov");
}

fs::path numberedOutput(const fs::path& output, int n) {
    std::string name = textOf(output.filename());
    std::string number(1, '-');
    number += std::to_string(n);
    if (endsInPov(name)) {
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
    } catch (const std::bad_alloc&) {
        errors << "tamrix-pov37: out of memory\n";
    } catch (const std::runtime_error& failure) {  // bad input, an output refused, a file system failure
        errors << "tamrix-pov37: " << failure.what() << "\n";
    }
    return badInput;
}

}  // namespace tamrix::pov37
