// The least a conversion can do, to time the program against: read the first 15 lines of
// info.txt and append a file of the scene's size. Nothing is derived and nothing is shown.
//
//   g++ -O2 -std=c++20 -o baseline_conversion bench/baseline_conversion.cpp
//   baseline_conversion BYTES      (in a directory that holds info.txt)
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const long bytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    std::FILE* info = std::fopen("info.txt", "rb");
    if (info == nullptr) return 53;
    std::string lines;
    int count = 0;
    for (int c; count < 15 && (c = std::fgetc(info)) != EOF;) {
        lines.push_back(static_cast<char>(c));
        if (c == '\n') ++count;
    }
    std::fclose(info);
    std::FILE* scene = std::fopen("baseline.pov", "ab");
    if (scene == nullptr) return 75;
    const std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), lines.empty() ? ' ' : lines[0]);
    const bool written = std::fwrite(text.data(), 1, text.size(), scene) == text.size();
    return std::fclose(scene) == 0 && written ? 0 : 61;
}
