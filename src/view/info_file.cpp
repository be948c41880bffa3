/*
 * Finds the folder's info.txt, reads it through tamrix's own reader and replaces it when a view is
 * saved. Reading and saving both go through infoTarget, so a save lands on the very entry the next
 * reading picks. Failures do not leave as exceptions of the reader or the writer: readInfo puts
 * them in the message of its result, and saveInfo returns them as text, where empty means success.
 */
#include "view/info_file.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "files/text_file.h"
#include "info/viewer_info.h"
#include "numbers/extended.h"
#include "numbers/number_text.h"
#include "files/replaced_file.h"

namespace tamrix::view {

namespace {

// Keeps the lines as the reading shows them.
class KeptLines final : public InfoEcho {
public:
    explicit KeptLines(std::vector<std::string>& lines) : lines_(lines) {}
    void heading() override {}
    void line(std::string_view text) override { lines_.emplace_back(text); }
    void end() override {}

private:
    std::vector<std::string>& lines_;
};

// The four-iterator equal also compares lengths, so "info.txt.bak" does not match "info.txt". Only
// A to Z are folded, whatever the locale.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

// The formatted numbers bring their own blanks, which is why no blank follows "Error" or
// "pgm-ctr:" here; the loop then drops those left at the end.
std::string failureText(int error, int site) {
    std::string text = "Error" + formatNumber(Extended::fromInt64(error), Site::runMemory) + " at pgm-ctr:" +
                       formatNumber(Extended::fromInt64(site), Site::runMemory);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

InfoReading readInfo(const std::filesystem::path& folder) {
    InfoReading info;
    // tamrix reads a FIFO or a terminal as its bytes come; the server, which has one thread
    // for every page, would wait there for good. Only a file (or a folder, which tamrix
    // refuses at once) is read; a link is followed, as tamrix follows it.
    const std::filesystem::path entry = infoTarget(folder);
    // An entry that does not exist, or whose status fails, passes this test and goes on to the
    // reader, which reports it in tamrix's terms.
    std::error_code error;
    const auto status = std::filesystem::status(entry, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        info.found = true;
        info.message = entry.filename().string() + " is not a file but a FIFO, a device or a socket: it is not read";
        return info;
    }
    std::vector<std::string> lines;
    try {
        TextFiles files(folder);
        ViewerReading reading;
        KeptLines kept(lines);
        readViewerInfo(files, reading, &kept);
        info.found = true;
        // Reached only when the reading did not throw, so lines kept before a failure are dropped
        // rather than shown as a whole file.
        info.lines = std::move(lines);
        info.geometry = reading.geometry;
    } catch (const RunFailure& failure) {
        // Both the error and the site must match: a file not found at another step is a failure to
        // report, not an absent info.txt.
        if (failure.error == RunError::fileNotFound && failure.site == Site::openInfoFile) return info;
        info.found = true;
        info.message = failureText(errorNumber(failure.error), siteNumber(failure.site));
    } catch (const std::bad_alloc&) {
        info.found = true;
        info.message = failureText(errorNumber(RunError::outOfTextSpace), siteNumber(Site::runMemory));
    }
    return info;
}

std::filesystem::path infoTarget(const std::filesystem::path& folder) {
    // The working folder's entries by their names alone, as messages show them.
    const auto entry = [&folder](const std::string& name) { return folder == "." ? std::filesystem::path(name) : folder / name; };
    std::error_code error;
    for (const char* name : {"info.txt", "INFO.TXT"}) {
        // symlink_status looks at the link itself, so a link that leads nowhere still counts as
        // the entry.
        if (std::filesystem::exists(std::filesystem::symlink_status(entry(name), error))) return entry(name);
    }
    std::string first;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Byte order puts capitals first: of "iNFO.txt" and "Info.TXT" the second wins, whatever
        // order the folder lists them in.
        if (sameIgnoringCase(name, "info.txt") && (first.empty() || name < first)) first = name;
    }
    return entry(first.empty() ? std::string("info.txt") : first);
}

std::string saveInfo(const std::filesystem::path& folder, const std::string& text) {
    try {
        // If a later step throws, the destructor removes the temporary file and the old info.txt
        // stays.
        ReplacedFile file(infoTarget(folder));
        file.write(text);
        file.finishWriting();
        file.commit(true);
    } catch (const ReplacedFileFailure& failure) {
        return std::string(failure.what()) + "; nothing was saved";
    } catch (const std::bad_alloc&) {
        return "out of memory; info.txt is unchanged";
    }
    return {};
}

}  // namespace tamrix::view
