#include "textio/extended.h"

#include <gtest/gtest.h>

namespace tamrix {
namespace {
TEST(Extended, Placeholder) {}
}  // namespace
}  // namespace tamrix
