/*
 * Reads scenes from the line stream by holding each line that has tokens against a fixed list of
 * patterns, in order. The first lines are common to both scene languages; the camera's location
 * line then picks the list for the rest. Values found at the placeholders go into the scene under
 * the pattern's slot, and the first line that does not fit ends the reading with an exception. The
 * comment state and the line count carry over from one scene to the next.
 */
#include "pov37/scene_reader.h"

#include <algorithm>
#include <span>
#include <sstream>
#include <vector>

#include "pov37/scene_tokens.h"

namespace tamrix::pov37 {

// What a line holds, outside comments, written as tokens parted by blanks: N stands for a
// number, NAME for a name in double quotes, anything else for itself.
enum class Slot {
    none,
    location,
    direction,
    sky,
    lookAt,
    potName,
    fieldScale,
    gifName,
    imageScale,
    whiteLight,
    grayLight,
};

// The number of N and NAME in tokens must agree with what store() takes for the slot, since
// store() does not check it.
struct LinePattern {
    const char* tokens;
    Slot slot = Slot::none;
};

namespace {

// The lines both languages share before the camera's vectors.
constexpr LinePattern includes[] = {
    {"# include \"colors.inc\""},
    {"# include \"textures.inc\""},
    {"camera {"},
};

// The location must stay first, because next() uses that entry to tell the languages apart. The
// order of the others is the order the lines must have in the file.
constexpr LinePattern version1[] = {
    {"location < N N N >", Slot::location},
    {"direction < 0.0 0.0 N >", Slot::direction},
    {"up < 0 1 0 >"},
    {"sky < N N N >", Slot::sky},
    {"right < 1.3333333 0.0 0.0 >"},
    {"look_at < N N N >", Slot::lookAt},
    {"}"},
    {"object {"},
    {"height_field { pot NAME", Slot::potName},
    {"scale < 640.0 N 480.0 >", Slot::fieldScale},
    {"water_level 0.0"},
    {"}"},
    {"texture {"},
    {"image_map { < 1.0 0.0 -1.0 > gif NAME }", Slot::gifName},
    {"scale < 640.0 N 480.0 >", Slot::imageScale},
    {"ambient 0.4"},
    {"diffuse 0.8"},
    {"phong 0.15"},
    {"phong_size 100.0"},
    {"reflection 0.3"},
    {"specular 1.0"},
    {"roughness 0.005"},
    {"}"},
    {"translate < 0.0 0.0 0.0 >"},
    {"scale < 1.0 1.0 1.0 >"},
    {"}"},
    {"object { light_source { < 0.0 N N > color White } }", Slot::whiteLight},
    {"object { light_source { < N N N > color Gray30 } }", Slot::grayLight},
};

// A comma is a token of its own, so it needs blanks around it here whatever the spacing in the
// scene.
constexpr LinePattern version2[] = {
    {"location < N , N , N >", Slot::location},
    {"direction < 0.0 , 0.0 , N >", Slot::direction},
    {"up < 0 , 1 , 0 >"},
    {"sky < N , N , N >", Slot::sky},
    {"right < 1.3333333 , 0.0 , 0.0 >"},
    {"look_at < N , N , N >", Slot::lookAt},
    {"}"},
    {"object {"},
    {"height_field { pot NAME", Slot::potName},
    {"scale < 640.0 , N , 480.0 >", Slot::fieldScale},
    {"water_level 0.0"},
    {"}"},
    {"texture {"},
    {"pigment { image_map { gif NAME } }", Slot::gifName},
    {"rotate < 90.0 , 0.0 , 0.0 >"},
    {"scale < 640.0 , N , 480.0 >", Slot::imageScale},
    {"finish {"},
    {"ambient 0.4"},
    {"diffuse 0.8"},
    {"phong 0.15"},
    {"phong_size 100.0"},
    {"reflection 0.3"},
    {"specular 1.0"},
    {"roughness 0.005"},
    {"}"},
    {"}"},
    {"translate < 0.0 , 0.0 , 0.0 >"},
    {"scale < 1.0 , 1.0 , 1.0 >"},
    {"}"},
    {"object { light_source { < 0.0 , N , N > color White } }", Slot::whiteLight},
    {"object { light_source { < N , N , N > color Gray30 } }", Slot::grayLight},
};

// Splits at blanks alone, so a quoted name written out in a pattern must not hold one.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// A line as messages show it: without its leading blanks, cut after 60 characters.
std::string shown(const std::string& line) {
    const std::size_t from = line.find_first_not_of(" \t");
    std::string text = from == std::string::npos ? std::string() : line.substr(from);
    // 57 characters and three dots make the 60.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return "\"" + text + "\"";
}

std::string expected(const LinePattern& pattern) { return "expected '" + std::string(pattern.tokens) + "'"; }

// Matches the tokens of one line to a pattern; on a mismatch says what was wrong.
bool matches(const std::vector<Token>& tokens, const LinePattern& pattern, std::vector<std::string>& values,
             std::string& problem) {
    const std::vector<std::string> wanted = words(pattern.tokens);
    // Cleared on each call, so one vector can serve several tries. After a mismatch it may hold
    // the values found before the fault.
    values.clear();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // The line has run out of tokens while the pattern still wants some.
        if (i == tokens.size()) {
            problem = "\"" + wanted[i] + "\" is missing at its end";
            return false;
        }
        const Token& token = tokens[i];
        if (wanted[i] == "N") {
            // The three tests go from kind to form to size, so the message names the first thing
            // wrong with the token.
            if (token.kind != TokenKind::number) {
                problem = "\"" + token.text + "\" is not a number";
                return false;
            }
            if (!isRayTracerNumber(token.text)) {
                problem = "\"" + token.text + "\" is not a number the ray tracer reads";
                return false;
            }
            if (isTooLarge(token.text)) {
                problem = "\"" + token.text + "\" is too large for the ray tracer";
                return false;
            }
            values.push_back(token.text);
        } else if (wanted[i] == "NAME") {
            if (token.kind != TokenKind::quoted) {
                problem = "\"" + token.text + "\" is not a name in double quotes";
                return false;
            }
            values.push_back(token.text);
        } else {
            // A quoted token's text comes without its quotes, while the pattern has them. Putting
            // them back keeps the bare word colors.inc from passing for "colors.inc". Fixed
            // numbers are compared as text too: 0.40 does not match 0.4.
            const std::string text = token.kind == TokenKind::quoted ? "\"" + token.text + "\"" : token.text;
            if (text != wanted[i]) {
                problem = "\"" + text + "\" stands where \"" + wanted[i] + "\" belongs";
                return false;
            }
        }
    }
    // Without this, a line that only begins like the pattern would pass and its remainder would be
    // lost.
    if (tokens.size() > wanted.size()) {
        problem = "\"" + tokens[wanted.size()].text + "\" follows its end";
        return false;
    }
    return true;
}

// Call it only with values from a successful matches() on the pattern that owns the slot; the
// indexes rely on that. The lines serve only to give a refused file name its position.
void store(OldScene& scene, Slot slot, const std::vector<std::string>& values, const LineSource& lines) {
    switch (slot) {
        case Slot::none: break;
        case Slot::location: scene.location = {values[0], values[1], values[2]}; break;
        case Slot::direction: scene.directionDepth = values[0]; break;
        case Slot::sky: scene.sky = {values[0], values[1], values[2]}; break;
        case Slot::lookAt: scene.lookAt = {values[0], values[1], values[2]}; break;
        case Slot::potName:
            scene.potName = plainFileName(values[0], lines.where());
            break;
        case Slot::fieldScale: scene.fieldHeightScale = values[0]; break;
        case Slot::gifName:
            scene.gifName = plainFileName(values[0], lines.where());
            break;
        case Slot::imageScale: scene.imageHeightScale = values[0]; break;
        case Slot::whiteLight: scene.whiteLight = {values[0], values[1]}; break;
        case Slot::grayLight: scene.grayLight = {values[0], values[1], values[2]}; break;
    }
}

}  // namespace

// Strips the one known folder, in any case of its letters, and refuses every other path, because
// convertScene() joins the name to a folder as text. "C:\FRACTINT\Mandel.pot" gives "Mandel.pot";
// "C:\FRACTINT\sub\a.pot" is refused for the backslash that is left.
std::string plainFileName(std::string_view given, const std::string& where) {
    constexpr std::string_view folder = "c:\\fractint\\";
    std::string name(given);
    // The length test also guards the indexing in the loop.
    bool inFolder = name.size() >= folder.size();
    for (std::size_t i = 0; inFolder && i < folder.size(); ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        inFolder = c == folder[i];
    }
    if (inFolder) name.erase(0, folder.size());
    // Looked for after the folder is gone, or its own backslashes would be refused. The first hit
    // is the one reported: "../a.pot" is refused for "/". Two dots in a row are refused anywhere,
    // as in "a..b".
    const char* refused = name.find('/') != std::string::npos    ? "/"
                          : name.find('\\') != std::string::npos ? "\\"
                          : name.find("..") != std::string::npos ? ".."
                                                                 : nullptr;
    if (refused != nullptr) {
        throw BadInput(where + "the file name \"" + std::string(given) + "\" holds \"" + refused +
                       "\"; expected a plain file name, in the folder c:\\fractint\\ or in none");
    }
    return name;
}

// Skips lines that hold nothing but blanks and comments. The raw text stays in line_ for the
// messages of take() and next(); wanted may be null and only adds to the message.
bool SceneReader::nextTokens(std::vector<Token>& tokens, const LinePattern* wanted) {
    bool unclosed = false;
    while (lines_.next(line_)) {
        // Each line must pass through here in order, since a comment can begin on one line and end
        // on a later one.
        tokens = comments_.tokens(line_, lines_.lineNumber(), unclosed);
        if (unclosed) {
            throw BadInput(lines_.where() + "a name in double quotes that the line does not close" +
                           (wanted != nullptr ? "; " + expected(*wanted) : std::string()));
        }
        if (!tokens.empty()) return true;
    }
    return false;
}

// Builds the exception and leaves the throw to the caller. The where text has to end in "inside",
// as the scene's first line follows it.
BadInput SceneReader::cutShort(const OldScene& scene, const LinePattern& wanted, const char* where) const {
    return BadInput(lines_.where() + where + " the scene begun on line " + std::to_string(scene.firstLine) +
                    ", a scene cut short; " + expected(wanted));
}

// For a line that must come: inside a scene the end of the file is a failure, unlike before its
// first line.
void SceneReader::need(std::vector<Token>& tokens, const OldScene& scene, const LinePattern& wanted) {
    if (!nextTokens(tokens, &wanted)) throw cutShort(scene, wanted, "the file ends inside");
}

void SceneReader::take(const std::vector<Token>& tokens, OldScene& scene, const LinePattern& wanted) {
    std::vector<std::string> values;
    std::string problem;
    if (!matches(tokens, wanted, values, problem)) {
        // A last line without its line end that does not fit is reported as a cut file, not as a
        // wrong line. One that fits is accepted.
        if (lines_.cutInLine()) throw cutShort(scene, wanted, "the file ends in the middle of this line, inside");
        throw BadInput(lines_.where() + expected(wanted) + "; the line reads " + shown(line_) + ": " + problem);
    }
    store(scene, wanted.slot, values, lines_);
}

bool SceneReader::next(OldScene& scene) {
    // Nothing of an earlier scene may remain, as callers pass the same object again.
    scene = OldScene{};
    std::vector<Token> tokens;
    if (!nextTokens(tokens, &includes[0])) {
        if (lines_.empty()) {
            throw BadInput(lines_.shownName() + ":1: the file is empty; expected a scene that tamrix wrote");
        }
        // Stands before the scene count, so an open comment is refused even after complete scenes:
        // the rest of the file may have been swallowed by it.
        if (comments_.insideComment()) {
            throw BadInput(lines_.where() + "the file ends inside the comment begun on line " +
                           std::to_string(comments_.commentStart()) + ", a scene cut short; expected '*/' and a scene");
        }
        // Only with at least one scene read is the end of the file a normal end.
        if (scenesRead_ == 0) {
            throw BadInput(lines_.where() + "the file ends without a scene; expected a scene that tamrix wrote, beginning '" +
                           includes[0].tokens + "'");
        }
        return false;
    }
    // Set before the first match, since cutShort() puts it in its message.
    scene.firstLine = lines_.lineNumber();
    {
        std::vector<std::string> values;
        std::string problem;
        // Not left to take(), because a misfit here means a foreign file or stray text after a
        // scene, and the message says so.
        if (!matches(tokens, includes[0], values, problem)) {
            if (lines_.cutInLine()) throw cutShort(scene, includes[0], "the file ends in the middle of this line, inside");
            throw BadInput(lines_.where() + "not a scene that tamrix wrote: " + expected(includes[0]) +
                           "; the line reads " + shown(line_));
        }
    }
    for (const LinePattern& pattern : std::span(includes).subspan(1)) {
        need(tokens, scene, pattern);
        take(tokens, scene, pattern);
    }

    // The camera's location tells the language: commas in version 2, blanks in version 1.
    need(tokens, scene, version2[0]);
    // The same tokens are tried against both patterns, each with its own problem text, so that the
    // fitting one can be reported if both fail.
    std::vector<std::string> values;
    std::string problem2;
    std::string problem1;
    std::span<const LinePattern> rest;
    if (matches(tokens, version2[0], values, problem2)) {
        scene.version = 2;
        rest = version2;
    } else if (matches(tokens, version1[0], values, problem1)) {
        scene.version = 1;
        rest = version1;
    } else {
        // Told by the language the line looks like: a comma makes it version 2.
        const bool commas = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.text == ","; });
        const std::string& problem = commas ? problem2 : problem1;
        if (lines_.cutInLine()) throw cutShort(scene, version2[0], "the file ends in the middle of this line, inside");
        throw BadInput(lines_.where() + expected(version2[0]) + " or '" + version1[0].tokens + "'; the line reads " +
                       shown(line_) + ": " + problem);
    }
    // The line has been matched already, with values left by the try that succeeded; the loop
    // therefore starts at the second pattern.
    store(scene, rest.front().slot, values, lines_);
    for (const LinePattern& pattern : rest.subspan(1)) {
        need(tokens, scene, pattern);
        take(tokens, scene, pattern);
    }
    // Counted only once complete, so that scenesRead() is the number of the scene just returned, 1
    // for the first. convertFile() picks and numbers scenes by it.
    ++scenesRead_;
    return true;
}

}  // namespace tamrix::pov37
