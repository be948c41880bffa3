// The narrow interface between the text files and the operating system. The rules live
// above it: about names in file_names.cpp, blocks and lines in line_reading.cpp, the
// appended file and failed writes in appended_file.cpp, the file written whole or not at
// all in replaced_file.cpp. An implementation of this interface only makes the calls and
// says what the system's reason for a failure maps to. One implementation per platform
// (os_file_posix.cpp, os_file_windows.cpp).
//
// Every call returns an OsStatus: empty on success, else the RunError of the reason; the
// replaced file's calls, told in words, return a SystemStatus instead.
// Interrupted calls are retried inside; they never come back as a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run_error.h"
#include "files/text.h"

namespace tamrix::os {

using NativeHandle = std::intptr_t;  // a file descriptor, or a HANDLE
inline constexpr NativeHandle noHandle = -1;

using OsStatus = std::optional<RunError>;

// The directory that names are resolved in. The path is kept for platforms that work
// with paths rather than with a directory handle.
struct Directory {
    std::filesystem::path path;
    NativeHandle handle = noHandle;
};

struct FileFacts {
    std::int64_t length = 0;
    bool regular = false;  // a plain file, which can be cut back
    // Which file this is: two handles with the same identity reach the same file.
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// Opens the working directory; a missing directory (or one on its path) is 76.
OsStatus openDirectory(const std::filesystem::path& path, Directory& directory);
void closeDirectory(Directory& directory) noexcept;

// Opens an existing entry for reading. A missing one is 53.
OsStatus openForReading(const Directory& directory, std::string_view name, NativeHandle& file);
// Opens an existing entry for writing at its end, never truncating. A missing one is 53.
// The opening never waits: a FIFO (or anything else whose opening would wait for another
// program) is refused with 75. What kind of file it is, appendedFileFacts says.
OsStatus openForAppending(const Directory& directory, std::string_view name, NativeHandle& file);
// Creates a new, empty entry for writing at its end. If an entry of that name exists
// (a dangling link included), nothing is created and `exists` is set.
OsStatus createForAppending(const Directory& directory, std::string_view name, NativeHandle& file, bool& exists);
// Whether the directory has an entry of exactly this name, be it only a link that leads
// nowhere.
bool entryExists(const Directory& directory, std::string_view name);
// Takes the exclusive lock on an appended file that every run takes before it looks at
// the length, waiting for a run that holds it. The lock goes with the closing. Where the
// file system has no locks, the file is used unlocked.
OsStatus lockFile(NativeHandle file);

// One read call of up to `size` bytes; `got` is 0 at the end of the file.
OsStatus readSome(NativeHandle file, char* buffer, std::size_t size, std::size_t& got);
// One write call; `written` may be short of `size`.
OsStatus writeSome(NativeHandle file, const char* data, std::size_t size, std::size_t& written);
OsStatus fileFacts(NativeHandle file, FileFacts& facts);
// The facts of the file an entry leads to (through links), looked up without opening it.
// A missing entry, or a link that leads nowhere, is 53.
OsStatus entryFacts(const Directory& directory, std::string_view name, FileFacts& facts);
// The facts of a file opened for appending, taken once its lock is held. Only a plain
// file or a character device (a terminal, say) is appended to: a scene poured into a
// FIFO that someone reads, or a socket, would reach the reader in pieces; anything else
// is refused with 75. A terminal is then written as usual, waiting for it if need be.
OsStatus appendedFileFacts(NativeHandle file, FileFacts& facts);
// Brings the last page of an appended plain file of `length` bytes into memory before the
// one write, so that the write only copies. A write that must first read that page from
// the disk sleeps there, and a kill -9 that comes meanwhile stops the write at the page's
// end, leaving a part of the scene. Reads through a handle of its own (the appended one
// may be write-only); does nothing where the entry cannot be read or is no longer `file`.
void bringLastPageIn(const Directory& directory, std::string_view name, NativeHandle file, std::int64_t length) noexcept;
OsStatus truncateTo(NativeHandle file, std::int64_t length);
OsStatus closeFile(NativeHandle file);

// Hands the name of each entry of the directory, "." and ".." left out, in no set order,
// to `visit` as it is read; a false from `visit` ends the listing there.
OsStatus visitDirectory(const Directory& directory, const std::function<bool(std::string_view)>& visit);

// From holdEndingSignals to releaseEndingSignals the signals that would end the program
// (Ctrl-C, a hang-up, kill's default and the like) wait; a waiting one acts at the release,
// with its usual effect. What lies between, the append and its cut-back, is never left
// half done by them. A file-size limit met in between is a failed write, not a signal at
// the release. Not nested.
void holdEndingSignals() noexcept;
void releaseEndingSignals() noexcept;
// Whether a signal that would end the program waits between holdEndingSignals and
// releaseEndingSignals, so that a long task held that way can give up early.
bool endingSignalWaiting() noexcept;

// Every name is cut to this many characters before it is used.
inline constexpr std::size_t maxNameLength = 255;

// Whether the platform can hold this name as a plain entry of the directory, beyond the
// rules every platform shares (no separator, no NUL, not "." or ".."); false is refused
// with 75. The name comes as given, before it is cut to maxNameLength.
bool nameAllowed(std::string_view name);

// The RunError that a system error code maps to.
RunError runErrorFromSystem(int code);

// The calls of the replaced file (replaced_file.cpp). Its failures are told to a user in
// words, so these give the system's own error code rather than a RunError.
struct SystemStatus {
    int code = 0;              // 0 on success
    bool nameTaken = false;    // an entry of that name exists, be it only a dangling link
    bool unsupported = false;  // the file system does not offer the call
    bool failed() const { return code != 0; }
};

enum class EntryKind {
    none,
    regular,
    link,   // a symbolic link, whatever it leads to
    other,  // a folder, a device, a FIFO, a socket
};

// A new file for writing and reading in `folder` that has no name until nameUnnamed gives
// it one, so that nothing is left of it if the process ends first. Where the system cannot
// make such a file, the status is `unsupported`.
SystemStatus createUnnamed(const std::filesystem::path& folder, NativeHandle& file);
// A new file for writing; an existing entry (a dangling link too) is `nameTaken`.
SystemStatus createExclusive(const std::filesystem::path& path, NativeHandle& file);
// The whole of `bytes`, a short write continued; a write that makes no progress is a full disk.
SystemStatus writeAll(NativeHandle file, std::string_view bytes);
// Up to `size` bytes from `offset` on, the file's own position left alone; `got` is 0 at the end.
SystemStatus readAt(NativeHandle file, std::int64_t offset, char* buffer, std::size_t size, std::size_t& got);
// The file's data and length on the disk.
SystemStatus syncToDisk(NativeHandle file);
SystemStatus closeHandle(NativeHandle file);
// Gives a file made by createUnnamed the name `path`, which must be free. Not every system
// that makes such files lets every process name them (overlay file systems refuse the
// naming through /proc); the file is still there to be read then.
SystemStatus nameUnnamed(NativeHandle file, const std::filesystem::path& path);
// A second name for an existing entry, which must be free; `unsupported` without hard links.
SystemStatus linkEntry(const std::filesystem::path& existing, const std::filesystem::path& path);
// Moves an entry to `path` in one step, replacing a file or a link there.
SystemStatus renameEntry(const std::filesystem::path& from, const std::filesystem::path& path);
SystemStatus removeEntry(const std::filesystem::path& path);
// What the entry itself is, a link not followed.
SystemStatus entryKind(const std::filesystem::path& path, EntryKind& kind);
// The system's words for a code, as a user reads them ("No space left on device").
std::string systemReason(int code);

}  // namespace tamrix::os
