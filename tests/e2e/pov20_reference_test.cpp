// The POV-Ray 3.7 scene that tamrix-pov37 makes of a tamrix scene, rendered as the README
// tells users to render it, against the pictures POV-Ray 2.0 drew of the same 47 views
// (pov20-reference/: views, pictures and how they were made). Both scene versions of every
// view are converted and rendered.
//
// The converter is the built tamrix-pov37; the environment variable TAMRIX_POV37 names
// another command in its place (words parted by blanks), run as `COMMAND SCENE.pov` and
// expected to write SCENE-pov37.pov beside it, as the tool does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pov37/run_tool.h"
#include "support/process.h"
#include "support/picture.h"
#include "support/scratch.h"

namespace tamrix {
namespace {

using testing::Picture;
using testing::ScratchDir;

constexpr int width = 160;
constexpr int height = 120;
constexpr double viewBar = 0.995;  // every view, each version
constexpr double meanBar = 0.999;  // the mean over the views, each version
constexpr int channelTolerance = 8;

const std::string referenceFolder = "tests/e2e/pov20-reference/";

// The one warning a converted scene may bring: when it moves the rays by half a pixel (to
// trace each pixel through the point where POV-Ray 2.0 traced it) by skewing the camera.
const std::string allowedWarning = "Camera vectors are not perpendicular";

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

// The program and its leading arguments, each program found on PATH when not given by path.
struct Command {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

std::optional<Command> commandOf(std::vector<std::string> all) {
    if (all.empty()) return std::nullopt;
    std::filesystem::path program = all.front();
    if (all.front().find('/') == std::string::npos) {
        const auto found = testing::findOnPath(all.front());
        if (!found) return std::nullopt;
        program = *found;
    }
    all.erase(all.begin());
    return Command{program, all};
}

std::optional<Command> converter() {
    if (const char* named = std::getenv("TAMRIX_POV37"); named != nullptr && *named != '\0') return commandOf(words(named));
    return commandOf({TAMRIX_POV37});
}

std::optional<Command> povray() { return commandOf({"povray"}); }

// The warnings in a POV-Ray log, one text each. POV-Ray writes "... Parse Warning: text",
// "Warning: text", "Render Warning: text" or "Possible Parse Error: text", and carries a long
// text on over lines that begin with one blank; the banner line "Warning Stream to
// console..." is not a warning.
std::vector<std::string> warningsIn(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream lines(log);
    bool inWarning = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("Warning:") != std::string::npos || line.find("Possible Parse Error") != std::string::npos) {
            found.push_back(line);
            inWarning = true;
        } else if (inWarning && line.size() > 1 && line[0] == ' ' && line[1] != ' ') {
            found.back() += line;
        } else {
            inWarning = false;
        }
    }
    return found;
}

std::vector<std::string> unexpectedWarnings(const std::vector<std::string>& warnings) {
    std::vector<std::string> left;
    for (const std::string& warning : warnings)
        if (warning.find(allowedWarning) == std::string::npos) left.push_back(warning);
    return left;
}

// The share of pixels whose channels all differ by at most the tolerance.
double agreement(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    std::size_t close = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
        bool all = true;
        for (std::size_t k = i; k < i + 3; ++k)
            all = all && std::abs(static_cast<unsigned char>(a.pixels[k]) - static_cast<unsigned char>(b.pixels[k])) <=
                             channelTolerance;
        close += all ? 1 : 0;
    }
    return static_cast<double>(close) / static_cast<double>(a.pixels.size() / 3);
}

std::size_t differingPixels(const Picture& a, const Picture& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < a.pixels.size() && i + 2 < b.pixels.size(); i += 3)
        count += a.pixels.compare(i, 3, b.pixels, i, 3) != 0 ? 1 : 0;
    return count;
}

std::vector<std::string> referenceViews() {
    std::vector<std::string> views;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TAMRIX_SOURCE_DIR) / referenceFolder))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "pov20.png"))
            views.push_back(entry.path().filename().string());
    std::sort(views.begin(), views.end());
    return views;
}

struct Render {
    std::string failure;  // empty when every step succeeded
    std::vector<std::string> warnings;
    Picture picture;
};

std::string describe(const testing::Outcome& result) {
    return (result.exited ? "exit status " : "signal ") + std::to_string(result.exited ? result.status : -result.status) + "\n" + result.err;
}

// One view converted by tamrix in the given scene version beside the example's height field
// and image, the scene converted for POV-Ray 3.7 and rendered at the reference's size, to a
// PPM file. Extra POV-Ray options come last.
Render renderInfo(const Command& convert, const Command& tracer, const std::string& info, int version,
                  const std::vector<std::string>& extraOptions) {
    Render render;
    const ScratchDir dir;
    dir.write("info.txt", info);
    dir.write("mandel.pot", testing::readSourceFile("examples/mandel.pot"));
    dir.write("mandel.gif", testing::readSourceFile("examples/mandel.gif"));

    const auto written = testing::run({TAMRIX_BINARY, std::to_string(version)}, dir.path());
    if (!written.exited || written.status != 0) {
        render.failure = "tamrix " + std::to_string(version) + ": " + describe(written);
        return render;
    }
    std::vector<std::string> arguments = convert.arguments;
    arguments.push_back("mandel.pov");
    const auto converted = testing::runWithErrorsApart(convert.program.string(), arguments, dir.path());
    if (!converted.exited || converted.status != 0 || !dir.exists("mandel-pov37.pov")) {
        render.failure = "the converter: " + describe(converted);
        return render;
    }
    std::vector<std::string> options = tracer.arguments;
    for (const std::string& option : {std::string("+Imandel-pov37.pov"), std::string("+Omandel.ppm"), std::string("+FP"),
                                      "+W" + std::to_string(width), "+H" + std::to_string(height), std::string("-D")})
        options.push_back(option);
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    const auto traced = testing::runWithErrorsApart(tracer.program.string(), options, dir.path());
    render.warnings = warningsIn(traced.out + traced.err);
    if (!traced.exited || traced.status != 0 || !dir.exists("mandel.ppm")) {
        render.failure = "povray: " + describe(traced);
        return render;
    }
    try {
        render.picture = testing::readPpm(dir.read("mandel.ppm"));
    } catch (const testing::PictureError& error) {
        render.failure = std::string("the rendered picture: ") + error.what();
    }
    return render;
}

Render renderView(const Command& convert, const Command& tracer, const std::string& view, int version,
                  const std::vector<std::string>& extraOptions) {
    return renderInfo(convert, tracer, testing::readSourceFile(referenceFolder + view + "/info.txt"), version, extraOptions);
}

// The view with the number of its line 10 (the eye distance, which gives the camera's
// direction depth) negated.
std::string withEyeDistanceNegated(std::string info) {
    std::size_t at = 0;
    for (int line = 1; line < 10; ++line) at = info.find('\n', at) + 1;
    const std::size_t digit = info.find_first_of("0123456789", at + 13);
    info.insert(digit, "-");
    return info;
}

// Runs the jobs side by side. A render spends most of its time waiting for POV-Ray's front
// end rather than computing, so more run at once than there are cores.
void runAll(std::size_t count, const std::function<void(std::size_t)>& job) {
    const std::size_t workers = std::min<std::size_t>(count, 8);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;) job(i);
        });
    for (std::thread& thread : threads) thread.join();
}

class Pov20Reference : public ::testing::Test {
protected:
    void SetUp() override {
        // Forking from the renders' threads can hang an emulator, and the pictures would
        // be the native ones anyway: the portability check holds the emulated tool's scenes
        // to the native tool's, byte for byte.
        if (testing::underEmulator())
            GTEST_SKIP() << "under an emulator: the portability check compares its scenes with the native ones";
        tracer_ = povray();
        if (!tracer_) GTEST_SKIP() << "povray is not installed";
        convert_ = converter();
        const char* named = std::getenv("TAMRIX_POV37");
        ASSERT_TRUE(convert_) << "TAMRIX_POV37 names no program found: " << (named != nullptr ? named : "");
        views_ = referenceViews();
        ASSERT_EQ(views_.size(), 47u) << "the reference views are incomplete";
    }

    // Every view in both versions, rendered with the given extra options: [view][0] is
    // version 1, [view][1] version 2.
    std::vector<std::array<Render, 2>> renderAll(const std::vector<std::string>& extraOptions) const {
        std::vector<std::array<Render, 2>> renders(views_.size());
        runAll(views_.size() * 2, [&](std::size_t job) {
            renders[job / 2][job % 2] = renderView(*convert_, *tracer_, views_[job / 2], static_cast<int>(job % 2) + 1, extraOptions);
        });
        return renders;
    }

    std::optional<Command> tracer_;
    std::optional<Command> convert_;
    std::vector<std::string> views_;
};

// The command line the README gives, and nothing else: every view of both versions agrees
// with POV-Ray 2.0's picture closely, with no warning but the one the skewed camera brings.
TEST_F(Pov20Reference, PicturesAgreeWithPov20) {
    const auto renders = renderAll({});
    double sum[2] = {0, 0};
    std::ostringstream table;
    table << std::fixed << std::setprecision(3) << "view  version 1  version 2\n";
    for (std::size_t v = 0; v < views_.size(); ++v) {
        const Picture reference = testing::readPng(testing::readSourceFile(referenceFolder + views_[v] + "/pov20.png"));
        ASSERT_EQ(reference.width, width);
        ASSERT_EQ(reference.height, height);
        table << views_[v] << "  ";
        for (int version = 1; version <= 2; ++version) {
            const Render& render = renders[v][static_cast<std::size_t>(version - 1)];
            SCOPED_TRACE("view " + views_[v] + ", version " + std::to_string(version));
            EXPECT_EQ(render.failure, "");
            for (const std::string& warning : unexpectedWarnings(render.warnings)) ADD_FAILURE() << warning;
            const double share = agreement(render.picture, reference);
            EXPECT_GE(share, viewBar);
            sum[version - 1] += share;
            table << "  " << std::setw(7) << share * 100 << "%";
        }
        table << "\n";
    }
    for (int version = 1; version <= 2; ++version) {
        const double mean = sum[version - 1] / static_cast<double>(views_.size());
        RecordProperty("mean_agreement_version_" + std::to_string(version), std::to_string(mean));
        table << "mean, version " << version << ": " << mean * 100 << "%\n";
        EXPECT_GE(mean, meanBar) << "version " << version;
    }
    std::cout << table.str();
}

// A version 1 and a version 2 scene of one view give the same picture. POV-Ray 3.7 may
// differ in a pixel or so between two renders of one scene when the image is split among
// several threads; one thread renders the same scene to the same pixels every time, so the
// pictures compared here come from one thread and must be identical.
TEST_F(Pov20Reference, BothVersionsDrawTheSamePicture) {
    const auto renders = renderAll({"+WT1"});
    for (std::size_t v = 0; v < views_.size(); ++v) {
        SCOPED_TRACE("view " + views_[v]);
        const Render& first = renders[v][0];
        const Render& second = renders[v][1];
        ASSERT_EQ(first.failure, "");
        ASSERT_EQ(second.failure, "");
        ASSERT_EQ(first.picture.pixels.size(), static_cast<std::size_t>(width * height * 3));
        EXPECT_EQ(differingPixels(first.picture, second.picture), 0u);
    }
}

// A negative eye distance gives a negative direction depth; the ray tracers build the
// camera from the direction's length alone, so the picture is the view's own.
TEST_F(Pov20Reference, ANegativeEyeDistanceDrawsTheViewItself) {
    const std::vector<std::string> views{"01", "12", "25", "40"};
    std::vector<std::array<Render, 2>> renders(views.size());
    runAll(views.size() * 2, [&](std::size_t job) {
        std::string info = testing::readSourceFile(referenceFolder + views[job / 2] + "/info.txt");
        if (job % 2 == 1) info = withEyeDistanceNegated(info);
        renders[job / 2][job % 2] = renderInfo(*convert_, *tracer_, info, 2, {"+WT1"});
    });
    for (std::size_t v = 0; v < views.size(); ++v) {
        SCOPED_TRACE("view " + views[v]);
        ASSERT_EQ(renders[v][0].failure, "");
        ASSERT_EQ(renders[v][1].failure, "");
        EXPECT_EQ(differingPixels(renders[v][0].picture, renders[v][1].picture), 0u);
    }
}

}  // namespace
}  // namespace tamrix
