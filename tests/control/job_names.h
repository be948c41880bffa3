// How the tests name a job, and the version line a conversion job begins with.
#pragma once

#include <ostream>
#include <string>

#include "control/run.h"

namespace tamrix {

// Found by the test framework, so that a failed comparison names the job.
inline void PrintTo(const Job& job, std::ostream* out) {
    static constexpr const char* names[] = {"usage", "usageAfterClear", "documentation", "sceneV1", "sceneV2", "overflow"};
    *out << "{" << names[static_cast<int>(job.kind)];
    if (job.kind == JobKind::sceneV1 || job.kind == JobKind::sceneV2) *out << ", " << job.sceneVersion;
    *out << "}";
}

namespace testing {

// The first row of a conversion, trailing blank dropped: a sign position, then the digits.
inline std::string versionLine(const Job& job) {
    return (job.sceneVersion < 0 ? "" : " ") + std::to_string(job.sceneVersion);
}

}  // namespace testing
}  // namespace tamrix
