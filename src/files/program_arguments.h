// The program's arguments as text: UTF-8 on every system, as file names are throughout.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tamrix {

// The arguments after the program's name. On POSIX they are the bytes as given, seen in
// place: nothing is allocated before the run can report running out of memory. On Windows
// the narrow argv is in the ANSI code page, which cannot hold every name: the wide command
// line is taken instead, converted to UTF-8.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);
    std::span<const char* const> view() const { return view_; }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;  // into texts_
    std::span<const char* const> view_;
};

}  // namespace tamrix
