// picture_agreement A.png B.png [SHARE]: prints how many pixels of two pictures agree (every
// channel within 8 of 255) and exits 0 when at least SHARE of them do (default 0.9999), 1
// when fewer do or the sizes differ, 2 when a file cannot be read. POV-Ray 3.7 rendering on
// several threads draws a few pixels differently from run to run, so two renders of one
// scene are compared this way rather than byte for byte.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/picture.h"

namespace {

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw tamrix::testing::PictureError(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: picture_agreement A.png B.png [SHARE]\n";
        return 2;
    }
    const double share = argc == 4 ? std::strtod(argv[3], nullptr) : 0.9999;
    try {
        const auto a = tamrix::testing::readPng(contents(argv[1]));
        const auto b = tamrix::testing::readPng(contents(argv[2]));
        if (a.width != b.width || a.height != b.height) {
            std::cout << a.width << "x" << a.height << " against " << b.width << "x" << b.height << "\n";
            return 1;
        }
        const std::size_t count = a.pixels.size() / 3;
        std::size_t agreeing = 0;
        for (std::size_t i = 0; i < count; ++i) {
            bool close = true;
            for (std::size_t c = 0; c < 3; ++c) {
                const int d = static_cast<unsigned char>(a.pixels[3 * i + c]) - static_cast<unsigned char>(b.pixels[3 * i + c]);
                close = close && d <= 8 && d >= -8;
            }
            agreeing += close ? 1 : 0;
        }
        std::cout << agreeing << " of " << count << " pixels agree\n";
        return static_cast<double>(agreeing) >= share * static_cast<double>(count) ? 0 : 1;
    } catch (const tamrix::testing::PictureError& error) {
        std::cerr << "picture_agreement: " << error.what() << "\n";
        return 2;
    }
}
