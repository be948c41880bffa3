// The POV-Ray 3.7 scene that tamrix-pov37 makes of a tamrix scene, rendered as the README
// tells users to render it, against the pictures POV-Ray 2.0 drew of the same views
// (pov20-reference/: views, pictures and how they were made): the example field's 47 views,
// and views of two other fields at three picture sizes. Both scene versions of every view are
// converted and rendered.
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
const std::string fieldsFolder = referenceFolder + "fields/";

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

// The warnings in a POV-Ray log (read whole, once POV-Ray has exited), one text each, its
// blanks and line breaks each one blank. POV-Ray writes "... Parse Warning: text", "Warning:
// text", "Render Warning: text" or "Possible Parse Error: text", and carries a long text on
// over lines that begin with one blank; the banner line "Warning Stream to console..." is
// not a warning. Its progress line is rewritten in place after carriage returns, which may
// stand before any line: a line is what follows its last one.
std::vector<std::string> warningsIn(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream lines(log);
    bool inWarning = false;
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (const std::size_t rewritten = line.rfind('\r'); rewritten != std::string::npos) line.erase(0, rewritten + 1);
        if (line.find("Warning:") != std::string::npos || line.find("Possible Parse Error") != std::string::npos) {
            found.push_back(line);
            inWarning = true;
        } else if (inWarning && line.size() > 1 && line[0] == ' ' && line[1] != ' ') {
            found.back() += line;
        } else {
            inWarning = false;
        }
    }
    for (std::string& warning : found) {
        std::istringstream text(warning);
        warning.clear();
        for (std::string word; text >> word;) warning += (warning.empty() ? "" : " ") + word;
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

// A height field and its image as the scene names them (NAME.pot, NAME.gif), and their bytes.
struct Field {
    std::string name;
    std::string pot;
    std::string gif;
};

Field exampleField() {
    return {"mandel", testing::readSourceFile("examples/mandel.pot"), testing::readSourceFile("examples/mandel.gif")};
}

Field referenceField(const std::string& name) {
    return {name, testing::readSourceFile(fieldsFolder + "fields/" + name + ".pot"),
            testing::readSourceFile(fieldsFolder + "fields/" + name + ".gif")};
}

struct Size {
    int width;
    int height;
};

// One view converted by tamrix in the given scene version beside the field's two files, the
// scene converted for POV-Ray 3.7 and rendered at the given size with the README's command
// line. Extra POV-Ray options come last.
Render renderInfo(const Command& convert, const Command& tracer, const std::string& info, int version,
                  const Field& field, Size size, const std::vector<std::string>& extraOptions) {
    Render render;
    const ScratchDir dir;
    dir.write("info.txt", info);
    dir.write(field.name + ".pot", field.pot);
    dir.write(field.name + ".gif", field.gif);

    const auto written = testing::run({TAMRIX_BINARY, std::to_string(version)}, dir.path());
    if (!written.exited || written.status != 0) {
        render.failure = "tamrix " + std::to_string(version) + ": " + describe(written);
        return render;
    }
    std::vector<std::string> arguments = convert.arguments;
    arguments.push_back(field.name + ".pov");
    const auto converted = testing::runWithErrorsApart(convert.program.string(), arguments, dir.path());
    if (!converted.exited || converted.status != 0 || !dir.exists(field.name + "-pov37.pov")) {
        render.failure = "the converter: " + describe(converted);
        return render;
    }
    std::vector<std::string> options = tracer.arguments;
    for (const std::string& option : {"+I" + field.name + "-pov37.pov", "+O" + field.name + ".png", "+W" + std::to_string(size.width),
                                      "+H" + std::to_string(size.height), std::string("-D")})
        options.push_back(option);
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    // Read to the end of both streams once POV-Ray has exited: its messages whole.
    const auto traced = testing::runWithErrorsApart(tracer.program.string(), options, dir.path());
    render.warnings = warningsIn(traced.out + traced.err);
    if (!traced.exited || traced.status != 0 || !dir.exists(field.name + ".png")) {
        render.failure = "povray: " + describe(traced);
        return render;
    }
    try {
        render.picture = testing::readPng(dir.read(field.name + ".png"));
    } catch (const testing::PictureError& error) {
        render.failure = std::string("the rendered picture: ") + error.what();
    }
    return render;
}

Render renderView(const Command& convert, const Command& tracer, const std::string& view, int version,
                  const std::vector<std::string>& extraOptions) {
    return renderInfo(convert, tracer, testing::readSourceFile(referenceFolder + view + "/info.txt"), version, exampleField(),
                      {width, height}, extraOptions);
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

// The view with another height field named in its line 1.
std::string withField(std::string info, const std::string& name) {
    const std::size_t open = info.find('(');
    info.replace(open + 1, info.find(')') - open - 1, name + ".pot");
    return info;
}

// A GIF of one byte per pixel (the palette a grey ramp), in 9-bit codes with a clear code
// often enough that the code size never grows.
std::string gifOf(int w, int h, const std::vector<unsigned char>& bytes) {
    std::string out = "GIF87a";
    const auto word = [&out](int value) {
        out.push_back(static_cast<char>(value & 0xff));
        out.push_back(static_cast<char>(value >> 8));
    };
    word(w);
    word(h);
    out += std::string{'\xf7', '\0', '\0'};
    for (int i = 0; i < 256; ++i) out += std::string(3, static_cast<char>(i));
    out += ',';
    word(0);
    word(0);
    word(w);
    word(h);
    out.push_back('\0');
    out.push_back('\x08');
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto code = [&](int value) {
        bits |= static_cast<std::uint32_t>(value) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<char>(bits & 0xff));
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 200 == 0) code(256);
        code(bytes[i]);
    }
    code(257);
    if (count > 0) data.push_back(static_cast<char>(bits & 0xff));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        out.push_back(static_cast<char>(block.size()));
        out += block;
    }
    out += std::string{'\0', ';'};
    return out;
}

// A field of w x h points, every one at half height, and its image one colour.
Field flatField(int w, int h) {
    std::vector<unsigned char> pot(static_cast<std::size_t>(2 * w * h), 0);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) pot[static_cast<std::size_t>(row * 2 * w + x)] = 0x80;  // high bytes, left half
    return {"small", gifOf(2 * w, h, pot), gifOf(w, h, std::vector<unsigned char>(static_cast<std::size_t>(w * h), 200))};
}

bool allBlack(const Picture& picture) {
    return !picture.pixels.empty() && std::all_of(picture.pixels.begin(), picture.pixels.end(), [](char c) { return c == 0; });
}

// The share of pixels (x, y) of `mirrored` that agree with (W - x, y) of `picture`, over
// x = 1 ... W - 1: 2.0 traced column x of a picture through its left edge, so its mirror
// image turns about column W/2's edge, and column 0 has no counterpart.
double mirrorAgreement(const Picture& mirrored, const Picture& picture) {
    if (mirrored.width != picture.width || mirrored.height != picture.height || mirrored.pixels.empty()) return 0;
    Picture left = mirrored;
    Picture right = picture;
    const int w = picture.width - 1;
    left.width = right.width = w;
    left.pixels.clear();
    right.pixels.clear();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 1; x <= w; ++x) {
            left.pixels += mirrored.pixels.substr(static_cast<std::size_t>((y * picture.width + x) * 3), 3);
            right.pixels += picture.pixels.substr(static_cast<std::size_t>((y * picture.width + picture.width - x) * 3), 3);
        }
    return agreement(left, right);
}

// Runs the jobs side by side, four at once: a render spends most of its time waiting for
// POV-Ray's front end rather than computing, and each render runs threads of its own.
void runAll(std::size_t count, const std::function<void(std::size_t)>& job) {
    const std::size_t workers = std::min<std::size_t>(count, 4);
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

// A negative eye distance gives a negative direction depth, and look_at turned the right
// vector round for it: POV-Ray 2.0 drew the view's mirror image, left and right exchanged.
TEST_F(Pov20Reference, ANegativeEyeDistanceDrawsTheMirrorImage) {
    const std::vector<std::string> views{"01", "12", "25", "40"};
    std::vector<std::array<Render, 2>> renders(views.size());
    runAll(views.size() * 2, [&](std::size_t job) {
        std::string info = testing::readSourceFile(referenceFolder + views[job / 2] + "/info.txt");
        if (job % 2 == 1) info = withEyeDistanceNegated(info);
        renders[job / 2][job % 2] = renderInfo(*convert_, *tracer_, info, 2, exampleField(), {width, height}, {"+WT1"});
    });
    for (std::size_t v = 0; v < views.size(); ++v) {
        SCOPED_TRACE("view " + views[v]);
        ASSERT_EQ(renders[v][0].failure, "");
        ASSERT_EQ(renders[v][1].failure, "");
        EXPECT_GE(mirrorAgreement(renders[v][1].picture, renders[v][0].picture), viewBar);
    }
}

// A field under 4 points wide or high has no cell inside the outer ring that 2.0 left out:
// 2.0 drew none of it, and POV-Ray has nothing to warn of. A field of 4 x 4 points, the
// smallest with a cell left, shows that the view sees where the field lies.
TEST_F(Pov20Reference, AFieldWithNoCellInsideItsRingDrawsNothing) {
    const std::vector<Size> fields{{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 6}, {6, 2}, {3, 3}, {3, 6}, {6, 3}, {4, 4}};
    // A wide lens: the whole field in sight, whatever its size.
    const std::string info = withField(testing::readSourceFile(referenceFolder + "28/info.txt"), "small");
    std::vector<Render> renders(fields.size());
    runAll(fields.size(), [&](std::size_t i) {
        renders[i] = renderInfo(*convert_, *tracer_, info, 2, flatField(fields[i].width, fields[i].height), {width, height}, {});
    });
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(std::to_string(fields[i].width) + " x " + std::to_string(fields[i].height) + " points");
        ASSERT_EQ(renders[i].failure, "");
        for (const std::string& warning : unexpectedWarnings(renders[i].warnings)) ADD_FAILURE() << warning;
        EXPECT_EQ(allBlack(renders[i].picture), fields[i].width < 4 || fields[i].height < 4);
    }
}

// The views of the other fields, each at the picture sizes 2.0 drew it at
// (fields/index.tsv), rendered with the README's command line.
class Pov20Fields : public Pov20Reference {
protected:
    struct Case {
        std::string view;
        std::string field;
        Size size;
    };

    static std::vector<Case> cases() {
        std::istringstream index(testing::readSourceFile(fieldsFolder + "index.tsv"));
        std::vector<Case> all;
        std::string line;
        std::getline(index, line);  // the heading
        while (std::getline(index, line)) {
            std::istringstream row(line);
            Case c;
            std::string size;
            if (!(row >> c.view >> c.field >> size)) continue;
            c.size = {std::stoi(size), std::stoi(size.substr(size.find('x') + 1))};
            all.push_back(c);
        }
        return all;
    }

    static std::string sizeName(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

    static Picture reference(const Case& c) {
        return testing::readPng(testing::readSourceFile(fieldsFolder + "views/" + c.view + "/pov20-" + sizeName(c.size) + ".png"));
    }

    // [case][0] is version 1, [case][1] version 2.
    std::vector<std::array<Render, 2>> renderAll(const std::vector<Case>& all) const {
        std::vector<std::array<Render, 2>> renders(all.size());
        runAll(all.size() * 2, [&](std::size_t job) {
            const Case& c = all[job / 2];
            renders[job / 2][job % 2] =
                renderInfo(*convert_, *tracer_, testing::readSourceFile(fieldsFolder + "views/" + c.view + "/info.txt"),
                           static_cast<int>(job % 2) + 1, referenceField(c.field), c.size, {});
        });
        return renders;
    }
};

// Every view at every size agrees with 2.0's picture closely, the negative eye distance
// among them, with no warning but the one the skewed camera brings.
TEST_F(Pov20Fields, PicturesAgreeWithPov20AtEverySize) {
    const auto all = cases();
    ASSERT_EQ(all.size(), 37u) << "the field views are incomplete";
    const auto renders = renderAll(all);
    double sum[2] = {0, 0};
    std::ostringstream table;
    table << std::fixed << std::setprecision(3) << "view          size     version 1  version 2\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Picture expected = reference(all[i]);
        ASSERT_EQ(expected.width, all[i].size.width);
        ASSERT_EQ(expected.height, all[i].size.height);
        table << std::left << std::setw(14) << all[i].view << std::setw(9) << sizeName(all[i].size) << std::right;
        for (int version = 1; version <= 2; ++version) {
            const Render& render = renders[i][static_cast<std::size_t>(version - 1)];
            SCOPED_TRACE(all[i].view + " at " + sizeName(all[i].size) + ", version " + std::to_string(version));
            EXPECT_EQ(render.failure, "");
            for (const std::string& warning : unexpectedWarnings(render.warnings)) ADD_FAILURE() << warning;
            const double share = agreement(render.picture, expected);
            EXPECT_GE(share, viewBar);
            sum[version - 1] += share;
            table << "  " << std::setw(8) << share * 100 << "%";
        }
        table << "\n";
    }
    for (int version = 1; version <= 2; ++version) {
        const double mean = sum[version - 1] / static_cast<double>(all.size());
        RecordProperty("mean_field_agreement_version_" + std::to_string(version), std::to_string(mean));
        table << "mean, version " << version << ": " << mean * 100 << "%\n";
        EXPECT_GE(mean, meanBar) << "version " << version;
    }
    std::cout << table.str();
}

// Where the eye and the target share x = 0.5 on a field of even width, the picture's middle
// column runs along the field's middle grid line: 2.0 traced it through the cell above that
// line. Drawn through the other cell it would be a full-height line of wrong pixels, too few
// to fail the whole picture's share.
TEST_F(Pov20Fields, TheColumnOnAGridLineIsTheOne2Drew) {
    std::vector<Case> onTheLine;
    for (const Case& c : cases())
        if (c.field == "crags" && (c.view == "crags-04" || c.view == "crags-07")) onTheLine.push_back(c);
    ASSERT_EQ(onTheLine.size(), 6u);
    const auto renders = renderAll(onTheLine);
    for (std::size_t i = 0; i < onTheLine.size(); ++i) {
        const Picture expected = reference(onTheLine[i]);
        const int w = onTheLine[i].size.width;
        for (int version = 1; version <= 2; ++version) {
            const Picture& picture = renders[i][static_cast<std::size_t>(version - 1)].picture;
            SCOPED_TRACE(onTheLine[i].view + " at " + sizeName(onTheLine[i].size) + ", version " + std::to_string(version));
            ASSERT_EQ(picture.width, w);
            Picture column{1, picture.height, {}};
            Picture expectedColumn{1, picture.height, {}};
            for (int y = 0; y < picture.height; ++y) {
                const auto at = static_cast<std::size_t>((y * w + w / 2) * 3);
                column.pixels += picture.pixels.substr(at, 3);
                expectedColumn.pixels += expected.pixels.substr(at, 3);
            }
            EXPECT_GE(agreement(column, expectedColumn), 0.97);
        }
    }
}

}  // namespace
}  // namespace tamrix
