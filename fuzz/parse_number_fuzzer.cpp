// parseNumber on any bytes: it never fails and always gives a finite value; a value that
// fits a single, stored and written with formatNumber, reads back as the same single.
// The first four bytes, taken as the bits of a single, get the same round trip, so that
// every kind of single (subnormal, huge, negative) passes through formatNumber.
//
// Where the reading rules fix the value exactly (the integer form; the decimal form with
// at most 18 digits and a scale of at most 18 either way, which is the decimal value
// rounded once to 64 bits) the value is checked against a reading of its own: the
// integer form digit by digit, the decimal form by the C library's correctly rounded
// strtold on the 64-bit significand of x86-64.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "numbers/number_text.h"

namespace {

using tamrix::Extended;
using tamrix::RunError;
using tamrix::RunFailure;
using tamrix::Site;
using tamrix::fuzz::visible;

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

// The value the text must give, where the rules fix it exactly; nothing where they leave
// the last bit to the arithmetic of large scales.
struct Exact {
    bool zeroOfAnySign = false;  // a 0 from a malformed text; its sign is not at stake
    std::int64_t whole = 0;      // the integer form
    bool isWhole = false;
    std::string decimal;  // the decimal form, for strtold
};

std::optional<Exact> exactReading(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    const auto digitAt = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    Exact zero;
    zero.zeroOfAnySign = true;
    if (at < text.size() && text[at] == '&') {
        ++at;
        unsigned base = 8;
        if (at < text.size()) {
            switch (text[at]) {
                // clang-format off
                case 'H': case 'h': base = 16; ++at; break;
                case 'O': case 'o': case 'Q': case 'q': base = 8; ++at; break;
                case 'B': case 'b': base = 2; ++at; break;
                // clang-format on
                default: break;
            }
        }
        const auto value = [&](std::size_t i) -> int {
            if (i >= text.size()) return -1;
            const char c = text[i];
            // clang-format off
            int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c >= 'a' && c <= 'z' ? c - 'a' + 10 : -1;
            // clang-format on
            return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
        };
        if (value(at) < 0) return zero;
        std::uint32_t accumulated = 0;
        for (; value(at) >= 0; ++at) {
            accumulated = accumulated * base + static_cast<unsigned>(value(at));
            if (accumulated > 65535) return zero;
        }
        Exact exact;
        exact.isWhole = true;
        exact.whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(accumulated));
        return exact;
    }
    std::string decimal;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) decimal += text[at++];
    int digits = 0;
    int fractionDigits = 0;
    for (; digitAt(at); ++at, ++digits) decimal += text[at];
    if (at < text.size() && text[at] == '.') {
        decimal += text[at++];
        for (; digitAt(at); ++at, ++digits, ++fractionDigits) decimal += text[at];
    }
    if (digits == 0 || digits > 18) return zero;
    long exponent = 0;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
        if (!digitAt(at)) return zero;
        for (; digitAt(at); ++at) {
            exponent = exponent * 10 + (text[at] - '0');
            if (exponent > 324) return zero;
        }
        if (negative) exponent = -exponent;
    }
    const long scale = exponent - fractionDigits;
    if (scale < -18 || scale > 18) return std::nullopt;
    Exact exact;
    exact.decimal = decimal + "e" + std::to_string(exponent);
    return exact;
}

void checkExactValue(std::string_view text, const Extended& value) {
    const std::optional<Exact> exact = exactReading(text);
    if (!exact) return;
    if (exact->zeroOfAnySign) {
        TAMRIX_FUZZ_CHECK(value.isZero(), "\"%s\" holds no number but reads as nonzero", visible(text).c_str());
        return;
    }
    if (exact->isWhole) {
        const Extended expected = Extended::fromInt64(exact->whole);
        TAMRIX_FUZZ_CHECK(value.kind() == expected.kind() && value.negative() == expected.negative() &&
                              value.exponent() == expected.exponent() && value.significand() == expected.significand(),
                          "\"%s\" should read as %lld", visible(text).c_str(), static_cast<long long>(exact->whole));
        return;
    }
#if defined(__x86_64__) && LDBL_MANT_DIG == 64
    const long double oracle = std::strtold(exact->decimal.c_str(), nullptr);
    if (oracle == 0) {
        TAMRIX_FUZZ_CHECK(value.isZero() && value.negative() == std::signbit(oracle), "\"%s\" should read as %s0",
                          visible(text).c_str(), std::signbit(oracle) ? "-" : "");
        return;
    }
    int binaryExponent = 0;
    const long double fraction = std::frexp(std::fabs(oracle), &binaryExponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    TAMRIX_FUZZ_CHECK(value.kind() == Extended::Kind::finite && value.negative() == std::signbit(oracle) &&
                          value.significand() == significand && value.exponent() == binaryExponent - 1,
                      "\"%s\" reads as %016llx * 2^%d, strtold gives %016llx * 2^%d", visible(text).c_str(),
                      static_cast<unsigned long long>(value.significand()), value.exponent() - 63,
                      static_cast<unsigned long long>(significand), binaryExponent - 64);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any exception leaving parseNumber ends the process: the fuzzer reports it.
    const Extended value = tamrix::parseNumber(text);
    TAMRIX_FUZZ_CHECK(value.isFinite(), "\"%s\" gives a value that is not finite", tamrix::fuzz::visible(text).c_str());
    checkExactValue(text, value);

    float stored = 0;
    bool fits = true;
    try {
        stored = tamrix::roundToSingle(value, Site::versionLine);
    } catch (const RunFailure& failure) {
        TAMRIX_FUZZ_CHECK(failure.error == RunError::overflow, "roundToSingle refused with %d",
                          tamrix::errorNumber(failure.error));
        // Only a magnitude beyond the largest single may be refused.
        const Extended largest = Extended::fromFloat(FLT_MAX);
        TAMRIX_FUZZ_CHECK(value.exponent() > largest.exponent() ||
                              (value.exponent() == largest.exponent() && value.significand() > largest.significand()),
                          "\"%s\" refused though it is within the single range", tamrix::fuzz::visible(text).c_str());
        fits = false;
    }
    if (fits) checkRoundTrip(stored);

    // The whole-number reading of the command word gives nothing only outside the 16-bit range.
    if (!tamrix::roundToInt16(value)) {
        const Extended limit = Extended::fromInt64(32767);
        const Extended magnitude = value.negative() ? -value : value;
        TAMRIX_FUZZ_CHECK(magnitude.exponent() > limit.exponent() ||
                              (magnitude.exponent() == limit.exponent() && magnitude.significand() > limit.significand()),
                          "\"%s\" gives no 16-bit whole number though it lies near the range",
                          tamrix::fuzz::visible(text).c_str());
    }

    if (size >= sizeof(float)) {
        float single;
        std::memcpy(&single, data, sizeof single);
        if (single == single && single - single == 0) checkRoundTrip(single);  // finite only
    }
    return 0;
}
