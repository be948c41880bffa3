// File names are UTF-8 text everywhere in the tool, as they are in the scenes tamrix writes.
// On POSIX that is the bytes themselves; on Windows a path's narrow text would be in the
// ANSI code page, so these go through UTF-8 explicitly.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace tamrix::pov37 {

inline std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

// With / between the parts on every system, as messages and the 3.7 scene show them.
inline std::string textOf(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

inline std::FILE* openForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace tamrix::pov37
