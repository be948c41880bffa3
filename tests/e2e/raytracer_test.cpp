// The scenes as their real client reads them: converted from a small view, pointed at two
// small committed images, turned into a POV-Ray 3.7 scene by tamrix-pov37 and rendered by
// POV-Ray 3.7 with nothing but the README's options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/scratch.h"
#include "pov37/run_tool.h"
#include "support/process.h"

namespace tamrix {
namespace {

using testing::ScratchDir;

struct Image {
    int width = 0;
    int height = 0;
    std::string pixels;  // RGB, 8 bits each
};

// A binary PPM (P6) with a maximum of 255, comments allowed in the header.
Image readPpm(const std::string& bytes) {
    Image image;
    std::size_t at = 0;
    std::vector<long> fields;
    if (bytes.rfind("P6", 0) != 0) return image;
    at = 2;
    while (fields.size() < 3 && at < bytes.size()) {
        const char c = bytes[at];
        if (c == '#') {
            at = bytes.find('\n', at);
            if (at == std::string::npos) return image;
        } else if (c >= '0' && c <= '9') {
            long value = 0;
            while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
            fields.push_back(value);
            continue;
        }
        ++at;
    }
    if (fields.size() < 3 || fields[2] != 255) return image;
    image.width = static_cast<int>(fields[0]);
    image.height = static_cast<int>(fields[1]);
    image.pixels = bytes.substr(at + 1);
    return image;
}

constexpr int width = 80;
constexpr int height = 60;

struct Rendered {
    Image image;
    std::string log;    // POV-Ray's standard error
    std::string scene;  // the 3.7 scene rendered
};

// Converts the view in a fresh folder with the given command word, has tamrix-pov37 write
// its 3.7 scene and renders that as the README does, here at a small size and to PPM. The
// images are copied in under the names the scene refers to.
Rendered render(const std::string& povray, const std::string& viewFolder, const std::string& potFile,
                const std::string& gifFile, const std::string& baseName, int version, int w = width, int h = height) {
    ScratchDir dir;
    dir.write("info.txt", testing::readSourceFile(viewFolder + "info.txt"));
    dir.write(baseName + ".pot", testing::readSourceFile(viewFolder + potFile));
    dir.write(baseName + ".gif", testing::readSourceFile(viewFolder + gifFile));
    const auto conversion = testing::run({TAMRIX_BINARY, std::to_string(version)}, dir.path());
    EXPECT_EQ(conversion.status, 0) << conversion.out;
    const auto tool = testing::runTool({baseName + ".pov"}, dir.path());
    EXPECT_EQ(tool.status, 0) << tool.err;

    const auto traced = testing::runWithErrorsApart(
        povray, {"+I" + baseName + "-pov37.pov", "+O" + baseName + ".ppm", "+FP", "+W" + std::to_string(w), "+H" + std::to_string(h), "-D"},
        dir.path());
    EXPECT_TRUE(traced.exited);
    EXPECT_EQ(traced.status, 0) << traced.err;
    return {readPpm(dir.read(baseName + ".ppm")), traced.err, dir.read(baseName + "-pov37.pov")};
}

// POV-Ray's parse warnings, one a line, from its messages: all but "Camera vectors are not
// perpendicular", which the half-pixel shift of the camera brings on purpose.
std::vector<std::string> warnings(const std::string& log) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        const bool warning = line.find("Warning:") != std::string::npos || line.find("Possible Parse Error") != std::string::npos;
        if (warning && line.find("Camera vectors are not") == std::string::npos) {
            found.push_back(line);
        }
        at = end + 1;
    }
    return found;
}

// The field lit, not a blank or one-coloured picture: a good part of it away from black,
// in many shades.
void expectLitField(const Image& image) {
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(width * height * 3));
    int lit = 0;
    std::set<std::tuple<char, char, char>> shades;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        const auto r = static_cast<unsigned char>(image.pixels[i]), g = static_cast<unsigned char>(image.pixels[i + 1]),
                   b = static_cast<unsigned char>(image.pixels[i + 2]);
        if (r + g + b > 48) ++lit;
        shades.insert({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
    EXPECT_GT(lit, width * height / 5);
    EXPECT_GT(shades.size(), 50u);
}

std::optional<std::string> povray() {
    const auto found = testing::findOnPath("povray");
    if (!found) return std::nullopt;
    return found->string();
}

// The test view: a hill with a ring, under a colour image that differs in every direction,
// so an image turned or mirrored on the field shows.
const std::string fixtures = "tests/e2e/fixtures/";

class RayTracer : public ::testing::TestWithParam<int> {};

TEST_P(RayTracer, RendersALitField) {
    const auto program = povray();
    if (!program) GTEST_SKIP() << "povray is not installed";
    expectLitField(render(*program, fixtures, "height.gif", "colour.gif", "field", GetParam()).image);
}

// The example the README renders, with the README's options: no parse warning but the
// camera's, which the README explains.
TEST_P(RayTracer, RendersTheShippedExampleWithoutAWarning) {
    const auto program = povray();
    if (!program) GTEST_SKIP() << "povray is not installed";
    const Rendered rendered = render(*program, "examples/", "mandel.pot", "mandel.gif", "mandel", GetParam(), 640, 480);
    EXPECT_EQ(warnings(rendered.log), std::vector<std::string>{}) << rendered.log;
    EXPECT_NE(rendered.log.find("Camera vectors are not"), std::string::npos) << "the README explains a warning no longer seen";
    EXPECT_EQ(rendered.image.width, 640);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RayTracer, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// Both scene versions of a view show the same picture: tamrix-pov37 writes the same 3.7
// scene for both. (The pictures are compared through the scene: with several threads, 3.7
// may shade a pixel differently from one render of a scene to the next.)
TEST(RayTracerVersions, BothVersionsShowTheSamePicture) {
    const auto program = povray();
    if (!program) GTEST_SKIP() << "povray is not installed";
    const Rendered v2 = render(*program, fixtures, "height.gif", "colour.gif", "field", 2);
    const Rendered v1 = render(*program, fixtures, "height.gif", "colour.gif", "field", 1);
    expectLitField(v2.image);
    EXPECT_FALSE(v2.scene.empty());
    EXPECT_EQ(v1.scene, v2.scene);
}

}  // namespace
}  // namespace tamrix
