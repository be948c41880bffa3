/*
 * Recognises scenes by comparing a file's tokens, line by line, with the templates they were
 * written from. The templates are tokenized once, by the same tokenizer as the scene, so spacing
 * and comments drop out on both sides. SceneReader::next then walks all templates in step: it
 * pulls a line that holds tokens, matches it, stores the slot texts, and drops the templates that
 * no longer fit once their lines differ. Comment state, the current line and the last header's
 * line carry over between calls, so the scenes of a file have to be read in order through one
 * reader. Any mismatch ends in a BadInput that quotes the line and what was expected.
 */
#include "pov37/scene_reader.h"

#include <cstddef>
#include <span>
#include <vector>

#include "files/text.h"
#include "pov37/scene_tokens.h"
#include "scene/scene_v1.h"
#include "scene/scene_v2.h"

namespace tamrix::pov37 {

// A token of a template line: literal, or a slot that takes a token of the slot's kind.
struct PatternToken {
    // For a slot this is quoted or number, the kind the scene's token must have.
    TokenKind kind;
    std::string text;  // for a literal
    bool isSlot = false;
    // Means something only when isSlot is set; a literal keeps this default, and sameTokens
    // ignores it there.
    Slot slot = Slot::sceneFileName;
};

// One template line that holds tokens outside comments, as the reader matches it.
struct LinePattern {
    std::vector<PatternToken> tokens;
    std::string shown;  // the line's text, blanks at its ends taken off, slots as N and "NAME"
};

// Stands outside the unnamed namespace because the header declares it for SceneReader's members.
// The index into lines is the common step by which next walks all templates at once.
struct ScenePattern {
    int version;
    std::vector<LinePattern> lines;
};

namespace {

// Gives a view into the caller's text, which must outlive it. Text of blanks alone gives an empty
// view.
std::string_view trimmed(std::string_view text) {
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// A template tokenized as a scene is: each slot stands in the line as a mark (a control
// byte a scene cannot hold) that the tokens give back, number slots with a number's blanks
// around it and name slots in double quotes. Comments and blank lines drop out.
ScenePattern patternOf(std::span<const TemplateLine> lines, int version) {
    ScenePattern pattern{version, {}};
    // Lives across the whole template, so a comment opened on one line still hides the lines after
    // it.
    CommentState comments;
    long number = 0;
    for (const TemplateLine& line : lines) {
        std::string text;
        std::string shown;
        std::vector<Slot> slots;
        for (const Piece& piece : line) {
            if (!piece.isSlot) {
                text += piece.text;
                shown += piece.text;
                continue;
            }
            slots.push_back(piece.slot);
            // Marks count from 1 on each line: three number slots become the bytes 1, 2 and 3, and
            // byte 2 later leads back to slots[1]. They have to stay below the space character,
            // the bound by which they are recognised again.
            const char mark = static_cast<char>(slots.size());
            text += isNameSlot(piece.slot) ? std::string{'"', mark, '"'} : std::string{' ', mark, ' '};
            shown += isNameSlot(piece.slot) ? "\"NAME\"" : " N ";
        }
        bool unclosed = false;
        const std::vector<Token> tokens = comments.tokens(text, ++number, unclosed);
        // Slots inside comments vanish here with their line, so an index into pattern.lines is not
        // a line number of the template.
        if (tokens.empty()) continue;
        LinePattern& out = pattern.lines.emplace_back(LinePattern{{}, std::string(trimmed(shown))});
        for (const Token& token : tokens) {
            // Where char is signed, bytes above 127 are negative; the test for more than zero
            // keeps them literal instead of letting them index slots.
            const bool mark = token.text.size() == 1 && token.text[0] > 0 && token.text[0] < ' ';
            if (mark) {
                const Slot slot = slots[static_cast<std::size_t>(token.text[0] - 1)];
                // The kind comes from the slot, since the token of a bare mark says nothing about
                // whether a number belongs there.
                out.tokens.push_back({isNameSlot(slot) ? TokenKind::quoted : TokenKind::number, "", true, slot});
            } else {
                out.tokens.push_back({token.kind, token.text});
            }
        }
    }
    return pattern;
}

// The templates in the order messages name them: the newer language first.
const std::vector<ScenePattern>& scenePatterns() {
    // Built on the first call and kept to the end of the run, so pointers and references to these
    // patterns stay valid. The first entry also supplies the line that messages expect at the
    // start of a scene.
    static const std::vector<ScenePattern> patterns = {patternOf(sceneV2Lines, 2), patternOf(sceneV1Lines, 1)};
    return patterns;
}

// Slots are compared by which value they take, not just by kind: two lines that look alike but
// fill different fields count as different, and next then tries each of them.
bool sameTokens(const LinePattern& a, const LinePattern& b) {
    if (a.tokens.size() != b.tokens.size()) return false;
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        const PatternToken& x = a.tokens[i];
        const PatternToken& y = b.tokens[i];
        if (x.kind != y.kind || x.text != y.text || x.isSlot != y.isSlot || (x.isSlot && x.slot != y.slot)) return false;
    }
    return true;
}

std::string inQuotes(std::string_view text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

// A text as messages show it: cut after 60 characters.
std::string cut(std::string_view text) {
    // The three dots count towards the limit: 60 characters stay whole, while 61 become the first
    // 57 and "...".
    if (text.size() > 60) return std::string(text.substr(0, 57)) + "...";
    return std::string(text);
}

// A line as messages show it: without its blanks at the start, cut after 60 characters.
std::string shown(const std::string& line) {
    // A line of blanks alone gives npos, and substr would throw on that, hence the empty view.
    const std::size_t from = line.find_first_not_of(" \t");
    return inQuotes(cut(from == std::string::npos ? std::string_view() : std::string_view(line).substr(from)));
}

std::string expected(const LinePattern& pattern) { return "expected '" + pattern.shown + "'"; }

std::string shownPattern(const PatternToken& token) {
    if (token.isSlot) return token.kind == TokenKind::quoted ? "NAME" : "N";
    return token.kind == TokenKind::quoted ? inQuotes(token.text) : token.text;
}

// The cut comes before the outer quotes are added, so those always close. A name token keeps its
// own quotes inside them, which tells it from a bare word.
std::string shownToken(const Token& token) {
    return inQuotes(cut(token.kind == TokenKind::quoted ? inQuotes(token.text) : token.text));
}

// The values are complete only when matched is true; after a mismatch they hold just the slots
// passed before it.
struct Match {
    bool matched = false;
    double reach = 0;  // how far the line fitted: tokens matched, a half more for one of the right kind
    std::string problem;
    std::vector<std::pair<Slot, std::string>> values;
};

// Matches the tokens of one line to a pattern; on a mismatch says what was wrong.
Match matchLine(const std::vector<Token>& tokens, const LinePattern& pattern) {
    Match match;
    // The reach equals the index of the token in hand. A wrong word at the third token leaves 2,
    // while a number there that is too large leaves 2.5, so the template that wanted a number wins
    // the message over one that wanted something else.
    const auto fail = [&](std::string problem, bool rightKind) {
        match.problem = std::move(problem);
        if (rightKind) match.reach += 0.5;
        return match;
    };
    for (std::size_t i = 0; i < pattern.tokens.size(); ++i, match.reach += 1) {
        const PatternToken& wanted = pattern.tokens[i];
        if (i == tokens.size()) return fail(inQuotes(shownPattern(wanted)) + " is missing at its end", false);
        const Token& token = tokens[i];
        if (!wanted.isSlot) {
            if (token.kind != wanted.kind || token.text != wanted.text) {
                return fail(shownToken(token) + " stands where " + inQuotes(shownPattern(wanted)) + " belongs", false);
            }
        } else if (wanted.kind == TokenKind::quoted) {
            if (token.kind != TokenKind::quoted) return fail(shownToken(token) + " is not a name in double quotes", false);
            match.values.emplace_back(wanted.slot, token.text);
        } else {
            if (token.kind != TokenKind::number) return fail(shownToken(token) + " is not a number", false);
            // From here the token is a number, and the tests go from its form to its length to its
            // size. The first that fails supplies the message.
            if (!isRayTracerNumber(token.text)) return fail(shownToken(token) + " is not a number the ray tracer reads", true);
            if (isTooLong(token.text)) {
                return fail(shownToken(token) + " is longer than the ray tracer reads (" + std::to_string(longestNumber) +
                                " characters after its sign)",
                            true);
            }
            if (isTooLarge(token.text)) return fail(shownToken(token) + " is too large for the ray tracer", true);
            match.values.emplace_back(wanted.slot, token.text);
        }
    }
    // Checked after the loop, so extra tokens are reported only when the whole pattern fitted.
    if (tokens.size() > pattern.tokens.size()) return fail(shownToken(tokens[pattern.tokens.size()]) + " follows its end", false);
    match.matched = true;
    return match;
}

// Called only for a line that matched in full. It can still throw BadInput, from plainFileName,
// and the message then carries the current line. The switch has no default, so a compiler that
// checks enum switches can point out a slot added later.
void store(OldScene& scene, const Match& match, const LineSource& lines) {
    for (const auto& [slot, text] : match.values) {
        switch (slot) {
            // OldScene has no field for this slot, so its text is dropped.
            case Slot::sceneFileName: break;
            case Slot::locationX: scene.location[0] = text; break;
            case Slot::locationY: scene.location[1] = text; break;
            case Slot::locationZ: scene.location[2] = text; break;
            case Slot::depth: scene.directionDepth = text; break;
            case Slot::skyX: scene.sky[0] = text; break;
            case Slot::skyY: scene.sky[1] = text; break;
            case Slot::skyZ: scene.sky[2] = text; break;
            case Slot::lookAtX: scene.lookAt[0] = text; break;
            case Slot::lookAtY: scene.lookAt[1] = text; break;
            case Slot::lookAtZ: scene.lookAt[2] = text; break;
            case Slot::fieldHeight: scene.fieldHeightScale = text; break;
            case Slot::potFile: scene.potName = plainFileName(text, lines.where()); break;
            case Slot::gifFile: scene.gifName = plainFileName(text, lines.where()); break;
            case Slot::imageHeight: scene.imageHeightScale = text; break;
            case Slot::whiteLightY: scene.whiteLight[0] = text; break;
            case Slot::whiteLightZ: scene.whiteLight[1] = text; break;
            case Slot::grayLightX: scene.grayLight[0] = text; break;
            case Slot::grayLightY: scene.grayLight[1] = text; break;
            case Slot::grayLightZ: scene.grayLight[2] = text; break;
        }
    }
}

// The first line of a scene's header as tamrix writes it, "/*".
std::string_view headerStart() { return trimmed(sceneV2Lines[0].begin()->text); }

}  // namespace

std::string plainFileName(std::string_view given, const std::string& where) {
    std::string name(given);
    // The folder has to come off before the search below, because its own backslashes would be
    // refused. It comes off once only, so a folder repeated in the name is still refused. For a
    // name shorter than the folder, substr gives what there is.
    if (equalIgnoringAsciiCase(std::string_view(name).substr(0, imageFolder.size()), imageFolder)) name.erase(0, imageFolder.size());
    // The first hit in this order is the one named: "../mandel.pot" is refused for its "/", not
    // for "..". Two dots are refused anywhere in the name, as in "a..pot".
    const char* refused = name.find('/') != std::string::npos    ? "/"
                          : name.find('\\') != std::string::npos ? "\\"
                          : name.find("..") != std::string::npos ? ".."
                                                                 : nullptr;
    if (refused != nullptr) {
        throw BadInput(where + "the file name \"" + std::string(given) + "\" holds \"" + refused +
                       "\"; expected a plain file name, in the folder " + std::string(imageFolder) + " or in none");
    }
    return name;
}

bool SceneReader::nextTokens(std::vector<Token>& tokens, const LinePattern* wanted) {
    bool unclosed = false;
    while (lines_.next(line_)) {
        if (!comments_.insideComment() && trimmed(line_) == headerStart()) headerLine_ = lines_.lineNumber();
        tokens = comments_.tokens(line_, lines_.lineNumber(), unclosed);
        if (unclosed) {
            throw BadInput(lines_.where() + "a name in double quotes that the line does not close" +
                           (wanted != nullptr ? "; " + expected(*wanted) : std::string()));
        }
        if (!tokens.empty()) {
            // Tokens after a header show that the file went on, so the header no longer counts as
            // a sign of a cut.
            headerLine_ = 0;
            return true;
        }
    }
    return false;
}

BadInput SceneReader::cutShort(const OldScene& scene, const LinePattern& wanted, const char* where) const {
    return BadInput(lines_.where() + where + " the scene begun on line " + std::to_string(scene.firstLine) +
                    ", a scene cut short; " + expected(wanted));
}

void SceneReader::need(std::vector<Token>& tokens, const OldScene& scene, const LinePattern& wanted) {
    if (!nextTokens(tokens, &wanted)) throw cutShort(scene, wanted, "the file ends inside");
}

// The order of the tests picks the most exact message. A file cut inside its first header holds no
// scene either, so the open comment is tested before the count of scenes.
bool SceneReader::endsAfterLastScene() const {
    const LinePattern& first = scenePatterns().front().lines.front();
    if (lines_.empty()) {
        throw BadInput(lines_.shownName() + ":1: the file is empty; expected a scene that tamrix wrote");
    }
    if (comments_.insideComment()) {
        throw BadInput(lines_.where() + "the file ends inside the comment begun on line " +
                       std::to_string(comments_.commentStart()) + ", a scene cut short; expected '*/' and a scene");
    }
    if (scenesRead_ == 0) {
        throw BadInput(lines_.where() + "the file ends without a scene; expected a scene that tamrix wrote, beginning '" +
                       first.shown + "'");
    }
    // A scene's header and nothing after it: the file was cut before the scene's lines.
    if (headerLine_ != 0) {
        throw BadInput(lines_.where() + "the file ends after the comment begun on line " + std::to_string(headerLine_) +
                       ", the header of a scene cut short; " + expected(first));
    }
    return true;
}

BadInput SceneReader::refused(const OldScene& scene, std::span<const ScenePattern* const> open, std::size_t at,
                              const std::string& problem) const {
    // The open list is never empty here, and its first template is the newest still possible. The
    // message also quotes line_, so no further line may be read before this call.
    const LinePattern& wanted = open.front()->lines[at];
    // Comes first, because a last line without its line end may fail to match merely by being
    // incomplete, and the other messages would then mislead.
    if (lines_.cutInLine()) return cutShort(scene, wanted, "the file ends in the middle of this line, inside");
    const std::string reads = "; the line reads " + shown(line_);
    if (at == 0 && scenesRead_ > 0) {
        return BadInput(lines_.where() + "this line stands outside any scene (the last one ends on line " +
                        std::to_string(lastLine_) + "); expected the file's end or a scene that tamrix wrote, beginning '" +
                        wanted.shown + "'" + reads);
    }
    if (at == 0) return BadInput(lines_.where() + "not a scene that tamrix wrote: " + expected(wanted) + reads);
    bool shared = true;
    std::string choices = expected(wanted);
    for (const ScenePattern* pattern : open.subspan(1)) {
        // Templates that agree on this line add nothing; where they differ the message offers
        // both, as "expected 'A' or 'B'".
        if (sameTokens(pattern->lines[at], wanted)) continue;
        shared = false;
        choices += " or '" + pattern->lines[at].shown + "'";
    }
    // Until the templates part, nothing tells a scene of tamrix's from another program's.
    const bool common = shared && open.size() == scenePatterns().size();
    return BadInput(lines_.where() + (common ? "not a scene that tamrix wrote: " : "") + choices + reads + ": " + problem);
}

bool SceneReader::next(OldScene& scene) {
    scene = OldScene{};
    const std::vector<ScenePattern>& patterns = scenePatterns();
    std::vector<Token> tokens;
    // endsAfterLastScene either throws or gives true, so this returns false, the plain end of the
    // file.
    if (!nextTokens(tokens, &patterns.front().lines.front())) return !endsAfterLastScene();
    scene.firstLine = lines_.lineNumber();

    // The templates still in question: all at first, the one whose line matched after they part.
    std::vector<const ScenePattern*> open;
    for (const ScenePattern& pattern : patterns) open.push_back(&pattern);
    for (std::size_t at = 0;; ++at) {
        for (const ScenePattern* pattern : open) {
            // Tested for all open templates before lines[at] is used below, which keeps that index
            // in range. A scene ends with its template's last line and nothing is read beyond it,
            // so the following call starts on the next line.
            if (at == pattern->lines.size()) {
                scene.version = pattern->version;
                lastLine_ = lines_.lineNumber();
                ++scenesRead_;
                return true;
            }
        }
        const LinePattern& wanted = open.front()->lines[at];
        // The first line's tokens were read above, where the end of the file is allowed; from the
        // second line on it means a scene cut short.
        if (at > 0) need(tokens, scene, wanted);
        bool shared = true;
        for (const ScenePattern* pattern : open) shared = shared && sameTokens(pattern->lines[at], wanted);

        // A line the templates share is matched once; where they part, each is tried, and a
        // refusal tells what was wrong by the one the line fitted furthest.
        std::vector<const ScenePattern*> matched;
        Match best;
        // Below any real reach, so that a line failing at its very first token, with reach 0,
        // still hands over its problem.
        best.reach = -1;
        for (const ScenePattern* pattern : open) {
            Match match = matchLine(tokens, pattern->lines[at]);
            // If several templates match, the first one's slots are stored, so the values are
            // never written twice. This has to stand before the push, which makes matched
            // non-empty.
            if (match.matched && matched.empty()) store(scene, match, lines_);
            if (match.matched) matched.push_back(pattern);
            // A tie keeps the earlier template, the newer language. The move is the last use of
            // match.
            if (match.reach > best.reach) best = std::move(match);
            if (shared) break;
        }
        if (matched.empty()) throw refused(scene, open, at, best.problem);
        // On a shared line the loop stops after one template, so matched lacks the others although
        // they fit as well. Narrowing then would settle the version before the templates part.
        if (!shared) open = matched;
    }
}

}  // namespace tamrix::pov37
