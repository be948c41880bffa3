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
    std::string text(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

bool wideArguments(std::vector<std::string>& texts) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return false;
    for (int i = 1; i < count; ++i) texts.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
    return true;
}
#endif

}  // namespace

ProgramArguments programArguments(int argc, char** argv) {
    ProgramArguments arguments;
#ifdef _WIN32
    if (!wideArguments(arguments.texts)) arguments.texts.clear();
    else argc = 0;
#endif
    for (int i = 1; i < argc; ++i) arguments.texts.emplace_back(argv[i] != nullptr ? argv[i] : "");
    for (const std::string& text : arguments.texts) arguments.pointers.push_back(text.c_str());
    return arguments;
}

}  // namespace tamrix
