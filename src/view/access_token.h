// The secret in the page's address: without it every request is refused.
#pragma once

#include <string>
#include <string_view>

namespace tamrix::view {

inline constexpr std::size_t tokenLength = 32;

// 32 lowercase hex digits from the system's cryptographic source.
std::string makeToken();
// Whether `given` is the token, in a time that does not depend on where they differ.
bool sameToken(std::string_view given, std::string_view token);

}  // namespace tamrix::view
