// Exhaustive check of the number text over every single-precision bit pattern:
//   - the text of every finite value reads back (parseNumber, roundToSingle) to the same
//     bits; negative zero is written as zero and reads back as +0;
//   - from 0.01 up to 2^52 in magnitude the digits are the exact value rounded to 16
//     significant digits, ties to even, worked out here with exact decimal integers;
//   - values that are not numbers are refused with error 6; nothing else fails.
// Usage: tamrix_float_sweep [threads [first count]]   (first and count of bit patterns, in hex)
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers/number_text.h"

namespace {

using tamrix::Extended;

// The decimal digits and the position of the point of a value: value = 0.digits * 10^point,
// first digit non-zero, no trailing zeros. Fixed storage: the sweep makes a billion of these.
struct Decimal {
    char digits[40];
    int length = 0;
    int point = 0;
    bool operator==(const Decimal& o) const {
        return length == o.length && point == o.point &&
               std::memcmp(digits, o.digits, static_cast<std::size_t>(length)) == 0;
    }
    std::string text() const { return std::string(digits, static_cast<std::size_t>(length)); }
};

void trimTrailingZeros(Decimal& d) {
    while (d.length > 0 && d.digits[d.length - 1] == '0') --d.length;
}

// Writes v in exactly `width` digits (leading zeros), or in as many as it needs when width is 0.
int putDecimal(std::uint32_t v, int width, char* out) {
    char buf[10];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width) buf[n++] = '0';
    for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
    return n;
}

// The exact decimal value of m * 2^e (m > 0, below 2^24; -30 <= e < 52), in base 10^9 limbs.
void exactDigits(std::uint32_t m, int e, Decimal& d) {
    std::uint32_t limbs[6] = {m % 1000000000u, m / 1000000000u, 0, 0, 0, 0};
    int n = limbs[1] != 0 ? 2 : 1;
    auto multiply = [&](std::uint64_t f) {
        std::uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t v = limbs[i] * f + carry;
            limbs[i] = static_cast<std::uint32_t>(v % 1000000000u);
            carry = v / 1000000000u;
        }
        while (carry != 0) {
            limbs[n++] = static_cast<std::uint32_t>(carry % 1000000000u);
            carry /= 1000000000u;
        }
    };
    // m * 2^e = m * 2^e (e >= 0), or m * 5^-e / 10^-e.
    int scale = 0;
    if (e >= 0) {
        for (int left = e; left > 0; left -= 20) multiply(std::uint64_t{1} << (left < 20 ? left : 20));
    } else {
        for (int left = -e; left > 0; left -= 13) {
            std::uint64_t f = 1;
            for (int i = 0; i < (left < 13 ? left : 13); ++i) f *= 5;
            multiply(f);
        }
        scale = e;
    }
    d.length = putDecimal(limbs[n - 1], 0, d.digits);
    for (int i = n - 2; i >= 0; --i) d.length += putDecimal(limbs[i], 9, d.digits + d.length);
    d.point = d.length + scale;
}

// The exact value rounded to 16 significant digits, ties to even.
Decimal expectedDecimal(std::uint32_t m, int e) {
    Decimal d;
    exactDigits(m, e, d);
    if (d.length > 16) {
        const char first = d.digits[16];
        bool restNonZero = false;
        for (int i = 17; i < d.length; ++i) restNonZero = restNonZero || d.digits[i] != '0';
        d.length = 16;
        const bool up = first > '5' || (first == '5' && (restNonZero || ((d.digits[15] - '0') % 2) != 0));
        if (up) {
            int i = 15;
            while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
            if (i < 0) {  // carried up to the next power of ten
                d.digits[0] = '1';
                d.length = 1;
                ++d.point;
            } else {
                ++d.digits[i];
            }
        }
    }
    trimTrailingZeros(d);
    return d;
}

// The same form read off a number text (sign position and trailing blank removed).
bool decimalOfText(std::string_view text, Decimal& d, bool& exponentForm) {
    if (text.size() < 3 || text.size() > 30 || text.back() != ' ') return false;
    d.length = 0;
    int before = -1;
    std::size_t i = 1;
    for (; i + 1 < text.size() && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            if (before >= 0) return false;
            before = d.length;
        } else if (text[i] >= '0' && text[i] <= '9') {
            d.digits[d.length++] = text[i];
        } else {
            return false;
        }
    }
    int point = before >= 0 ? before : d.length;
    exponentForm = i + 1 < text.size();
    if (exponentForm) {
        if (text.size() - i < 6) return false;  // "E+ddd "
        const int sign = text[i + 1] == '-' ? -1 : 1;
        int exponent = 0;
        for (std::size_t j = i + 2; j + 1 < text.size(); ++j) exponent = exponent * 10 + (text[j] - '0');
        point = sign * exponent + 1;  // d.ddd * 10^x = 0.dddd * 10^(x + 1)
    }
    int lead = 0;
    while (lead < d.length && d.digits[lead] == '0') ++lead;
    std::memmove(d.digits, d.digits + lead, static_cast<std::size_t>(d.length - lead));
    d.length -= lead;
    d.point = point - lead;
    trimTrailingZeros(d);
    return true;
}

struct Counts {
    std::uint64_t finite = 0;
    std::uint64_t roundTripped = 0;
    std::uint64_t negativeZero = 0;
    std::uint64_t digitsChecked = 0;
    std::uint64_t refusedNonFinite = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
};

std::mutex reportLock;
int reported = 0;

// "<text>" followed by a note (built with append: operator+ chains trip a false GCC warning).
std::string quoted(std::string_view text, std::string_view note) {
    std::string s;
    s.append(1, '"').append(text).append(1, '"').append(note);
    return s;
}

void reportFailure(std::uint32_t bits, const std::string& what) {
    std::lock_guard<std::mutex> lock(reportLock);
    if (++reported <= 30) std::printf("FAIL %08x: %s\n", static_cast<unsigned>(bits), what.c_str());
}

// Checks one bit pattern; false when anything is wrong.
bool checkPattern(std::uint32_t bits, Counts& counts) {
    const float f = std::bit_cast<float>(bits);
    const Extended x = Extended::fromFloat(f);
    char text[tamrix::formatNumberCapacity];
    if (!x.isFinite()) {
        try {
            tamrix::formatNumberTo(x, tamrix::Site::versionLine, text);
            reportFailure(bits, "a value that is not a number was written");
            return false;
        } catch (const tamrix::RunFailure& failure) {
            if (failure.error != tamrix::RunError::overflow) {
                reportFailure(bits, "refused with the wrong error");
                return false;
            }
            ++counts.refusedNonFinite;
            return true;
        }
    }
    ++counts.finite;
    std::size_t len = 0;
    float back = 0;
    try {
        len = tamrix::formatNumberTo(x, tamrix::Site::versionLine, text);
        back = tamrix::roundToSingle(tamrix::parseNumber(std::string_view(text, len)), tamrix::Site::extractLine);
    } catch (const tamrix::RunFailure& failure) {
        std::string what("failed with error ");
        what.append(std::to_string(static_cast<int>(failure.error)));
        reportFailure(bits, what);
        return false;
    }
    const std::string_view written(text, len);
    const std::uint32_t backBits = std::bit_cast<std::uint32_t>(back);
    if (bits == 0x80000000u) {
        if (written != " 0 " || backBits != 0) {
            reportFailure(bits, quoted(written, " for negative zero"));
            return false;
        }
        ++counts.negativeZero;
    } else if (backBits != bits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "\"%.*s\" reads back as %08x", static_cast<int>(len), text,
                      static_cast<unsigned>(backBits));
        reportFailure(bits, buf);
        return false;
    } else {
        ++counts.roundTripped;
    }
    if ((bits & 0x7FFFFFFFu) != 0 && (written[0] == '-') != ((bits >> 31) != 0)) {
        reportFailure(bits, quoted(written, " has the wrong sign position"));
        return false;
    }

    // Digits, for 0.01 <= |x| < 2^52: |x| = m * 2^e with m of 24 bits.
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    constexpr std::uint32_t bitsOfHundredth = 0x3C23D70Bu;  // the single nearest 0.01 is above 0.01
    constexpr std::uint32_t bitsOf2To52 = 0x59800000u;
    if (magnitude >= bitsOfHundredth && magnitude < bitsOf2To52) {
        const int field = static_cast<int>(magnitude >> 23);
        const std::uint32_t m = (magnitude & 0x7FFFFFu) | 0x800000u;
        const Decimal want = expectedDecimal(m, field - 150);
        Decimal got;
        bool exponentForm = false;
        if (!decimalOfText(written, got, exponentForm) || !(got == want)) {
            std::string note(" but the value is 0.");
            note.append(want.text()).append("E").append(std::to_string(want.point));
            reportFailure(bits, quoted(written, note));
            return false;
        }
        constexpr std::uint32_t bitsOfTenth = 0x3DCCCCCDu;  // the single nearest 0.1 is above 0.1
        if (exponentForm != (magnitude < bitsOfTenth)) {
            reportFailure(bits, quoted(written, " in the wrong form"));
            return false;
        }
        ++counts.digitsChecked;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = std::thread::hardware_concurrency();
    if (argc > 1) threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    if (threads == 0) threads = 1;
    std::uint64_t first = 0;
    std::uint64_t total = std::uint64_t{1} << 32;
    if (argc > 3) {
        first = std::strtoull(argv[2], nullptr, 16) & 0xFFFFFFFFu;
        total = std::strtoull(argv[3], nullptr, 16);
        if (total > (std::uint64_t{1} << 32) - first) total = (std::uint64_t{1} << 32) - first;
    }
    const std::uint64_t end = first + total;

    const auto started = std::chrono::steady_clock::now();
    constexpr std::uint64_t chunk = std::uint64_t{1} << 20;
    std::atomic<std::uint64_t> next{first};
    std::vector<Counts> counts(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Counted apart and stored once: counters of several threads side by side would
            // share cache lines, and every count would move a line between cores.
            Counts c;
            for (std::uint64_t start = next.fetch_add(chunk); start < end; start = next.fetch_add(chunk)) {
                const std::uint64_t stop = start + chunk < end ? start + chunk : end;
                for (std::uint64_t b = start; b < stop; ++b) {
                    if (checkPattern(static_cast<std::uint32_t>(b), c)) {
                        ++c.passed;
                    } else {
                        ++c.failed;
                    }
                }
            }
            counts[t] = c;
        });
    }
    for (auto& w : workers) w.join();

    Counts sum;
    for (const Counts& c : counts) {
        sum.finite += c.finite;
        sum.roundTripped += c.roundTripped;
        sum.negativeZero += c.negativeZero;
        sum.digitsChecked += c.digitsChecked;
        sum.refusedNonFinite += c.refusedNonFinite;
        sum.passed += c.passed;
        sum.failed += c.failed;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("threads: %u\n", threads);
    std::printf("seconds: %.1f\n", took.count());
    std::printf("finite values: %llu\n", static_cast<unsigned long long>(sum.finite));
    std::printf("read back to the same bits: %llu\n", static_cast<unsigned long long>(sum.roundTripped));
    std::printf("negative zero written as zero: %llu\n", static_cast<unsigned long long>(sum.negativeZero));
    std::printf("digits checked against the exact value: %llu\n", static_cast<unsigned long long>(sum.digitsChecked));
    std::printf("not numbers, refused: %llu\n", static_cast<unsigned long long>(sum.refusedNonFinite));
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(sum.passed),
                static_cast<unsigned long long>(sum.failed));
    return sum.failed == 0 && sum.passed == total ? 0 : 1;
}
