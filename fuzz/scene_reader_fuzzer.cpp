// tamrix-pov37's reader over any file contents. It either refuses the file with BadInput or
// gives scenes whose every number text POV-Ray 3.7 reads (at most 255 characters after the
// sign, within a double) and whose file names stay in the images' folder; nothing else
// (a crash, another exception, a scene of another version) may come out.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "pov37/line_source.h"
#include "pov37/scene_reader.h"
#include "pov37/scene_tokens.h"

namespace {

using tamrix::pov37::BadInput;
using tamrix::pov37::OldScene;

void checkNumber(const std::string& text) {
    TAMRIX_FUZZ_CHECK(tamrix::pov37::isRayTracerNumber(text), "number text \"%s\"", text.c_str());
    TAMRIX_FUZZ_CHECK(!tamrix::pov37::isTooLong(text), "number of %zu characters", text.size());
    TAMRIX_FUZZ_CHECK(!tamrix::pov37::isTooLarge(text), "number text \"%s\"", text.c_str());
}

void checkName(const std::string& name) {
    TAMRIX_FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos,
                      "file name \"%s\"", name.c_str());
}

void checkScene(const OldScene& scene) {
    TAMRIX_FUZZ_CHECK(scene.version == 1 || scene.version == 2, "version %d", scene.version);
    for (const auto& text : scene.location) checkNumber(text);
    for (const auto& text : scene.sky) checkNumber(text);
    for (const auto& text : scene.lookAt) checkNumber(text);
    for (const auto& text : scene.whiteLight) checkNumber(text);
    for (const auto& text : scene.grayLight) checkNumber(text);
    checkNumber(scene.directionDepth);
    checkNumber(scene.fieldHeightScale);
    checkNumber(scene.imageHeightScale);
    checkName(scene.potName);
    checkName(scene.gifName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // fmemopen refuses an empty buffer; an empty file is a stream that ends at once.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
        bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "rb"), std::fclose);
    TAMRIX_FUZZ_CHECK(stream != nullptr, "no stream for %zu bytes", size);
    try {
        tamrix::pov37::LineSource lines(stream.get(), "in.pov");
        tamrix::pov37::SceneReader reader(lines);
        for (OldScene scene; reader.next(scene);) checkScene(scene);
        TAMRIX_FUZZ_CHECK(reader.scenesRead() > 0, "no scene and no refusal");
    } catch (const BadInput&) {
    }
    return 0;
}
