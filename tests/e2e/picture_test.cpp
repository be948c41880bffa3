// The picture readers that the rendering tests compare with: PNG as reference pictures are
// kept, PPM as POV-Ray is asked to write its renders.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/picture.h"
#include "support/scratch.h"

namespace tamrix {
namespace {

using testing::Picture;
using testing::PictureError;
using testing::ScratchDir;

const std::string fixtures = "tests/e2e/fixtures/png/";

// One picture with rows under each of the five row filters, compressed in each kind of
// deflate block, and once with its image data split over two chunks.
class PngBlocks : public ::testing::TestWithParam<const char*> {};

TEST_P(PngBlocks, DecodesToThePixels) {
    const Picture expected = testing::readPpm(testing::readSourceFile(fixtures + "expected.ppm"));
    const Picture decoded = testing::readPng(testing::readSourceFile(fixtures + GetParam() + ".png"));
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    EXPECT_EQ(decoded.pixels, expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngBlocks, ::testing::Values("stored", "fixed", "dynamic", "split"));

// A damaged file is refused, never read as other pixels.
TEST(PngDamage, IsRefused) {
    const std::string good = testing::readSourceFile(fixtures + "dynamic.png");
    ASSERT_NO_THROW(testing::readPng(good));
    std::string flipped = good;
    flipped[good.find("IDAT") + 20] ^= 0x10;
    EXPECT_THROW(testing::readPng(flipped), PictureError);
    EXPECT_THROW(testing::readPng(good.substr(0, good.size() - 20)), PictureError);
    EXPECT_THROW(testing::readPng("GIF89a" + good.substr(6)), PictureError);
    const std::string ppm = testing::readSourceFile(fixtures + "expected.ppm");
    EXPECT_THROW(testing::readPpm(ppm.substr(0, ppm.size() - 1)), PictureError);
}

// What the PNG reader makes of POV-Ray's own PNG is what POV-Ray writes as PPM.
TEST(PngFromPovRay, MatchesItsPpm) {
    const auto povray = testing::findOnPath("povray");
    if (!povray) GTEST_SKIP() << "povray is not installed";
    const ScratchDir dir;
    dir.write("scene.pov",
              "#version 3.7;\n"
              "global_settings { assumed_gamma 1.0 }\n"
              "camera { location <0, 1, -4> look_at <0, 0.5, 0> }\n"
              "light_source { <5, 9, -7> rgb 1 }\n"
              "sphere { <0, 0.8, 0>, 1 pigment { gradient y color_map { [0 rgb <1, 0.2, 0>] [1 rgb <0, 0.4, 1>] } } }\n"
              "plane { y, 0 pigment { checker rgb 1 rgb <0.1, 0.3, 0.1> } }\n");
    for (const std::string format : {"png", "ppm"}) {
        const auto traced = testing::run(
            {povray->string(), "+Iscene.pov", "+Oscene." + format, format == "png" ? "+FN" : "+FP", "+W64", "+H48", "-D"}, dir.path());
        ASSERT_EQ(traced.status, 0) << traced.out;
    }
    const Picture png = testing::readPng(dir.read("scene.png"));
    const Picture ppm = testing::readPpm(dir.read("scene.ppm"));
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    EXPECT_EQ(png.pixels, ppm.pixels);
}

}  // namespace
}  // namespace tamrix
