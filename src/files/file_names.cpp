// Which entry a name stands for. Names are plain entries of the working directory: a name
// holding '/', '\\' or a NUL, and "." and "..", are refused with 75 before anything is
// created, so a name taken from info.txt never reaches another directory. The entry of
// exactly the name is used; else the all-capitals name; else the first entry, in byte
// order, that equals the name ignoring ASCII letter case (the only step that lists the
// folder); else, for appending, a new file is created under the name as given, exclusively.
#include "files/text_file.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "files/open_file.h"
#include "files/os_file.h"

namespace tamrix {

namespace {

// Names are plain entries of the working directory and nothing else: the scene file's
// name comes from info.txt, so a name must not reach another directory.
bool plainEntryName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The name with its ASCII letters in capitals: of all the names that equal it ignoring
// ASCII letter case it is the first in byte order, since every capital comes before
// every small letter and all other bytes stay as they are.
Text inCapitals(std::string_view name) {
    Text upper(name);
    for (char& c : upper) c = asciiUpper(c);
    return upper;
}

// Opens the entry of exactly the name, else the one of its all-capitals form, else the first
// entry that `findMatch` finds equal to it when letter case is ignored (the only step that
// lists the folder). file.name is what was opened; noEntry says that no entry answers to the
// name at all. An entry of exactly the name that opens as missing, but is there when the
// folder is looked at, is still the entry the name stands for: one made by another run in
// between opens now, and a link that leads nowhere stays missing (53), so neither the
// capitals nor the listing are tried for it.
template <typename Open, typename FindMatch>
os::OsStatus openMatching(const os::Directory& dir, const Text& wanted, OpenFile& file, Open open,
                          FindMatch findMatch, bool& noEntry) {
    file.name = wanted;
    auto failure = open(dir, wanted, file.handle);
    if (failure != RunError::fileNotFound) return failure;
    // An entry of exactly the name is the one the name stands for: one that another run
    // has made since the opening above opens now; a link that leads nowhere stays missing.
    if (os::entryExists(dir, wanted)) return open(dir, wanted, file.handle);
    const Text upper = inCapitals(wanted);
    if (upper != wanted) {
        file.name = upper;
        failure = open(dir, upper, file.handle);
        if (failure != RunError::fileNotFound) return failure;
    }
    file.name = findMatch();
    if (file.name != wanted) return open(dir, file.name, file.handle);
    noEntry = true;
    return failure;
}

}  // namespace

os::Directory& TextFiles::directory(Site site) {
    if (!directory_) {
        auto opened = std::make_unique<os::Directory>();
        if (auto failure = os::openDirectory(workingDirectory_, *opened)) failRun(*failure, site);
        directory_ = std::move(opened);
    }
    return *directory_;
}

Text TextFiles::usableName(FileNumber number, const Text& name, Site site) const {
    const int index = static_cast<int>(number);
    if (index < 1 || index >= static_cast<int>(open_.size())) failRun(RunError::badFileNumber, site);
    if (name.empty()) failRun(RunError::badFileName, site);
    if (open_[static_cast<std::size_t>(index)]) failRun(RunError::fileAlreadyOpen, site);
    if (!plainEntryName(name) || !os::nameAllowed(name)) failRun(RunError::accessDenied, site);
    return name.substr(0, os::maxNameLength);
}

// The entry the name stands for when neither the name nor its capitals are an entry: the
// first, in byte order, that equals it ignoring ASCII letter case; else the name itself.
// Entries are compared as they are read, so the listing keeps no names.
os::OsStatus TextFiles::findMatchingEntry(const Text& name, Text& entry) {
    Text best;
    bool found = false;
    const auto visit = [&](std::string_view listed) {
        if (listed == name) {
            best = name;
            found = true;
            return false;
        }
        if (equalIgnoringAsciiCase(listed, name) && (!found || listed < best)) {
            best = listed;
            found = true;
        }
        return true;
    };
    auto failure = os::visitDirectory(*directory_, visit);
    entry = found ? best : name;
    return failure;
}

Text TextFiles::matchingEntry(const Text& name, Site site) {
    (void)directory(site);
    Text entry;
    if (auto failure = findMatchingEntry(name, entry)) failRun(*failure, site);
    return entry;
}

// What the entry a name stands for leads to, found as an opening finds it but without
// opening it; none when there is no such entry, or it cannot be looked at.
std::optional<os::FileFacts> TextFiles::entryFacts(const Text& name) {
    if (!directory_) return std::nullopt;
    const os::Directory& dir = *directory_;
    Text entry = name;
    if (!os::entryExists(dir, entry)) {
        entry = inCapitals(name);
        if (!os::entryExists(dir, entry) && findMatchingEntry(name, entry)) return std::nullopt;
    }
    os::FileFacts facts;
    if (os::entryFacts(dir, entry, facts)) return std::nullopt;
    return facts;
}

// The entry a name stands for, opened for reading or appending; for appending, created
// when no entry answers to the name.
std::unique_ptr<OpenFile> TextFiles::openEntry(FileNumber number, const Text& name, bool appending, Site site) {
    const Text wanted = usableName(number, name, site);
    const os::Directory& dir = directory(site);
    auto file = std::make_unique<OpenFile>();
    file->mode = appending ? Mode::appending : Mode::reading;
    const auto open = appending ? os::openForAppending : os::openForReading;
    aboutToWait();
    bool noEntry = false;
    auto failure = openMatching(
        dir, wanted, *file, open, [&] { return matchingEntry(wanted, site); }, noEntry);
    if (noEntry && appending) {
        bool exists = false;
        failure = os::createForAppending(dir, wanted, file->handle, exists);
        // Made by someone else since, or a link to a file that does not exist.
        if (failure && exists) failure = os::openForAppending(dir, wanted, file->handle);
    }
    if (failure) {
        file->handle = os::noHandle;
        failRun(*failure, site);
    }
    return file;
}

}  // namespace tamrix
