// Renderers of the screen model: a VT terminal, a plain transcript for files and pipes.
#pragma once

#include <memory>

#include "textio/screen.h"

namespace tamrix {

// What a Console tells whoever shows it. Every call follows the change in the model.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void cellChanged(const Console& console, int row, int column) = 0;
    virtual void screenCleared(const Console& console) = 0;
    virtual void scrolled(const Console& console) = 0;        // rows 2..24 moved up by one
    virtual void cursorMoved(const Console& console) = 0;
    virtual void rowLeft(const Console& console, int row) = 0;  // by a line end, a wrap or a scroll
    virtual void beep() = 0;
    virtual void finish(const Console& console) = 0;
};

// Draws the model in the top-left 80 by 25 cells of the terminal on `fd`.
std::unique_ptr<Renderer> makeVtRenderer(int fd);
// A transcript of the rows, without colours or escape sequences.
std::unique_ptr<Renderer> makePlainRenderer(int fd);
// The VT renderer when `fd` is a terminal, else the plain one.
std::unique_ptr<Renderer> makeRendererFor(int fd);

}  // namespace tamrix
