/*
 * Views argv past the program's name, then on Windows moves the view to UTF-8 copies unless
 * splitting the wide command line fails.
 */
#include "files/program_arguments.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#endif

namespace tamrix {

namespace {

#ifdef _WIN32
std::string utf8Of(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the closing NUL: "abc" gives 4, so 3 bytes; a failed call gives 0, so an
    // empty text.
    std::string text(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}
#endif

}  // namespace

ProgramArguments::ProgramArguments(int argc, char** argv)
    : view_(argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return;  // the narrow ones, then
    for (int i = 1; i < count; ++i) texts_.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
    // Only after the last push_back: texts_ may move its strings as it grows, leaving earlier
    // pointers dangling.
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
    view_ = pointers_;
#endif
}

}  // namespace tamrix
