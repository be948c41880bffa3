// The page's files, compiled into the program from the page folder (embed_page.cmake), so
// that the installed program needs no other file.
#pragma once

#include <span>
#include <string_view>

namespace tamrix::view {

struct PageFile {
    std::string_view name;  // index.html, camera.js, ...
    std::string_view contentType;
    std::string_view bytes;
};

std::span<const PageFile> pageFiles();

}  // namespace tamrix::view
