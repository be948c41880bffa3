// tamrix-pov37: the command line to a job, the job to an exit status.
#include <csignal>
#include <utility>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "pov37/conversion.h"
#include "pov37/options.h"

int main(int argc, char** argv) {
    // A file-size limit then fails a write, and the staged file is removed, instead of the
    // signal ending the run with the staged file left behind.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    auto arguments = std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
#ifdef _WIN32
    // The narrow arguments are in the ANSI code page: take the wide ones, as UTF-8.
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string text(size > 0 ? size - 1 : 0, '\0');
            if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
            texts.push_back(std::move(text));
        }
        LocalFree(wide);
        for (const std::string& text : texts) pointers.push_back(text.c_str());
        arguments = std::span<const char* const>(pointers.data(), pointers.size());
    }
#endif
    const int status = tamrix::pov37::runTool(tamrix::pov37::parseOptions(arguments), std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : tamrix::pov37::badInput;
}
