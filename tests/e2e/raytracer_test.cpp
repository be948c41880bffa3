// The scenes as their real client reads them: converted from a small view, pointed at two
// small committed images, edited for POV-Ray 3.7 as the README says, and rendered in the
// language version the scene was written for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/scratch.h"
#include "support/process.h"

namespace tamrix {
namespace {

using testing::ScratchDir;

// The edits the README gives for POV-Ray 3.7, made the way it gives them: the files lie
// beside the scene instead of in c:\fractint; water_level goes before the height field's
// scale; and a version 1 scene gets the turn that lays its image onto the field, since 3.7
// ignores the orientation vector of the old image_map.
std::string editedFor37(std::string scene, int version, bool turnImage = true) {
    for (std::size_t at; (at = scene.find("c:\\fractint\\")) != std::string::npos;) scene.erase(at, 12);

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
    scene.insert(scale, water);

    if (version != 2 && turnImage) {
        const std::size_t map = scene.find("       image_map ");
        const std::size_t next = map == std::string::npos ? map : scene.find("\r\n", map);
        if (next == std::string::npos) {
            ADD_FAILURE() << "no image_map line";
            return scene;
        }
        scene.insert(next + 2, "       rotate <90, 0, 0>\r\n");
    }
    return scene;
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

constexpr int width = 80;
constexpr int height = 60;

// Converts the view in a fresh folder with the given command word, edits the scene for 3.7
// and renders it in the language the scene was written for. The images are copied in
// under the names the scene refers to.
Image render(const std::string& povray, const std::string& viewFolder, const std::string& potFile,
             const std::string& gifFile, const std::string& baseName, int version, bool turnImage = true) {
    ScratchDir dir;
    dir.write("info.txt", testing::readSourceFile(viewFolder + "info.txt"));
    dir.write(baseName + ".pot", testing::readSourceFile(viewFolder + potFile));
    dir.write(baseName + ".gif", testing::readSourceFile(viewFolder + gifFile));
    const auto conversion = testing::run({TAMRIX_BINARY, std::to_string(version)}, dir.path());
    EXPECT_EQ(conversion.status, 0) << conversion.out;
    dir.write("scene.pov", editedFor37(dir.read(baseName + ".pov"), version, turnImage));

    const std::string language = version == 2 ? "+MV2.0" : "+MV1.0";
    testing::Limits errorsApart;
    errorsApart.separateErrors = true;
    const auto traced = testing::run(
        {povray, "+Iscene.pov", "+Oscene.ppm", "+FP", "+W" + std::to_string(width), "+H" + std::to_string(height), language, "-D"},
        dir.path(), errorsApart);
    EXPECT_TRUE(traced.exited);
    EXPECT_EQ(traced.status, 0) << traced.err;
    return readPpm(dir.read("scene.ppm"));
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

// The share of pixels whose colours differ by at most a few steps in every channel.
double agreement(const Image& a, const Image& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    int same = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
        bool close = true;
        for (std::size_t k = i; k < i + 3; ++k)
            close = close && std::abs(static_cast<unsigned char>(a.pixels[k]) - static_cast<unsigned char>(b.pixels[k])) <= 8;
        same += close ? 1 : 0;
    }
    return static_cast<double>(same) / static_cast<double>(a.pixels.size() / 3);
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
    expectLitField(render(*program, fixtures, "height.gif", "colour.gif", "field", GetParam()));
}

// The example the README renders: its height field and image as the scenes name them.
TEST_P(RayTracer, RendersTheShippedExample) {
    const auto program = povray();
    if (!program) GTEST_SKIP() << "povray is not installed";
    expectLitField(render(*program, "examples/", "mandel.pot", "mandel.gif", "mandel", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RayTracer, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// After the README's edits both scene versions show the same picture of the same view;
// without the turn of the image, version 1 does not (so the comparison can tell).
TEST(RayTracerVersions, BothVersionsShowTheSamePicture) {
    const auto program = povray();
    if (!program) GTEST_SKIP() << "povray is not installed";
    const Image v2 = render(*program, fixtures, "height.gif", "colour.gif", "field", 2);
    const Image v1 = render(*program, fixtures, "height.gif", "colour.gif", "field", 1);
    const double share = agreement(v1, v2);
    RecordProperty("agreement", std::to_string(share));
    std::cout << "version 1 and version 2 pictures agree on " << share * 100 << "% of their pixels\n";
    EXPECT_GE(share, 0.95);

    const Image unturned = render(*program, fixtures, "height.gif", "colour.gif", "field", 1, false);
    const double unturnedShare = agreement(unturned, v2);
    std::cout << "without the turn, " << unturnedShare * 100 << "%\n";
    EXPECT_LT(unturnedShare, 0.95);
}

}  // namespace
}  // namespace tamrix
