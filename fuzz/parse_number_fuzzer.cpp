// parseNumber on any bytes: it never fails and always gives a finite value; a value that
// fits a single, stored and written with formatNumber, reads back as the same single.
// The first four bytes, taken as the bits of a single, get the same round trip, so that
// every kind of single (subnormal, huge, negative) passes through formatNumber.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/number_text.h"

namespace {

using tamrix::Extended;
using tamrix::RunError;
using tamrix::RunFailure;
using tamrix::Site;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The written form of a number: a sign position, digits with a point or an exponent,
// one trailing blank.
void checkNumberText(const std::string& text, float value) {
    TAMRIX_FUZZ_CHECK(text.size() >= 3 && text.size() <= 24, "length %zu of \"%s\"", text.size(), text.c_str());
    TAMRIX_FUZZ_CHECK(text.back() == ' ', "no trailing blank in \"%s\"", text.c_str());
    const bool negative = value < 0;
    TAMRIX_FUZZ_CHECK(text.front() == (negative ? '-' : ' '), "sign position of \"%s\" for %a", text.c_str(),
                      static_cast<double>(value));
    TAMRIX_FUZZ_CHECK(text.find_first_not_of(" -0123456789.E+") == std::string::npos, "stray character in \"%s\"",
                      text.c_str());
    TAMRIX_FUZZ_CHECK(text.find(' ', 1) == text.size() - 1, "inner blank in \"%s\"", text.c_str());
}

void checkRoundTrip(float stored) {
    const std::string text = tamrix::formatNumber(Extended::fromFloat(stored), Site::versionLine);
    checkNumberText(text, stored);
    float back = 0;
    try {
        back = tamrix::roundToSingle(tamrix::parseNumber(text), Site::versionLine);
    } catch (const RunFailure& failure) {
        TAMRIX_FUZZ_CHECK(false, "\"%s\" of %a does not read back (error %d)", text.c_str(), static_cast<double>(stored),
                          tamrix::errorNumber(failure.error));
    }
    // Negative zero is written like zero, so only its sign may be lost.
    if (stored == 0) {
        TAMRIX_FUZZ_CHECK(back == 0, "\"%s\" reads back as %a", text.c_str(), static_cast<double>(back));
    } else {
        TAMRIX_FUZZ_CHECK(bitsOf(back) == bitsOf(stored), "%a written \"%s\" reads back as %a",
                          static_cast<double>(stored), text.c_str(), static_cast<double>(back));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any exception leaving parseNumber ends the process: the fuzzer reports it.
    const Extended value = tamrix::parseNumber(text);
    TAMRIX_FUZZ_CHECK(value.isFinite(), "\"%s\" gives a value that is not finite", tamrix::fuzz::visible(text).c_str());

    float stored = 0;
    bool fits = true;
    try {
        stored = tamrix::roundToSingle(value, Site::versionLine);
    } catch (const RunFailure& failure) {
        TAMRIX_FUZZ_CHECK(failure.error == RunError::overflow, "roundToSingle refused with %d",
                          tamrix::errorNumber(failure.error));
        // Only a magnitude beyond the largest single may be refused.
        const auto magnitude = value.negative() ? -value : value;
        TAMRIX_FUZZ_CHECK(tamrix::compare(magnitude, Extended::fromFloat(FLT_MAX)) > 0,
                          "\"%s\" refused though it is within the single range", tamrix::fuzz::visible(text).c_str());
        fits = false;
    }
    if (fits) checkRoundTrip(stored);

    // The whole-number reading of the command word fails only with 6.
    try {
        (void)tamrix::roundToInt16(value, Site::commandWordVersion);
    } catch (const RunFailure& failure) {
        TAMRIX_FUZZ_CHECK(failure.error == RunError::overflow, "roundToInt16 refused with %d",
                          tamrix::errorNumber(failure.error));
    }

    if (size >= sizeof(float)) {
        float single;
        std::memcpy(&single, data, sizeof single);
        if (single == single && single - single == 0) checkRoundTrip(single);  // finite only
    }
    return 0;
}
