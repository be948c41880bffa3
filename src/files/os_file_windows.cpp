// The file calls on Windows, through the wide-character API.
//
// Names are bytes (the scene file's name comes from info.txt), Windows names are UTF-16.
// A name that is well-formed UTF-8 is taken as UTF-8, so that the same bytes name the same
// file as on a UTF-8 Linux or macOS system; any other name is read byte for byte in code
// page 437, the character set in which the screen shows those bytes. The listing of a
// directory gives names back in UTF-8. Windows itself already matches names without regard
// to letter case.
//
// Paths are used in their extended-length form (\\?\C:\...), so a deep working directory
// is no obstacle; the names that Windows would treat specially without that prefix (CON,
// trailing dots and blanks, ...) are refused by nameAllowed instead.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <string>
#include <system_error>

#include "files/os_file.h"

namespace tamrix::os {
namespace {

constexpr UINT codePage437 = 437;

HANDLE toHandle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }
NativeHandle fromHandle(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

OsStatus lastError() { return runErrorFromSystem(static_cast<int>(::GetLastError())); }

std::wstring widen(std::string_view bytes, UINT codePage, DWORD flags, bool& ok) {
    ok = true;
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (units <= 0) {
        ok = false;
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), units);
    return wide;
}

std::wstring wideName(std::string_view name) {
    bool ok = false;
    std::wstring wide = widen(name, CP_UTF8, MB_ERR_INVALID_CHARS, ok);
    if (ok) return wide;
    return widen(name, codePage437, 0, ok);
}

// UTF-8 of a UTF-16 name; false for a name that is not well-formed UTF-16.
bool narrowName(const wchar_t* wide, Text& name) {
    const int length = static_cast<int>(std::char_traits<wchar_t>::length(wide));
    name.clear();
    if (length == 0) return true;
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    name.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, name.data(), size, nullptr, nullptr);
    return true;
}

// C:\dir becomes \\?\C:\dir, \\server\share\dir becomes \\?\UNC\server\share\dir.
std::wstring extendedLength(const std::wstring& absolute) {
    if (absolute.rfind(L"\\\\?\\", 0) == 0) return absolute;
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::wstring entryPath(const Directory& directory, std::string_view name) {
    std::wstring path = directory.path.native();
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path + wideName(name);
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Others may read, write, rename or remove the file while it is open, as on POSIX; runs
// that append keep out of each other's way by the lock.
OsStatus openEntry(const Directory& directory, std::string_view name, DWORD access, DWORD disposition,
                   NativeHandle& file) {
    const std::wstring path = entryPath(directory, name);
    const HANDLE handle = ::CreateFileW(path.c_str(), access, shareAll, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastError();
    file = fromHandle(handle);
    return {};
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9 name devices whatever follows the
// first dot.
bool deviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equalIgnoringAsciiCase(stem, device)) return true;
    if (stem.size() == 4 && (equalIgnoringAsciiCase(stem.substr(0, 3), "COM") ||
                             equalIgnoringAsciiCase(stem.substr(0, 3), "LPT")))
        return stem[3] >= '1' && stem[3] <= '9';
    return false;
}

}  // namespace

RunError runErrorFromSystem(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return RunError::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY: return RunError::pathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES: return RunError::tooManyFiles;
        // A file that another program holds locked is as closed to us as a read-only one.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_INVALID_NAME: return RunError::accessDenied;
        case ERROR_WRITE_PROTECT: return RunError::writeProtected;
        case ERROR_BAD_UNIT:
        case ERROR_GEN_FAILURE: return RunError::deviceFailure;
        case ERROR_NOT_READY:
        case ERROR_NO_MEDIA_IN_DRIVE: return RunError::driveNotReady;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_NOT_DOS_DISK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_IO_DEVICE: return RunError::dataError;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case ERROR_FILE_TOO_LARGE: return RunError::diskFull;
        default: return RunError::fileSystemFailure;
    }
}

OsStatus openDirectory(const std::filesystem::path& path, Directory& directory) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return RunError::pathNotFound;
    const std::wstring full = extendedLength(absolute.lexically_normal().native());
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // Whatever is missing here lies on the path to the file, not the file itself.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
            code == ERROR_INVALID_DRIVE)
            return RunError::pathNotFound;
        return runErrorFromSystem(static_cast<int>(code));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return RunError::pathNotFound;
    directory.path = full;
    directory.handle = noHandle;  // names are resolved through the path
    return {};
}

void closeDirectory(Directory& directory) noexcept {
    if (directory.handle != noHandle) ::CloseHandle(toHandle(directory.handle));
    directory.handle = noHandle;
}

OsStatus openForReading(const Directory& directory, std::string_view name, NativeHandle& file) {
    return openEntry(directory, name, GENERIC_READ, OPEN_EXISTING, file);
}

OsStatus openForAppending(const Directory& directory, std::string_view name, NativeHandle& file) {
    return openEntry(directory, name, GENERIC_WRITE, OPEN_EXISTING, file);
}

// A named pipe cannot be an entry of a directory here, so no opening waits.
OsStatus createForAppending(const Directory& directory, std::string_view name, NativeHandle& file, bool& exists) {
    exists = false;
    auto failure = openEntry(directory, name, GENERIC_WRITE, CREATE_NEW, file);
    if (failure) {
        const DWORD code = ::GetLastError();
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    }
    return failure;
}

bool entryExists(const Directory& directory, std::string_view name) {
    return ::GetFileAttributesW(entryPath(directory, name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

OsStatus lockFile(NativeHandle file) {
    // The whole of the file and all that can ever be added to it.
    OVERLAPPED whole{};
    if (!::LockFileEx(toHandle(file), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = ::GetLastError();
        // A device, or a file system without locks: used unlocked.
        if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_HANDLE) return {};
        return runErrorFromSystem(static_cast<int>(code));
    }
    return {};
}

OsStatus readSome(NativeHandle file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX));
    if (!::ReadFile(toHandle(file), buffer, wanted, &read, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_HANDLE_EOF && code != ERROR_BROKEN_PIPE)
            return runErrorFromSystem(static_cast<int>(code));
        read = 0;
    }
    got = read;
    return {};
}

OsStatus writeSome(NativeHandle file, const char* data, std::size_t size, std::size_t& written) {
    // Every write goes to the current end of the file, as with O_APPEND elsewhere: both
    // offsets all ones ask for that.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD done = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX));
    if (!::WriteFile(toHandle(file), data, wanted, &done, &atEnd)) return lastError();
    written = done;
    return {};
}

OsStatus fileFacts(NativeHandle file, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(toHandle(file)) != FILE_TYPE_DISK) {
        facts = FileFacts{};
        return {};
    }
    if (!::GetFileInformationByHandle(toHandle(file), &information)) return lastError();
    facts.length = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                             information.nFileSizeLow);
    facts.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    facts.volume = information.dwVolumeSerialNumber;
    facts.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return {};
}

// Opened with no access at all, which lets the facts be asked and nothing be read.
OsStatus entryFacts(const Directory& directory, std::string_view name, FileFacts& facts) {
    const std::wstring path = entryPath(directory, name);
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastError();
    const OsStatus failure = fileFacts(fromHandle(handle), facts);
    ::CloseHandle(handle);
    return failure;
}

// The opening has refused whatever cannot be appended to: no entry of a directory is a
// named pipe here.
OsStatus appendedFileFacts(NativeHandle file, FileFacts& facts) { return fileFacts(file, facts); }

// Left as it is on Windows: how a process ended there in the middle of a write leaves the
// write has not been tried.
void bringLastPageIn(const Directory&, std::string_view, NativeHandle, std::int64_t) noexcept {}

OsStatus truncateTo(NativeHandle file, std::int64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (!::SetFileInformationByHandle(toHandle(file), FileEndOfFileInfo, &end, sizeof end)) return lastError();
    return {};
}

OsStatus closeFile(NativeHandle file) {
    if (!::CloseHandle(toHandle(file))) return lastError();
    return {};
}

OsStatus visitDirectory(const Directory& directory, const std::function<bool(std::string_view)>& visit) {
    std::wstring pattern = directory.path.native();
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // Not even "." came back: the directory has been removed meanwhile.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return {};
        return lastError();
    }
    OsStatus failure;
    for (;;) {
        const std::wstring_view wide(entry.cFileName);
        Text name;
        // An entry whose name is not well-formed UTF-16 cannot equal any name we are given.
        if (wide != L"." && wide != L".." && narrowName(entry.cFileName, name) && !visit(name)) break;
        if (!::FindNextFileW(search, &entry)) {
            if (::GetLastError() != ERROR_NO_MORE_FILES) failure = lastError();
            break;
        }
    }
    ::FindClose(search);
    return failure;
}

// Windows ends a console program at Ctrl-C on a thread of its own; there is no signal
// mask to hold it with, and the one write is as far as the mend reaches there.
void holdEndingSignals() noexcept {}
void releaseEndingSignals() noexcept {}
bool endingSignalWaiting() noexcept { return false; }

bool nameAllowed(std::string_view name) {
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32) return false;
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;  // ':' opens a stream
    }
    // Windows drops trailing dots and blanks, so the file made would not have the name asked
    // for. The name is checked as it will be used, cut to its first 255 characters.
    for (const std::string_view used : {name, name.substr(0, maxNameLength)}) {
        if (!used.empty() && (used.back() == '.' || used.back() == ' ')) return false;
    }
    return !deviceName(name);
}

namespace {

SystemStatus systemStatus(DWORD code) {
    SystemStatus status;
    status.code = static_cast<int>(code);
    status.nameTaken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    status.unsupported = code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
    return status;
}

SystemStatus lastStatus() { return systemStatus(::GetLastError()); }

}  // namespace

// Windows deletes a file on its last close only once it has had a name.
SystemStatus createUnnamed(const std::filesystem::path&, NativeHandle&) { return systemStatus(ERROR_NOT_SUPPORTED); }

SystemStatus createExclusive(const std::filesystem::path& path, NativeHandle& file) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastStatus();
    file = fromHandle(handle);
    return {};
}

SystemStatus writeAll(NativeHandle file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD done = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
        if (!::WriteFile(toHandle(file), bytes.data(), wanted, &done, nullptr)) return lastStatus();
        if (done == 0) return systemStatus(ERROR_DISK_FULL);
        bytes.remove_prefix(done);
    }
    return {};
}

SystemStatus readAt(NativeHandle file, std::int64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX));
    if (!::ReadFile(toHandle(file), buffer, wanted, &read, &at) && ::GetLastError() != ERROR_HANDLE_EOF) return lastStatus();
    got = read;
    return {};
}

SystemStatus syncToDisk(NativeHandle file) {
    if (!::FlushFileBuffers(toHandle(file))) return lastStatus();
    return {};
}

SystemStatus closeHandle(NativeHandle file) {
    if (!::CloseHandle(toHandle(file))) return lastStatus();
    return {};
}

SystemStatus nameUnnamed(NativeHandle, const std::filesystem::path&) { return systemStatus(ERROR_NOT_SUPPORTED); }

SystemStatus linkEntry(const std::filesystem::path& existing, const std::filesystem::path& path) {
    if (!::CreateHardLinkW(path.c_str(), existing.c_str(), nullptr)) return lastStatus();
    return {};
}

SystemStatus renameEntry(const std::filesystem::path& from, const std::filesystem::path& path) {
    if (!::MoveFileExW(from.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return lastStatus();
    return {};
}

SystemStatus removeEntry(const std::filesystem::path& path) {
    if (!::DeleteFileW(path.c_str())) return lastStatus();
    return {};
}

SystemStatus entryKind(const std::filesystem::path& path, EntryKind& kind) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return systemStatus(code);
        kind = EntryKind::none;
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        kind = EntryKind::link;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        kind = EntryKind::other;
    } else {
        kind = EntryKind::regular;
    }
    return {};
}

std::string systemReason(int code) {
    wchar_t* words = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&words), 0,
                                          nullptr);
    Text reason;
    if (length > 0 && words != nullptr) narrowName(words, reason);
    if (words != nullptr) ::LocalFree(words);
    // The system's text ends in a full stop and a line end.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    if (reason.empty()) reason = "Windows error " + std::to_string(code);
    return reason;
}

}  // namespace tamrix::os
