// The field a view is framed on: NAME.pot and NAME.gif, read whole and checked once, at
// start-up, so that what the page is served is what was checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "view/gif_check.h"

namespace tamrix::view {

// Line 1 of info.txt holds "NAME.pot)" in columns 16 to 43.
inline constexpr std::size_t maxNameLength = 23;
inline constexpr std::uint32_t maxFieldSide = 4096;
inline constexpr std::uintmax_t maxFileBytes = 64u << 20;

struct Field {
    std::string name;  // NAME
    std::string potName;
    std::string gifName;
    std::string pot;  // the files' bytes
    std::string gif;
    GifSize size;  // the field's points: the GIF's size, half the pot's width
};

// Why a name cannot be a field's, or an empty text.
std::string checkFieldName(const std::string& name);
// The field NAME in `folder`, or the message that says why it cannot be used.
std::variant<Field, std::string> loadField(const std::filesystem::path& folder, const std::string& name);

}  // namespace tamrix::view
