/*
 * Announces the guide on the console, then queues its fixed lines for appending to tamrix.doc. The
 * screen part comes first and does not depend on the file; the file part opens number 3 and hands
 * over one line at a time. Each line carries its own Site, so a failure can be traced to the guide
 * line it struck.
 */
#include "help/documentation.h"

#include <array>
#include <string_view>

namespace tamrix {

namespace {

// Line 34 once read "  the  0  of that program", the number of a value nothing ever set;
// it names the viewer's own documentation now.
constexpr std::array<std::string_view, 44> guide = {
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
    "  the documentation of that program",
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

}  // namespace

// Returns with the text only queued and the file still open. The caller has to go through
// closeAllFiles to get it written; endRun alone drops it.
void writeDocumentation(Console& console, TextFiles& files) {
    console.setColour(14, 0, Site::documentationColour);
    console.showLineEnd();
    console.showLineEnd();
    console.showText("  Creating tamrix.doc....");
    console.showLineEnd();
    // Sets "Done!" apart from the announcement above it, which is in colour 14. The function does
    // not set the colour back.
    console.setColour(15, 0, Site::documentationColour);
    console.showLineEnd();
    // Shown before the file is touched, so it stands above a failure report as well.
    console.showText("Done!");
    console.showLineEnd();
    console.showLineEnd();

    // Has to come before the loop, because writeText adds to the file already open under this
    // number. If no entry has exactly this name, one differing only in letter case, such as
    // TAMRIX.DOC, receives the copy.
    files.openAppend(FileNumber::documentation, "tamrix.doc", Site::openDocumentation);
    int number = 0;
    for (const std::string_view line : guide) {
        // Counted up before use, so sites run from 1 for the first, empty line to 44 for the last.
        // Adding or removing a guide line shifts the site of every line after it, and the range
        // counted from documentationLine must have room for them all.
        ++number;
        const Site site = siteAt(Site::documentationLine, number);
        // The whole guide goes to the file in one write, when the run closes its files.
        files.writeText(FileNumber::documentation, join(line, lineEnd, site), site);
    }
}

}  // namespace tamrix
