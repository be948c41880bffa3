// The scenes as their real client reads them: converted from a small view, pointed at two
// small committed images, and rendered by POV-Ray 3.7 in the language version the scene
// was written for.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "support/scratch.h"
#include "e2e/process.h"

namespace tamrix {
namespace {

using testing::ScratchDir;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from << " in the scene";
        return text;
    }
    return text.replace(at, from.size(), to);
}

// 3.7 wants water_level before the scale inside a height field; the older languages took
// it after. Nothing else in the scenes needs changing.
std::string waterLevelFirst(std::string scene) {
    const std::string water = "        water_level 0.0\r\n";
    const std::size_t at = scene.find(water);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no water_level line";
        return scene;
    }
    scene.erase(at, water.size());
    const std::size_t scale = scene.rfind("        scale <", at);
    if (scale == std::string::npos) {
        ADD_FAILURE() << "no scale line before water_level";
        return scene;
    }
    return scene.insert(scale, water);
}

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

class RayTracer : public ::testing::TestWithParam<int> {};

TEST_P(RayTracer, RendersTheConvertedScene) {
    const auto povray = testing::findOnPath("povray");
    if (!povray) GTEST_SKIP() << "povray is not installed";
    const int version = GetParam();

    ScratchDir dir;
    const std::string fixtures = "tests/e2e/fixtures/";
    dir.write("info.txt", testing::readSourceFile(fixtures + "info.txt"));
    dir.write("height.gif", testing::readSourceFile(fixtures + "height.gif"));
    dir.write("colour.gif", testing::readSourceFile(fixtures + "colour.gif"));
    const auto conversion = testing::runProcess(TAMRIX_BINARY, {std::to_string(version)}, dir.path());
    ASSERT_EQ(conversion.status, 0) << conversion.out;

    // The user's part, as the guide says: edit the paths in the scene.
    std::string scene = dir.read("field.pov");
    scene = replaced(scene, "\"c:\\fractint\\field.pot\"", "\"height.gif\"");
    scene = replaced(scene, "\"c:\\fractint\\field.gif\"", "\"colour.gif\"");
    dir.write("scene.pov", waterLevelFirst(scene));

    const std::string language = version == 2 ? "+MV2.0" : "+MV1.0";
    const auto render = testing::runProcess(
        *povray, {"+Iscene.pov", "+Oscene.ppm", "+FP", "+W80", "+H60", language, "-D"}, dir.path());
    ASSERT_TRUE(render.exited);
    ASSERT_EQ(render.status, 0) << render.err;

    const Image image = readPpm(dir.read("scene.ppm"));
    ASSERT_EQ(image.width, 80);
    ASSERT_EQ(image.height, 60);
    ASSERT_EQ(image.pixels.size(), 80u * 60u * 3u);
    // Not blank: the lit field covers a good part of the picture, in many shades.
    int lit = 0;
    std::set<std::tuple<char, char, char>> shades;
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        const char r = image.pixels[i], g = image.pixels[i + 1], b = image.pixels[i + 2];
        if (r != 0 || g != 0 || b != 0) ++lit;
        shades.insert({r, g, b});
    }
    EXPECT_GT(lit, 80 * 60 / 5);
    EXPECT_GT(shades.size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RayTracer, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace
}  // namespace tamrix
