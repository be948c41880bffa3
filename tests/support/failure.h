// The failure an operation ends the run with, and how a test names one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_error.h"

namespace tamrix::testing {

// A test failure when the operation is not refused.
template <typename Operation>
RunFailure failureOf(Operation&& operation) {
    try {
        operation();
    } catch (const RunFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the operation was not refused";
    return RunFailure{RunError::invalidOperation, Site::commandWordVersion};
}

inline std::string describe(const RunFailure& failure) {
    return "error " + std::to_string(errorNumber(failure.error)) + " at " + std::to_string(siteNumber(failure.site));
}

}  // namespace tamrix::testing
