// formatNumber and parseNumber against the standard library's shortest-path conversions
// (general format, 16 significant digits) on the same values: the numbers of a scene
// (coordinates, colours, whole numbers) with some tiny and huge ones mixed in.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "numbers/number_text.h"

namespace {

using tamrix::Extended;

// Built on the first call and shared from then on, so the returned reference stays valid for the
// whole run and the benchmarks measure the same values in the same order.
const std::vector<float>& sceneValues() {
    static const std::vector<float> values = [] {
        // The fixed seed repeats the values from run to run with the same standard library. All
        // kinds draw from this one engine, so an extra draw anywhere changes each value after it.
        std::mt19937 rng(1994);
        std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> whole(-640, 640);
        std::uniform_real_distribution<float> exponent(0.0f, 1.0f);
        std::vector<float> v;
        for (int i = 0; i < 4096; ++i) {
            // Out of every 20 values, 11 are coordinates, 3 whole numbers, 3 fractions of one, 2
            // tiny and 1 huge. The kinds are interleaved, not grouped.
            const int kind = i % 20;
            if (kind < 11) {
                v.push_back(coordinate(rng));
            } else if (kind < 14) {
                v.push_back(static_cast<float>(whole(rng)));
            } else if (kind < 17) {
                v.push_back(unit(rng));
            } else if (kind < 19) {
                // The power runs from -30 to -3, so even the smallest value, about 1e-30, is still
                // a normal single and not a subnormal.
                v.push_back(std::pow(10.0f, -30.0f + 27.0f * exponent(rng)));  // tiny
            } else {
                // The power runs from 16 to 38; 1e38 is still below the largest single, about
                // 3.4e38, so no infinity gets in.
                v.push_back(std::pow(10.0f, 16.0f + 22.0f * exponent(rng)));  // huge
            }
        }
        return v;
    }();
    return values;
}

// These texts carry formatNumber's own layout, with a blank or minus in front and a blank at the
// end, so parsing them includes the cost of stepping over the blank.
std::vector<std::string> ownTexts() {
    std::vector<std::string> t;
    for (float f : sceneValues()) t.push_back(tamrix::formatNumber(Extended::fromFloat(f), tamrix::Site::versionLine));
    return t;
}

std::vector<std::string> standardTexts() {
    std::vector<std::string> t;
    for (float f : sceneValues()) {
        char buf[40];
        // Widening to double is exact. Sixteen digits with sign, point and exponent take well
        // under 40 characters, so the result's error code needs no look. No terminating zero is
        // written; r.ptr marks the end.
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::general, 16);
        t.emplace_back(buf, r.ptr);
    }
    return t;
}

void formatNumberString(benchmark::State& state) {
    const auto& values = sceneValues();
    for (auto _ : state) {
        for (float f : values) {
            // A new string per number, so its construction and destruction are timed too; the
            // counterpart is toCharsString.
            std::string s = tamrix::formatNumber(Extended::fromFloat(f), tamrix::Site::versionLine);
            benchmark::DoNotOptimize(s);
        }
    }
    // Counts numbers, not passes: each iteration handles all 4096 values, which makes the rates
    // comparable between benchmarks.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(formatNumberString);

void formatNumberBuffer(benchmark::State& state) {
    const auto& values = sceneValues();
    // One buffer serves all the calls, which leaves the string out of the timing. Its size must
    // stay at formatNumberCapacity, as the call is given no length.
    char buf[tamrix::formatNumberCapacity];
    for (auto _ : state) {
        for (float f : values) {
            const std::size_t n = tamrix::formatNumberTo(Extended::fromFloat(f), tamrix::Site::versionLine, buf);
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(formatNumberBuffer);

void toCharsBuffer(benchmark::State& state) {
    const auto& values = sceneValues();
    char buf[40];
    for (auto _ : state) {
        for (float f : values) {
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::general, 16);
            benchmark::DoNotOptimize(r.ptr);
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(toCharsBuffer);

void toCharsString(benchmark::State& state) {
    const auto& values = sceneValues();
    char buf[40];
    for (auto _ : state) {
        for (float f : values) {
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::general, 16);
            std::string s(buf, r.ptr);
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(toCharsString);

void parseNumberOwnText(benchmark::State& state) {
    // Made before the timed loop, so that only parsing is measured.
    const auto texts = ownTexts();
    for (auto _ : state) {
        for (const std::string& t : texts) {
            Extended x = tamrix::parseNumber(t);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(parseNumberOwnText);

void parseNumberStandardText(benchmark::State& state) {
    // The same texts as fromCharsStandardText reads, so these two differ only in the parser.
    const auto texts = standardTexts();
    for (auto _ : state) {
        for (const std::string& t : texts) {
            Extended x = tamrix::parseNumber(t);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(parseNumberStandardText);

void fromCharsStandardText(benchmark::State& state) {
    const auto texts = standardTexts();
    for (auto _ : state) {
        for (const std::string& t : texts) {
            double d = 0;
            // from_chars doesn't skip leading blanks: given the texts of ownTexts, it would reject
            // every non-negative number and leave d at 0. That is why it is timed on the standard
            // texts alone.
            const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            benchmark::DoNotOptimize(r.ptr);
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(fromCharsStandardText);

// Reading a stored real: the text to the single, as the info reader does it.
void parseAndStoreOwnText(benchmark::State& state) {
    const auto texts = ownTexts();
    for (auto _ : state) {
        for (const std::string& t : texts) {
            // Adds the rounding to a single to what parseNumberOwnText measures; the difference
            // between the two is the cost of that step. The texts come from finite singles, so the
            // overflow failure isn't expected here.
            float f = tamrix::roundToSingle(tamrix::parseNumber(t), tamrix::Site::extractLine);
            benchmark::DoNotOptimize(f);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(parseAndStoreOwnText);

}  // namespace

BENCHMARK_MAIN();
