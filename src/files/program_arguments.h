// The program's arguments as text: UTF-8 on every system, as file names are throughout.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tamrix {

// The arguments after the program's name, owned, with a view of them as C strings.
struct ProgramArguments {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;  // into texts
    std::span<const char* const> view() const { return pointers; }
};

// On POSIX the bytes as given. On Windows the narrow argv is in the ANSI code page, which
// cannot hold every name: the wide command line is taken instead, converted to UTF-8.
ProgramArguments programArguments(int argc, char** argv);

}  // namespace tamrix
