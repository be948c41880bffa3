// What the user is meant to see and get, written out independently of the program: the
// usage screen's rows and the bytes of one copy of tamrix.doc.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace tamrix::testing {

// Row and text of every line of the usage screen; all other rows are blank.
inline constexpr std::array<std::pair<int, std::string_view>, 5> usageRows = {{
    {5, " I only know four commandline parameters:"},
    {7, " [1]       :to create the scene file compatible with POVRAY v1.0 ,"},
    {8, " [2]       :to create the scene file compatible with POVRAY v2.0 ,"},
    {9, " [makedoc] :to write a simple tamrix.doc to disk,"},
    {10, " [-h]      :to get the file you are reading now."},
}};

inline constexpr std::string_view documentationWord = "documentation";

inline std::string expectedDocumentation() {
    static constexpr std::array<std::string_view, 44> lines = {
        "",
        "  __tamrix.doc__",
        "",
        "  Tamrix.exe converts the output of Qv. Dorne's Lviewer to ",
        "  a POV-scene file for POVRAY versions 1 and/or 2.",
        "",
        "  It knows only four command-line parameters :",
        "  [1]       :creates the scene file compatible with POVRAY v1.0",
        "  [2]       :creates the scene file compatible with POVRAY v2.0",
        "  [-h]      :to get 'on screen' help.",
        "  [makedoc] :to write this file to disk.",
        "",
        "  To use this program for the connection between FracTint v18.2",
        "  and the raytracer POVRAY, via the great Lviewer from Qv.Dorne,",
        "  you might want to use the following quide lines:",
        "",
        "  First create an .POT file of your favourite fractal with",
        "  inside=250, outside=iter, maxpotential=255, bailout=32500,",
        "  16bit=yes. (The slope factor must be seeked out for every",
        "  single .POT file.)",
        "  Save this .POT file to disk.",
        "  Press [y] and set the 16bit value to [NO].",
        "  Then choose the right color map for the image, remember that ",
        "  the colors you choose now will be used in the final POV picture.",
        "  Save this image too, it should automatically be saved as an",
        "  .GIF file, note the name of this file, you need it later.",
        "",
        "  Press [3], and seek out the .POT file you just made.",
        "  Set courseness to +/- [60], ray trace out [3], briefoutput to [yes], ",
        "  X axis to [100], Y axis to [100], surface roughness to [30].",
        "  Press enter until FracTint starts to create the .RAY file.",
        "",
        "  Load the .RAY file into the Lviewer, use the quide lines in",
        "",  // line 34, filled in below
        "  After you seeked out the view you like most and pressed [F1]",
        "  leaf the Lviewer and start Tamrix in the same directory.",
        "  (Tamrix.exe seeks the file info.txt in de same directory",
        "   and reads the first 15 lines(!) of this file.)",
        "  After Tamrix.exe is done there should be an .pov file with the",
        "  same name as your .RAY file.",
        "  Edit the path's in this file and feed it to POVRAY.",
        "",
        "  Many thanks to Qv. Dorne for testing all versions and the interactive",
        "  feedback that helped creating the tamrix pgm.",
    };
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + 1 == 34) {
            bytes += "  the ";
            bytes += documentationWord;
            bytes += " of that program";
        } else {
            bytes += lines[i];
        }
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace tamrix::testing
