// The screen as a transcript, for files and pipes: each row as a line of text when the
// cursor leaves it, and the row the cursor stands on at the end.
#include <string>

#include "console/cp437.h"
#include "console/terminal.h"

namespace tamrix {

namespace {

constexpr std::size_t flushThreshold = 16 * 1024;

class PlainRenderer final : public Renderer {
public:
    explicit PlainRenderer(OutputSink sink) : sink_(std::move(sink)) {}

    void rowLeft(const Console& console, int row) override {
        appendRow(console, row);
        out_ += '\n';
        if (out_.size() >= flushThreshold) send();
    }

    void finish(const Console& console) override {
        appendRow(console, console.cursorRow());
        send();
    }

private:
    void appendRow(const Console& console, int row) {
        // Byte 0 looks like a blank, so it is dropped at the end of a row like one.
        const Console::Row& cells = console.row(row);
        std::size_t length = cells.size();
        while (length > 0 && (cells[length - 1].glyph == ' ' || cells[length - 1].glyph == 0)) --length;
        for (std::size_t i = 0; i < length; ++i) out_ += cp437Glyph(cells[i].glyph);
    }

    void send() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    OutputSink sink_;
    std::string out_;
};

}  // namespace

std::unique_ptr<Renderer> makePlainRenderer(OutputSink sink) {
    return std::make_unique<PlainRenderer>(std::move(sink));
}

std::unique_ptr<Renderer> makePlainRenderer(int fd) {
    return makePlainRenderer([fd](std::string_view bytes) { terminal_io::writeAll(fd, bytes); });
}

}  // namespace tamrix
