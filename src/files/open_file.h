// What the text files keep of each open file, shared by the parts of TextFiles: the names,
// the line reading and the appended file. Private to files/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/os_file.h"
#include "files/text_file.h"

namespace tamrix {

enum class Mode {
    reading,
    appending
};

// Each open file holds its handle and, when it goes, closes it.
struct OpenFile {
    os::NativeHandle handle = os::noHandle;
    Mode mode = Mode::reading;
    Text name;  // the entry as found or created in the working directory
    int order = 0;

    // Appending: what a failed write cuts the file back to, and what is still to be
    // written, with the site of each text in it by the offset just behind the text.
    bool regular = false;
    std::int64_t lengthAtOpening = 0;
    std::string pending;
    std::vector<std::pair<std::size_t, Site>> sites;

    // Reading: what the file is, taken once at the opening (a file's identity stays
    // with its handle), one block and the end mark that the last block gets behind it,
    // and whether the LFs behind the last line's CR are still to be skipped.
    bool factsKnown = false;
    os::FileFacts facts;
    std::array<char, readBlockSize + 1> block{};
    std::size_t blockLength = 0;
    std::size_t next = 0;
    bool lineFeedsToSkip = false;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (handle != os::noHandle) (void)os::closeFile(handle);
    }
    // Closes the handle now, with what the system says of it.
    os::OsStatus close() {
        const os::NativeHandle closing = handle;
        handle = os::noHandle;
        return os::closeFile(closing);
    }
    // The site of the text in which the byte at `offset` lies.
    Site siteOf(std::size_t offset) const {
        for (const auto& [end, site] : sites)
            if (offset < end) return site;
        return sites.back().second;
    }
};

}  // namespace tamrix
