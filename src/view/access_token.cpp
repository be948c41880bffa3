/*
 * Draws a token from the operating system's random source, writes it as hex digits, and compares a
 * presented token with the real one without stopping at the first mismatch.
 */
#include "view/access_token.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace tamrix::view {

namespace {

void randomBytes(std::array<std::uint8_t, tokenLength / 2>& bytes) {
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        throw std::runtime_error("no random numbers from the system");
    }
#else
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, or be interrupted by a signal before it
    // delivers any, so the loop asks again for the rest.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random numbers from the system");
        filled += static_cast<std::size_t>(got);
    }
#endif
}

}  // namespace

std::string makeToken() {
    std::array<std::uint8_t, tokenLength / 2> bytes{};
    randomBytes(bytes);
    std::string token;
    for (const std::uint8_t byte : bytes) {
        // The high four bits go first: 0x3f becomes "3f", and 16 bytes give 32 digits.
        token += "0123456789abcdef"[byte >> 4];
        token += "0123456789abcdef"[byte & 15];
    }
    return token;
}

bool sameToken(std::string_view given, std::string_view token) {
    if (given.size() != token.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Differences pile up in one value, so the loop's length does not tell where the first one
        // lies.
        difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(token[i]);
    }
    return difference == 0;
}

}  // namespace tamrix::view
