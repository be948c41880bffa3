#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "files/os_file.h"

namespace tamrix::os {
namespace {

OsStatus lastError() { return runErrorFromSystem(errno); }

int fd(NativeHandle handle) { return static_cast<int>(handle); }

// The call again for as long as a signal interrupts it before it has done anything.
template <typename Call>
auto retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Whether the directory has been removed since it was opened, or before (a shell can stay
// in a directory that another program removes).
bool directoryRemoved(const Directory& directory) {
    struct stat status {};
    return ::fstat(fd(directory.handle), &status) == 0 && status.st_nlink == 0;
}

// Names reach the system as C strings; the callers have refused names holding a NUL.
// Gives the error code, or 0.
int openAt(const Directory& directory, std::string_view name, int flags, NativeHandle& file) {
    const std::string cName(name);
    const auto result = retried([&] { return ::openat(fd(directory.handle), cName.c_str(), flags | O_CLOEXEC, 0666); });
    if (result < 0) {
        // What is missing then is the path, not the entry: a removed directory holds nothing
        // and takes nothing new.
        if (errno == ENOENT && directoryRemoved(directory)) return ENOTDIR;
        return errno;
    }
    file = result;
    return 0;
}

OsStatus statusOf(int code) {
    if (code == 0) return {};
    return runErrorFromSystem(code);
}

}  // namespace

RunError runErrorFromSystem(int code) {
    switch (code) {
        case ENOENT: return RunError::fileNotFound;
        case ENOTDIR: return RunError::pathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY: return RunError::accessDenied;
        case EMFILE:
        case ENFILE: return RunError::tooManyFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return RunError::diskFull;
        case EROFS: return RunError::writeProtected;
        case EIO: return RunError::dataError;
        case ENXIO:
        case ENODEV: return RunError::deviceFailure;
#ifdef ENOMEDIUM
        case ENOMEDIUM: return RunError::driveNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE: return RunError::dataError;
#endif
        default: return RunError::fileSystemFailure;
    }
}

OsStatus openDirectory(const std::filesystem::path& path, Directory& directory) {
    const auto result = retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (result < 0) {
        // Whatever is missing here lies on the path to the file, not the file itself.
        if (errno == ENOENT || errno == ENOTDIR) return RunError::pathNotFound;
        return lastError();
    }
    directory.path = path;
    directory.handle = result;
    return {};
}

void closeDirectory(Directory& directory) noexcept {
    if (directory.handle != noHandle) ::close(fd(directory.handle));
    directory.handle = noHandle;
}

OsStatus openForReading(const Directory& directory, std::string_view name, NativeHandle& file) {
    return statusOf(openAt(directory, name, O_RDONLY, file));
}

namespace {

// An appended file is opened without waiting (a FIFO nobody reads would hold the run
// forever). An opening that would have waited is refused unless the entry is a character
// device; what an opened file is, appendedFileFacts looks at once, under the lock.
int openNotWaiting(const Directory& directory, std::string_view name, int flags, NativeHandle& file) {
    const int code = openAt(directory, name, flags | O_NONBLOCK, file);
    if (code == ENXIO || code == EWOULDBLOCK) {
        struct stat status {};
        const std::string cName(name);
        if (::fstatat(fd(directory.handle), cName.c_str(), &status, 0) == 0 && !S_ISCHR(status.st_mode)) return EACCES;
    }
    return code;
}

}  // namespace

OsStatus openForAppending(const Directory& directory, std::string_view name, NativeHandle& file) {
    return statusOf(openNotWaiting(directory, name, O_WRONLY | O_APPEND, file));
}

OsStatus createForAppending(const Directory& directory, std::string_view name, NativeHandle& file, bool& exists) {
    // O_EXCL also keeps a dangling symbolic link from creating a file somewhere else.
    const int code = openNotWaiting(directory, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, file);
    exists = code == EEXIST;
    return statusOf(code);
}

bool entryExists(const Directory& directory, std::string_view name) {
    const std::string cName(name);
    struct stat status {};
    return ::fstatat(fd(directory.handle), cName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

OsStatus lockFile(NativeHandle file) {
    const auto result = retried([&] { return ::flock(fd(file), LOCK_EX); });
    if (result < 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) return lastError();
    return {};
}

OsStatus readSome(NativeHandle file, char* buffer, std::size_t size, std::size_t& got) {
    const auto result = retried([&] { return ::read(fd(file), buffer, size); });
    if (result < 0) return lastError();
    got = static_cast<std::size_t>(result);
    return {};
}

OsStatus writeSome(NativeHandle file, const char* data, std::size_t size, std::size_t& written) {
    const auto result = retried([&] { return ::write(fd(file), data, size); });
    if (result < 0) return lastError();
    written = static_cast<std::size_t>(result);
    return {};
}

namespace {

FileFacts factsOf(const struct stat& status) {
    FileFacts facts;
    facts.length = static_cast<std::int64_t>(status.st_size);
    facts.regular = S_ISREG(status.st_mode);
    facts.volume = static_cast<std::uint64_t>(status.st_dev);
    facts.index = static_cast<std::uint64_t>(status.st_ino);
    return facts;
}

}  // namespace

OsStatus fileFacts(NativeHandle file, FileFacts& facts) {
    struct stat status {};
    if (::fstat(fd(file), &status) != 0) return lastError();
    facts = factsOf(status);
    return {};
}

OsStatus entryFacts(const Directory& directory, std::string_view name, FileFacts& facts) {
    const std::string cName(name);
    struct stat status {};
    if (::fstatat(fd(directory.handle), cName.c_str(), &status, 0) != 0) return lastError();
    facts = factsOf(status);
    return {};
}

OsStatus appendedFileFacts(NativeHandle file, FileFacts& facts) {
    struct stat status {};
    if (::fstat(fd(file), &status) != 0) return lastError();
    if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) return RunError::accessDenied;
    facts = factsOf(status);
    // Opened without waiting; on a plain file the flag changes nothing.
    if (S_ISCHR(status.st_mode)) ::fcntl(fd(file), F_SETFL, ::fcntl(fd(file), F_GETFL) & ~O_NONBLOCK);
    return {};
}

void bringLastPageIn(const Directory& directory, std::string_view name, NativeHandle file, std::int64_t length) noexcept {
    const long page = ::sysconf(_SC_PAGESIZE);
    // A write that starts a page of its own has nothing to read first.
    if (length <= 0 || page <= 0 || length % page == 0) return;
    NativeHandle reader = noHandle;
    if (openAt(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, reader) != 0) return;
    struct stat appended {};
    struct stat read {};
    if (::fstat(fd(file), &appended) == 0 && ::fstat(fd(reader), &read) == 0 && appended.st_dev == read.st_dev &&
        appended.st_ino == read.st_ino) {
        // One byte brings in the whole page that holds it.
        char byte = 0;
        (void)retried([&] { return ::pread(fd(reader), &byte, 1, static_cast<off_t>(length - 1)); });
    }
    ::close(fd(reader));
}

OsStatus truncateTo(NativeHandle file, std::int64_t length) {
    const auto result = retried([&] { return ::ftruncate(fd(file), static_cast<off_t>(length)); });
    if (result < 0) return lastError();
    return {};
}

OsStatus closeFile(NativeHandle file) {
    // The descriptor is released even when close reports EINTR; retrying could close
    // a descriptor that another open has been given meanwhile.
    if (::close(fd(file)) != 0 && errno != EINTR) return lastError();
    return {};
}

OsStatus visitDirectory(const Directory& directory, const std::function<bool(std::string_view)>& visit) {
    NativeHandle listing = noHandle;
    if (auto failure = statusOf(openAt(directory, ".", O_RDONLY | O_DIRECTORY, listing))) return failure;
    DIR* stream = ::fdopendir(fd(listing));
    if (stream == nullptr) {
        const OsStatus failure = lastError();
        ::close(fd(listing));
        return failure;
    }
    OsStatus failure;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) failure = lastError();
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!visit(name)) break;
    }
    ::closedir(stream);
    return failure;
}

namespace {

sigset_t savedMask;

}  // namespace

// Every signal whose default ends the process, but those the program raises on itself
// by a fault (which must not wait) and the two that cannot be held.
void holdEndingSignals() noexcept {
    sigset_t held;
    sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&held, fault);
    ::sigprocmask(SIG_BLOCK, &held, &savedMask);
}

// A write held back by the file-size limit has failed and is reported as such; the
// SIGXFSZ it raised is taken here, so the release does not end the run after the fact.
void releaseEndingSignals() noexcept {
    sigset_t pending;
    if (::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
        sigset_t sizeLimit;
        sigemptyset(&sizeLimit);
        sigaddset(&sizeLimit, SIGXFSZ);
        const timespec now{};
        while (::sigtimedwait(&sizeLimit, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::sigprocmask(SIG_SETMASK, &savedMask, nullptr);
}

bool endingSignalWaiting() noexcept {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    // Those whose default is to be ignored, or to stop the process, end nothing.
    for (const int harmless : {SIGCHLD, SIGWINCH, SIGURG, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ}) {
        sigdelset(&pending, harmless);
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
}

bool nameAllowed(std::string_view) { return true; }

namespace {

SystemStatus systemStatus(int code) {
    SystemStatus status;
    status.code = code;
    status.nameTaken = code == EEXIST;
    // EPERM is how some file systems without hard links (FAT) refuse one.
    status.unsupported = code == EOPNOTSUPP || code == ENOTSUP || code == EPERM;
    return status;
}

SystemStatus lastStatus() { return systemStatus(errno); }

}  // namespace

SystemStatus createUnnamed([[maybe_unused]] const std::filesystem::path& folder, NativeHandle& file) {
#ifdef O_TMPFILE
    const auto result = retried([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
    if (result >= 0) {
        file = result;
        return {};
    }
    SystemStatus status = lastStatus();
    // A kernel or file system without such files: EISDIR from before O_TMPFILE, EINVAL.
    if (errno == EISDIR || errno == EINVAL) status.unsupported = true;
    return status;
#else
    SystemStatus status = systemStatus(EOPNOTSUPP);
    status.unsupported = true;
    return status;
#endif
}

SystemStatus createExclusive(const std::filesystem::path& path, NativeHandle& file) {
    const auto result =
        retried([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (result < 0) return lastStatus();
    file = result;
    return {};
}

SystemStatus writeAll(NativeHandle file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto result = retried([&] { return ::write(fd(file), bytes.data(), bytes.size()); });
        if (result < 0) return lastStatus();
        if (result == 0) return systemStatus(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(result));
    }
    return {};
}

SystemStatus readAt(NativeHandle file, std::int64_t offset, char* buffer, std::size_t size, std::size_t& got) {
    const auto result = retried([&] { return ::pread(fd(file), buffer, size, static_cast<off_t>(offset)); });
    if (result < 0) return lastStatus();
    got = static_cast<std::size_t>(result);
    return {};
}

SystemStatus syncToDisk(NativeHandle file) {
    if (retried([&] { return ::fsync(fd(file)); }) != 0) return lastStatus();
    return {};
}

SystemStatus closeHandle(NativeHandle file) {
    // Released even when close reports EINTR; see closeFile.
    if (::close(fd(file)) != 0 && errno != EINTR) return lastStatus();
    return {};
}

SystemStatus nameUnnamed(NativeHandle file, const std::filesystem::path& path) {
#ifdef AT_EMPTY_PATH
    // Through the descriptor itself where the process may; else through its /proc name.
    if (::linkat(fd(file), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return {};
    if (errno == EEXIST) return lastStatus();
    const std::string byNumber = "/proc/self/fd/" + std::to_string(fd(file));
    if (::linkat(AT_FDCWD, byNumber.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    SystemStatus status = lastStatus();
    status.unsupported = false;  // the file exists; only its naming failed
    return status;
#else
    (void)file;
    (void)path;
    return systemStatus(EOPNOTSUPP);
#endif
}

SystemStatus linkEntry(const std::filesystem::path& existing, const std::filesystem::path& path) {
    if (::link(existing.c_str(), path.c_str()) != 0) return lastStatus();
    return {};
}

SystemStatus renameEntry(const std::filesystem::path& from, const std::filesystem::path& path) {
    if (::rename(from.c_str(), path.c_str()) != 0) return lastStatus();
    return {};
}

SystemStatus removeEntry(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return lastStatus();
    return {};
}

SystemStatus entryKind(const std::filesystem::path& path, EntryKind& kind) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) return lastStatus();
        kind = EntryKind::none;
        return {};
    }
    kind = S_ISREG(status.st_mode) ? EntryKind::regular : S_ISLNK(status.st_mode) ? EntryKind::link
                                                                                  : EntryKind::other;
    return {};
}

std::string systemReason(int code) { return std::strerror(code); }

}  // namespace tamrix::os
