// extractValues on any lines, chained as a run chains lines 4, 11, 12 and 13: the input is
// split at NUL bytes into up to four lines. Each line is also scanned by a plain model of
// the scanning rule (a number at every blank or ")" of columns 16 to 50, its text running
// from the previous terminator for as many characters as the terminator's position), and
// the two value lists must agree entry for entry, bit for bit, on success and on overflow.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "info/value_list.h"
#include "numbers/number_text.h"

namespace {

using tamrix::RunError;
using tamrix::RunFailure;
using tamrix::Site;
using tamrix::ValueList;
using tamrix::fuzz::visible;

struct Model {
    std::vector<float> stored;  // in the order stored, from position 1 on
};

// Scans one line into the model; false when a number overflows (nothing stored for it).
bool scanLine(Model& model, std::string_view line) {
    const std::string_view window = line.size() >= 16 ? line.substr(15, 35) : std::string_view();
    std::size_t tokenStart = 1;
    for (std::size_t i = 1; i <= window.size(); ++i) {
        const char c = window[i - 1];
        if (c != ' ' && c != ')') continue;
        const std::string_view text = window.substr(tokenStart - 1, i);
        try {
            model.stored.push_back(tamrix::roundToSingle(tamrix::parseNumber(text), Site::extractLine));
        } catch (const RunFailure&) {
            return false;
        }
        tokenStart = i;
    }
    return true;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void compare(const ValueList& values, const Model& model, std::string_view input) {
    const int count = static_cast<int>(model.stored.size());
    if (count + 1 <= 31) {
        TAMRIX_FUZZ_CHECK(values.nextPosition == count + 1, "next position %d, expected %d for \"%s\"",
                          values.nextPosition, count + 1, visible(input).c_str());
    } else {
        TAMRIX_FUZZ_CHECK(values.nextPosition >= 31, "next position %d fell back for \"%s\"", values.nextPosition,
                          visible(input).c_str());
    }
    TAMRIX_FUZZ_CHECK(bitsOf(values.entries[0]) == 0, "position 0 written for \"%s\"", visible(input).c_str());
    for (int position = 1; position <= 30; ++position) {
        const float expected = position <= count ? model.stored[static_cast<std::size_t>(position - 1)] : 0.0f;
        TAMRIX_FUZZ_CHECK(bitsOf(values.entries[static_cast<std::size_t>(position)]) == bitsOf(expected),
                          "position %d holds %a, expected %a for \"%s\"", position,
                          static_cast<double>(values.entries[static_cast<std::size_t>(position)]),
                          static_cast<double>(expected), visible(input).c_str());
        if (position <= 12) {
            TAMRIX_FUZZ_CHECK(bitsOf(tamrix::valueAt(values, position)) == bitsOf(expected),
                              "valueAt(%d) gives %a, expected %a", position,
                              static_cast<double>(tamrix::valueAt(values, position)), static_cast<double>(expected));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; lines.size() < 4;) {
        const std::size_t cut = input.find('\0', start);
        lines.push_back(input.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }

    ValueList values;
    Model model;
    constexpr std::array<int, 4> lineNumbers = {4, 11, 12, 13};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Site site = tamrix::siteAt(Site::extractLine, lineNumbers[n]);
        const bool modelFits = scanLine(model, lines[n]);
        bool fits = true;
        try {
            tamrix::extractValues(values, lines[n], site);
        } catch (const RunFailure& failure) {
            TAMRIX_FUZZ_CHECK(failure.error == RunError::overflow && failure.site == site, "refused with %d at %d",
                              tamrix::errorNumber(failure.error), tamrix::siteNumber(failure.site));
            fits = false;
        }
        TAMRIX_FUZZ_CHECK(fits == modelFits, "line \"%s\" %s", visible(lines[n]).c_str(),
                          fits ? "should overflow" : "overflows unexpectedly");
        compare(values, model, input);
        if (!fits) break;  // the run ends there
    }
    return 0;
}
