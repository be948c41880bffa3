#include "view/field_files.h"

#include <fstream>
#include <system_error>

namespace tamrix::view {

namespace {

// Where the folder holds the name in other letters (MANDEL.POT for mandel.pot), the hint
// to rename it: the scene names the file as line 1 of info.txt does, and POV-Ray opens
// exactly that name where letter case counts.
std::string otherCase(const std::filesystem::path& path, const std::string& name) {
    const auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    std::error_code error;
    std::string found;
    for (std::filesystem::directory_iterator entry(path.parent_path().empty() ? "." : path.parent_path(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::u8string utf8 = entry->path().filename().u8string();
        const std::string entryName(utf8.begin(), utf8.end());
        if (lower(entryName) == lower(name) && (found.empty() || entryName < found)) found = entryName;
    }
    if (found.empty()) return {};
    return " (" + found + " is: rename it " + name + ", the name the scene will give POV-Ray)";
}

// Reads the file's bytes, at most maxFileBytes of them; else says why they cannot be had.
std::string readBounded(const std::filesystem::path& path, const std::string& name, std::string& bytes) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return name + " is not in this folder" + otherCase(path, name);
    if (!std::filesystem::is_regular_file(status)) return name + " is not a plain file";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return name + " cannot be read: " + error.message();
    if (size > maxFileBytes) {
        return name + " is too large: " + std::to_string(size >> 20) + " MiB, more than " +
               std::to_string(maxFileBytes >> 20) + " MiB";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return name + " cannot be read";
    bytes.assign(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that grew since is cut at the size it had; one that shrank fails the check.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return name + " cannot be read";
    return {};
}

std::string sizeText(const GifSize& size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

}  // namespace

std::string checkFieldName(const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) {
        return "\"" + name + "\" is a path: start tamrix-view in the folder of the field, with its name alone";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "the field's name holds a control character";
    }
    if (name.size() > maxNameLength) {
        return "the name \"" + name + "\" is too long: info.txt holds a name of at most " +
               std::to_string(maxNameLength) + " bytes";
    }
    return {};
}

std::variant<Field, std::string> loadField(const std::filesystem::path& folder, const std::string& name) {
    if (std::string refused = checkFieldName(name); !refused.empty()) return refused;
    Field field;
    field.name = name;
    field.potName = name + ".pot";
    field.gifName = name + ".gif";
    GifSize potSize;
    for (const bool pot : {true, false}) {
        const std::string& fileName = pot ? field.potName : field.gifName;
        std::string& bytes = pot ? field.pot : field.gif;
        // Names are UTF-8, on Windows too.
        const std::filesystem::path path = folder / std::u8string(fileName.begin(), fileName.end());
        if (std::string refused = readBounded(path, fileName, bytes); !refused.empty()) return refused;
        // The pot of the largest field is twice its width.
        const GifSize largest{pot ? 2 * maxFieldSide : maxFieldSide, maxFieldSide};
        auto checked = checkGif(bytes, largest);
        if (checked.index() == 1) return fileName + " cannot be used: " + std::get<1>(checked);
        (pot ? potSize : field.size) = std::get<0>(checked);
    }
    if (potSize.width % 2 != 0 || potSize.width / 2 != field.size.width || potSize.height != field.size.height) {
        return field.potName + " is " + sizeText(potSize) + " points, " + field.gifName + " " + sizeText(field.size) +
               ": the pot of a W x H field is 2W x H (high bytes left, low bytes right)";
    }
    if (field.size.width > maxFieldSide || field.size.height > maxFieldSide) {
        return "the field is " + sizeText(field.size) + " points, more than " + std::to_string(maxFieldSide) + " x " +
               std::to_string(maxFieldSide);
    }
    if (field.size.width < 2 || field.size.height < 2) return "the field is " + sizeText(field.size) + " points, too small to show";
    return field;
}

}  // namespace tamrix::view
