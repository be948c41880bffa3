#include "info/scene_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/conversion_fixture.h"
#include "info/viewer_info.h"

namespace tamrix {
namespace {

using testing::describe;
using testing::failureOf;

// The prefix has 15 characters, which puts the window at column 16; the 13 characters of the depth
// prefix put its text at column 14. A change in either length would move the cut.
std::string numbered(const std::string& window) { return "Field center  (" + window; }
std::string depthLine(const std::string& number) { return "Eye distance:" + number; }

// The numbered lines of a view, as windows from column 16 (line 10 from column 14).
struct View {
    std::string line4 = "0.5 0.5 0.25)";
    std::string line10 = " 258311";
    std::string line11 = "0.5 -1 0.75)";
    std::string line12 = "0.25 0.75 0.1)";
    std::string line13 = "0 1 0)";
};

// The numbered lines read in turn, each taken as the reader takes it.
ViewerReading derive(const View& view) {
    ViewerReading reading;
    takeLine(4, numbered(view.line4), reading);
    takeLine(10, depthLine(view.line10), reading);
    takeLine(11, numbered(view.line11), reading);
    takeLine(12, numbered(view.line12), reading);
    takeLine(13, numbered(view.line13), reading);
    return reading;
}

// The single nearest 1.3 and 0.1, written out so the expectation does not lean on a compiler.
constexpr float singleNearest1_3 = 1.2999999523162841796875f;
// Times 256 this is exactly 25.6000003814697265625, the second component of lookAt in the tests
// below, because a power of two changes only the exponent.
constexpr float singleNearest0_1 = 0.100000001490116119384765625f;

TEST(SceneGeometry, WorkedExample) {
    const ViewerReading d = derive(View{});
    EXPECT_EQ(d.geometry.heightScale, 1024.0f);
    EXPECT_EQ(d.working.depthNumber, 258311.0f);
    EXPECT_EQ(d.geometry.directionDepth, singleNearest1_3);
    // V1 + V4 is halved and multiplied by 640: (0.5 + 0.5) / 2 * 640 = 320. The second component
    // is 256 * V6 = 256 * 0.75 = 192, the third (V2 + V5) / 2 * 480 = (0.5 - 1) / 2 * 480 = -120.
    EXPECT_EQ(d.geometry.cameraLocation, (Triple{320, 192, -120}));
    // The same scaling with V7 to V9: 320 * (0.5 + 0.25) = 240, 256 * 0.1 = 25.6 and 240 * (0.5 +
    // 0.75) = 300.
    EXPECT_EQ(d.geometry.lookAt, (Triple{240, 25.6000003814697265625f, 300}));
    EXPECT_EQ(d.geometry.sky, (Triple{0, 0, 1}));
    const std::vector<float> expectedV = {0.5f, 0.5f, 0.25f, 0.5f, -1, 0.75f, 0.25f, 0.75f, singleNearest0_1, 0, 1, 0};
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(d.working.v[static_cast<std::size_t>(i)], expectedV[static_cast<std::size_t>(i - 1)]) << "V" << i;
}

TEST(SceneGeometry, DirectionDepthFromTheLine10Number) {
    struct Case {
        std::string line10;
        float depth;
    };
    // The depth is proportional to the number: 100000 gives 1.3 * 100000 / 258311, about 0.50327.
    const std::vector<Case> cases = {
        {" 258311", singleNearest1_3},
        {" 100000", 0.50326931476593017578125f},
        {" 0", 0.0f},
        {" -258311", -singleNearest1_3},
        {"", 0.0f},                                // no number at all
        {"  Gouraud", 0.0f},                       // text without a number
        {"\t100000", 0.50326931476593017578125f},  // tabs are skipped before the number
        {"100000 and 258311", 0.50326931476593017578125f},
        {" 1e-46", 0.0f},  // too small for a single: 0, no failure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line10);
        View view;
        view.line10 = c.line10;
        EXPECT_EQ(derive(view).geometry.directionDepth, c.depth);
    }
}

TEST(SceneGeometry, Line10IsReadFromColumn14To48Only) {
    struct Case {
        const char* name;
        std::string line;
        float depth;
    };
    // In the third case 42 blanks put the digits in columns 43 to 51, so the cut at column 48
    // keeps 258311 and drops 999.
    const std::vector<Case> cases = {
        {"number in columns 1 to 13 only", "258311 here  ", 0.0f},
        {"number starting in column 14", "Eye distance:258311", singleNearest1_3},
        {"number cut at column 48", std::string(13, ' ') + std::string(29, ' ') + "258311999", singleNearest1_3},
        {"number after column 48", std::string(48, ' ') + "258311", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingValues working;
        SceneGeometry geometry;
        // Called directly because the cases vary the first 13 columns, which depthLine would fix.
        deriveDirectionDepth(c.line, working, geometry);
        EXPECT_EQ(geometry.directionDepth, c.depth);
    }
}

TEST(SceneGeometry, HeightScaleIs256OverTheThirdValue) {
    struct Case {
        std::string line4;
        float heightScale;
    };
    // 256 / 7.6e-37 is about 3.37e38, under the largest single of about 3.40e38; 7e-37 in the
    // failure cases gives about 3.66e38 and overflows.
    const std::vector<Case> cases = {
        {"0.5 0.5 0.25)", 1024.0f},
        {"0.5 0.5 3)", 85.33333587646484375f},
        {"0.5 0.5 -2)", -128.0f},
        {"0 0 1e30)", 2.56e-28f},
        {"0 0 1e38)", 2.56e-36f},
        {"0 0 7.6e-37)", 3.3684210526e38f},  // just inside the single range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line4);
        View view;
        view.line4 = c.line4;
        EXPECT_FLOAT_EQ(derive(view).geometry.heightScale, c.heightScale);
    }
}

TEST(SceneGeometry, SkyTakesLine13InTheOrderFirstThirdSecond) {
    View view;
    view.line13 = "1 2 3)";
    EXPECT_EQ(derive(view).geometry.sky, (Triple{1, 3, 2}));
}

TEST(SceneGeometry, Line4ValuesMoveBothCameraAndTarget) {
    View view;
    view.line4 = "1.5 -0.5 0.25)";
    const ViewerReading d = derive(view);
    // V1 rises by 1 and V2 falls by 1, so both first components gain 320 and both third components
    // lose 240. The second components use V6 and V9 alone and stay as they were.
    EXPECT_EQ(d.geometry.cameraLocation, (Triple{640, 192, -360}));
    EXPECT_EQ(d.geometry.lookAt, (Triple{560, 25.6000003814697265625f, 60}));
}

// Lines that do not yield exactly three values: the steps read whatever the positions hold.
TEST(SceneGeometry, MisalignedLines) {
    struct Case {
        const char* name;
        View view;
        Triple camera;
        Triple target;
        Triple sky;
    };
    View fourOnLine4;
    // The blank after the parenthesis stores a 0 in V4 and moves every later value up one place.
    // The camera then reads 0, 0.5 and -1: 320 * (0.5 + 0) = 160, 256 * -1 = -256, 240 * (0.5 +
    // 0.5) = 240.
    fourOnLine4.line4 = "0.5 0.5 0.25) ";
    View twoOnLine11;
    twoOnLine11.line11 = "0.5 -1)";
    View emptyLine11;
    emptyLine11.line11 = "";
    const std::vector<Case> cases = {
        {"line 4 yields four values", fourOnLine4, {160, -256, 240}, {400, 192, 180}, {singleNearest0_1, 1, 0}},
        {"line 11 yields two values", twoOnLine11, {320, 0, -120}, {400, 0, 144}, {1, 0, 0}},
        // Positions 4 to 6 stay empty; lines 12 and 13 fill positions 4 to 9, so the target
        // and the sky read empty positions too.
        {"empty line 11", emptyLine11, {160, 0, 120}, {160, 0, 120}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewerReading d = derive(c.view);
        EXPECT_EQ(d.geometry.cameraLocation, c.camera);
        EXPECT_EQ(d.geometry.lookAt, c.target);
        EXPECT_EQ(d.geometry.sky, c.sky);
    }
}

TEST(SceneGeometry, ResultsAreRoundedOnceFromExtendedPrecision) {
    // 2^24 + 1 is exact in extended precision but not in a single. Halved and times 640 it
    // is 5 * 2^30 + 320, which rounds up to 5 * 2^30 + 512; a sum rounded to a single first
    // would have given 5 * 2^30.
    View view;
    view.line4 = "16777216 0 1)";
    view.line11 = "1 0 0)";
    EXPECT_EQ(derive(view).geometry.cameraLocation.first, 5368709632.0f);
}

TEST(SceneGeometry, FailuresAtTheStepWhereTheyHappen) {
    struct Case {
        const char* name;
        View view;
        RunFailure failure;
    };
    // Starting from the working view makes sure that a case fails only through the lines it
    // changes.
    const auto with = [](auto change) {
        View view;
        change(view);
        return view;
    };
    const std::vector<Case> cases = {
        {"third value 0", with([](View& v) { v.line4 = "0.5 0.5 0)"; }), {RunError::divisionByZero, Site::heightScale}},
        {"third value -0", with([](View& v) { v.line4 = "0.5 0.5 -0)"; }), {RunError::divisionByZero, Site::heightScale}},
        {"line 4 yields two values", with([](View& v) { v.line4 = "0.5 0.5"; }), {RunError::divisionByZero, Site::heightScale}},
        {"empty line 4", with([](View& v) { v.line4 = ""; }), {RunError::divisionByZero, Site::heightScale}},
        {"third value too small: height scale overflows", with([](View& v) { v.line4 = "0.5 0.5 7e-37)"; }), {RunError::overflow, Site::heightScale}},
        {"third value subnormal", with([](View& v) { v.line4 = "0.5 0.5 1e-45)"; }), {RunError::overflow, Site::heightScale}},
        {"depth number too large", with([](View& v) { v.line10 = " 1e39"; }), {RunError::overflow, Site::depthNumber}},
        {"camera first component", with([](View& v) { v.line11 = "1.1e36 0 0)"; v.line4 = "1e36 0 1)"; }), {RunError::overflow, siteAt(Site::cameraLocation, 1)}},
        {"camera second component", with([](View& v) { v.line11 = "0 0 1.33e36)"; }), {RunError::overflow, siteAt(Site::cameraLocation, 2)}},
        {"camera third component", with([](View& v) { v.line11 = "0 1.5e36 0)"; }), {RunError::overflow, siteAt(Site::cameraLocation, 3)}},
        {"target first component", with([](View& v) { v.line12 = "-1.1e36 0 0)"; v.line4 = "-1e36 0 1)"; }), {RunError::overflow, siteAt(Site::lookAt, 1)}},
        {"target second component", with([](View& v) { v.line12 = "0 0 -1.33e36)"; }), {RunError::overflow, siteAt(Site::lookAt, 2)}},
        {"target third component", with([](View& v) { v.line12 = "0 1.5e36 0)"; }), {RunError::overflow, siteAt(Site::lookAt, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunFailure failure = failureOf([&] { derive(c.view); });
        EXPECT_EQ(describe(failure), describe(c.failure));
    }
}

TEST(SceneGeometry, ValuesJustInsideTheSingleRangeDoNotFail) {
    View view;
    // 256 * 1.32e36 is 3.3792e38 and still fits; the 1.33e36 of the failure cases gives 3.4048e38
    // and does not.
    view.line4 = "5e35 5e35 1)";
    view.line11 = "5e35 5e35 1.32e36)";
    const ViewerReading d = derive(view);
    EXPECT_FLOAT_EQ(d.geometry.cameraLocation.first, 3.2e38f);
    EXPECT_FLOAT_EQ(d.geometry.cameraLocation.second, 3.3792e38f);
    EXPECT_FLOAT_EQ(d.geometry.cameraLocation.third, 2.4e38f);
}

}  // namespace
}  // namespace tamrix
