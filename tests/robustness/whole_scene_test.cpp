// After any run an appended file holds its earlier bytes and then zero or one whole copy of
// what the run writes, whatever happens to the run: signals at any moment, a kill, other
// runs appending at once, memory that runs out, an info.txt that comes slowly, an output
// file that would make the run wait. Each case says what is shown, the exit status, and
// checks every earlier byte.
#include <fcntl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "robustness/launch.h"
#include "run_error.h"
#include "support/scratch.h"
#include "support/system_call.h"

namespace tamrix {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::Limits;
using testing::Outcome;
using testing::ScratchDir;

const std::string& exampleInfo = testing::exampleInfo();
const std::string earlierBytes = "// the user's own lines, kept by every run\r\n";

// One job of the program and the file it appends to.
struct Job {
    const char* word;
    const char* file;
};
constexpr Job jobs[] = {{"1", "mandel.pov"}, {"2", "mandel.pov"}, {"makedoc", "tamrix.doc"}};

// What one undisturbed run of the job appends.
const std::string& cleanCopy(const Job& job) { return testing::cleanOutput(job.word, job.file); }

// How many whole copies follow the earlier bytes; -1 if anything else is there.
int wholeCopies(const std::string& bytes, const std::string& earlier, const std::string& copy) {
    if (bytes.compare(0, earlier.size(), earlier) != 0 || bytes.size() < earlier.size()) return -1;
    const std::size_t rest = bytes.size() - earlier.size();
    if (rest % copy.size() != 0) return -1;
    for (std::size_t at = earlier.size(); at < bytes.size(); at += copy.size())
        if (bytes.compare(at, copy.size(), copy) != 0) return -1;
    return static_cast<int>(rest / copy.size());
}

using testing::haveStrace;

void sleepFor(int microseconds) { std::this_thread::sleep_for(std::chrono::microseconds(microseconds)); }

// Waits for the run; one that has not ended after ten seconds is killed, so that a run that
// waits forever fails its case (outcome.exited false) instead of hanging the suite.
Outcome finishWithinTenSeconds(Child& child) {
    std::atomic<bool> ended{false};
    std::thread watchdog([pid = child.pid, &ended] {
        for (int i = 0; i < 100 && !ended; ++i) sleepFor(100000);
        if (!ended) ::kill(pid, SIGKILL);
    });
    const Outcome outcome = testing::finish(child);
    ended = true;
    watchdog.join();
    return outcome;
}

// A conversion whose info.txt is a FIFO, and the end the test feeds it from (-1 if none).
std::pair<Child, int> startWithInfoFromAPipe(const ScratchDir& dir) {
    if (::mkfifo((dir / "info.txt").c_str(), 0666) != 0) return {Child{}, -1};
    Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path());
    return {child, ::open((dir / "info.txt").c_str(), O_WRONLY | O_CLOEXEC)};
}

// What the run has written to its standard output so far, without waiting for more.
std::string shownSoFar(const Child& child) {
    std::string shown;
    char buffer[4096];
    const int flags = ::fcntl(child.output, F_GETFL);
    ::fcntl(child.output, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t got; (got = ::read(child.output, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    ::fcntl(child.output, F_SETFL, flags);
    return shown;
}

// ---------------------------------------------------------------------------------------
// Signals.

// A signal at a moment of the run: it ends the run as the signal asks, and the file holds
// the earlier bytes and zero or one whole scene. Under strace each write waits a while at
// its entry, so that the signal also meets the run in and around its write.
struct SignalCase {
    int signal;
    int afterMicroseconds;
    bool slowWrites;
};

// The soak runs the same cases many times over; the default run a few of each.
void expectWholeAfterSignal(const SignalCase& c, const Job& job, bool withEarlier) {
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    if (withEarlier) dir.write(job.file, earlierBytes);
    std::vector<std::string> command = {TAMRIX_BINARY, job.word};
    if (c.slowWrites)
        command.insert(command.begin(), {"strace", "-o", "/dev/null", "-e", "trace=write", "-e",
                                         "inject=write:delay_enter=3000"});
    Child child = testing::start(command, dir.path());
    sleepFor(c.afterMicroseconds);
    // Under strace the program is its child; the signal goes to the program.
    pid_t target = child.pid;
    if (c.slowWrites) {
        for (int tries = 0; tries < 2000; ++tries) {
            std::ifstream children("/proc/" + std::to_string(child.pid) + "/task/" + std::to_string(child.pid) + "/children");
            pid_t traced = 0;
            if (children >> traced) {
                target = traced;
                break;
            }
            sleepFor(100);
        }
    }
    ::kill(target, c.signal);
    const Outcome outcome = testing::finish(child);
    const std::string bytes = dir.exists(job.file) ? dir.read(job.file) : std::string();
    const int copies = wholeCopies(bytes, withEarlier ? earlierBytes : std::string(), cleanCopy(job));
    EXPECT_TRUE(copies == 0 || copies == 1) << "signal " << c.signal << " after " << c.afterMicroseconds
                                            << " us: the file holds " << bytes.size() << " bytes, not whole copies";
    if (c.slowWrites) return;  // strace reports the end its own way
    // The run either ended before the signal came, or as the signal asks.
    if (outcome.exited) {
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        EXPECT_EQ(copies, 1);
    } else {
        EXPECT_EQ(-outcome.status, c.signal) << outcome.out;
    }
}

TEST(Signals, EverySignalAtSeveralMomentsLeavesZeroOrOneWholeScene) {
    const bool strace = haveStrace();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
        for (const int after : {0, 300, 1000, 2500, 6000}) {
            for (const bool slow : {false, true}) {
                if (slow && !strace) continue;
                SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(after) + " us" +
                             (slow ? ", writes slowed" : ""));
                expectWholeAfterSignal({signal, slow ? after * 4 : after, slow}, jobs[1], true);
            }
        }
    }
    if (!strace && std::getenv("TAMRIX_TEST_LAUNCHER") == nullptr)
        GTEST_SKIP() << "strace is missing: the moments inside the write were not reached";
}

// The soak: at least 2,000 runs per signal (TAMRIX_SOAK_RUNS to change it), each
// interrupted at a random moment of its first 3 ms, the three jobs in turn.
class SignalSoak : public ::testing::TestWithParam<int> {};

TEST_P(SignalSoak, ThousandsOfInterruptedRunsLeaveOnlyWholeCopies) {
    const int signal = GetParam();
    // Under an emulator a run takes some ten times as long: fewer runs, later moments.
    const bool emulated = std::getenv("TAMRIX_TEST_LAUNCHER") != nullptr;
    const char* count = std::getenv("TAMRIX_SOAK_RUNS");
    const int runs = count != nullptr ? std::atoi(count) : emulated ? 200
                                                                    : 2000;
    const unsigned latest = emulated ? 30000 : 3000;
    std::mt19937 random(static_cast<unsigned>(signal));
    int interrupted = 0;
    int partial = 0;
    int wrongEnding = 0;
    for (int i = 0; i < runs; ++i) {
        const Job& job = jobs[i % 3];
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        dir.write(job.file, earlierBytes);
        Child child = testing::start({TAMRIX_BINARY, job.word}, dir.path());
        sleepFor(static_cast<int>(random() % latest));
        ::kill(child.pid, signal);
        const Outcome outcome = testing::finish(child);
        if (!outcome.exited) ++interrupted;
        const int copies = wholeCopies(dir.read(job.file), earlierBytes, cleanCopy(job));
        if (copies != 0 && copies != 1) ++partial;
        if ((outcome.exited && (outcome.status != 0 || copies != 1)) || (!outcome.exited && -outcome.status != signal))
            ++wrongEnding;
    }
    std::cout << "signal " << signal << ": " << runs << " runs, " << interrupted << " ended by the signal, " << partial
              << " partial or interleaved copies, " << wrongEnding << " other endings\n";
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(wrongEnding, 0);
}

// 32 and 33 are the real-time signals the C library keeps for itself (see heldSignals).
INSTANTIATE_TEST_SUITE_P(EverySignal, SignalSoak, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL, 32, 33));

// Whether the process sleeps in write(2) on a file whose path ends in /name: the kernel
// shows a system call in /proc/PID/syscall only while the caller sleeps in it.
bool seenWritingTo(pid_t pid, const std::string& name) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptor;
    if (!(syscall >> number >> descriptor) || number != SYS_write) return false;
    std::error_code error;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16)), error);
    return !error && target.filename() == name;
}

// kill -9, which cannot be held, as soon as the run is seen waiting inside its write, with
// the scene file's last page dropped from memory so that a write into it would have to
// read it from the disk first. The system stops a write at a page boundary when SIGKILL
// comes meanwhile; the run brings that page in before it writes, so the write only copies.
// It reads the page through the descriptor it appends with, so it can also where no other
// descriptor is left (ulimit -n 6). A file on a tmpfs keeps its pages, and tells nothing
// either way.
TEST(Signals, AKillWhileTheWriteIsUnderWayAtAPageBoundaryLeavesTheScenesWhole) {
    if (std::getenv("TAMRIX_TEST_LAUNCHER") != nullptr) GTEST_SKIP() << "the emulator's own writes would be seen";
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall here";
    const std::string scene = cleanCopy(jobs[1]);
    struct Case {
        int earlierScenes;                // 3: the scene crosses the first page boundary, 6: the second
        std::optional<rlim_t> openFiles;  // 6: no descriptor left beside the run's own three
    };
    for (const Case c : {Case{3, std::nullopt}, Case{6, std::nullopt}, Case{3, 6}}) {
        const int earlierScenes = c.earlierScenes;
        SCOPED_TRACE(std::to_string(earlierScenes) + " earlier scenes" + (c.openFiles ? ", ulimit -n 6" : ""));
        Limits limits;
        limits.openFiles = c.openFiles;
        std::string earlier;
        for (int i = 0; i < earlierScenes; ++i) earlier += scene;
        int killed = 0;
        int torn = 0;
        for (int run = 0; run < 40; ++run) {
            const ScratchDir dir;
            dir.write("info.txt", exampleInfo);
            dir.write("mandel.pov", earlier);
            const int file = ::open((dir / "mandel.pov").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(file, 0);
            const bool dropped = ::fsync(file) == 0 && ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0;
            ::close(file);
            if (!dropped) GTEST_SKIP() << "the scene file's pages cannot be dropped here";
            Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path(), limits);
            int status = 0;
            while (::waitpid(child.pid, &status, WNOHANG) == 0) {
                if (seenWritingTo(child.pid, "mandel.pov")) {
                    ::kill(child.pid, SIGKILL);
                    ++killed;
                    break;
                }
            }
            (void)testing::finish(child);
            if (wholeCopies(dir.read("mandel.pov"), earlier, scene) < 0) ++torn;
        }
        std::cout << earlierScenes << " earlier scenes: 40 runs, " << killed << " killed inside the write, " << torn
                  << " torn\n";
        // Left waiting for the disk inside the write, about half the runs would be killed there
        // and torn; with the page brought in, hardly any run is even seen inside the write.
        EXPECT_LT(torn, 6);
    }
}

// Ctrl-C reaches a run that waits for a stalled info.txt, and the files stay as they were.
TEST(Signals, CtrlCEndsARunWaitingForAStalledPipe) {
    const ScratchDir dir;
    dir.write("mandel.pov", earlierBytes);
    auto [child, feed] = startWithInfoFromAPipe(dir);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(::write(feed, exampleInfo.data(), 100), 100);
    sleepFor(200000);
    ::kill(child.pid, SIGINT);
    const Outcome outcome = testing::finish(child);
    ::close(feed);
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(-outcome.status, SIGINT) << "a shell shows 130 for this";
    EXPECT_EQ(dir.read("mandel.pov"), earlierBytes);
}

// The signals whose default ends the run and that the program holds while it writes and
// cuts back (those it raises itself by a fault, and SIGKILL and SIGSTOP, cannot wait; SIGPIPE
// and SIGXFSZ it ignores). 32 and 33 are the real-time signals below SIGRTMIN that the C
// library keeps for itself and leaves out of the masks it is given: anyone may still send
// them, and by default they end a process.
const std::vector<int>& heldSignals() {
    static const std::vector<int> signals = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                             SIGVTALRM, SIGPROF, SIGIO, SIGPWR, 32, 33, SIGRTMIN, SIGRTMAX};
    return signals;
}

// The signals a process holds, from /proc/PID/status (its SigBlk line); 0 where not shown.
std::uint64_t heldMask(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// Whether the process is in a write to a descriptor that leads to `file`.
auto writingTo(pid_t pid, const fs::path& file) {
    return [pid, file](const testing::SystemCall& call) {
        return call.number == SYS_write && testing::descriptorTarget(pid, call.arguments[0]) == file.string();
    };
}

// The one write is held up at its start by strace; meanwhile the file-size limit of the
// running program is lowered (as another program may do), so that the write stops part way,
// and a signal comes. The program goes on to cut the file back, and only then ends as the
// signal asks: the file is its old bytes. A signal let through would end the run after the
// short write, with the half scene left in the file.
TEST(Signals, ASignalDuringAWriteThatStopsShortWaitsForTheCutBack) {
    if (!haveStrace()) GTEST_SKIP() << "needs strace, allowed to trace here and with no emulator in between, to hold the write up";
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    const std::string earlier = earlierBytes + cleanCopy(jobs[1]);
    for (const int signal : heldSignals()) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        dir.write("mandel.pov", earlier);
        const fs::path scene = fs::canonical(dir / "mandel.pov");
        Child tracer = testing::start(
            testing::underStrace(dir.path(), "mandel.pov", "write", "write:delay_enter=200000", {TAMRIX_BINARY, "2"}), dir.path());
        const pid_t program = testing::tracedChild(tracer.pid, TAMRIX_BINARY);
        ASSERT_TRUE(program > 0 && testing::waitForSystemCall(program, writingTo(program, scene)))
            << "the run never wrote its scene";
        const rlim_t room = earlier.size() + cleanCopy(jobs[1]).size() / 2;
        const rlimit lowered{room, room};
        EXPECT_EQ(::prlimit(program, RLIMIT_FSIZE, &lowered, nullptr), 0);
        ::kill(program, signal);
        const Outcome outcome = testing::finish(tracer);
        EXPECT_EQ(dir.read("mandel.pov"), earlier) << "the half scene was left behind the earlier ones";
        // strace cannot end itself by 32 or 33, which its C library keeps: it passes them on
        // as the status a shell shows for them.
        if (outcome.exited && (signal == 32 || signal == 33)) {
            EXPECT_EQ(outcome.status, 128 + signal) << outcome.out;
            continue;
        }
        EXPECT_FALSE(outcome.exited) << "exit status " << outcome.status << "\n"
                                     << outcome.out;
        EXPECT_EQ(-outcome.status, signal) << outcome.out;
    }
}

// A scene that cannot fit under the file-size limit is refused with 61 before any of it is
// written. strace holds a write to the scene file up at its end: a run that wrote the part
// that fits would be killed there, between the short write and its cut-back, and leave that
// part behind the earlier scenes.
TEST(Signals, ASceneThatCannotFitUnderTheFileSizeLimitIsNeverWritten) {
    if (!haveStrace()) GTEST_SKIP() << "needs strace, allowed to trace here and with no emulator in between, to hold the write up";
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    const std::string earlier = earlierBytes + cleanCopy(jobs[1]);
    for (const std::size_t room : {std::size_t{0}, cleanCopy(jobs[1]).size() / 2, cleanCopy(jobs[1]).size() - 1}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        dir.write("mandel.pov", earlier);
        const fs::path scene = fs::canonical(dir / "mandel.pov");
        Limits limits;
        limits.fileSize = earlier.size() + room;
        Child tracer = testing::start(
            testing::underStrace(dir.path(), "mandel.pov", "write", "write:delay_exit=200000", {TAMRIX_BINARY, "2"}), dir.path(), limits);
        const pid_t program = testing::tracedChild(tracer.pid, TAMRIX_BINARY);
        ASSERT_GT(program, 0);
        const bool wrote = testing::waitForSystemCall(program, writingTo(program, scene));
        if (wrote) ::kill(program, SIGKILL);
        const Outcome outcome = testing::finish(tracer);
        EXPECT_FALSE(wrote) << "the scene was written in part";
        EXPECT_EQ(dir.read("mandel.pov"), earlier);
        ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
        EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull)) << outcome.out;
    }
}

// A scene file that is a terminal whose output is stopped (Ctrl-S), or full (nobody reads
// it), would keep the run in its one write, with its signals held, for as long as the
// terminal likes: it is refused with 75 before anything is written, and the run ends at once.
// A run that waited is ended by the watchdog, and the case fails.
TEST(SlowFiles, ATerminalAsTheSceneFileIsRefusedAtOnce) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "output stopped" : "output full");
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) GTEST_SKIP() << "no pseudo-terminal here";
        const std::string side = ::ptsname(terminal);
        const int held = ::open(side.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(held, 0);
        termios modes{};
        ASSERT_EQ(::tcgetattr(held, &modes), 0);
        ::cfmakeraw(&modes);
        ASSERT_EQ(::tcsetattr(held, TCSANOW, &modes), 0);
        std::size_t filled = 0;
        if (stopped) {
            ASSERT_EQ(::tcflow(held, TCOOFF), 0);
        } else {
            const std::string filler(4096, '.');
            for (ssize_t put; (put = ::write(held, filler.data(), filler.size())) > 0;) filled += static_cast<std::size_t>(put);
            ASSERT_GT(filled, 0u);
        }
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        fs::create_symlink(side, dir / "mandel.pov");
        Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path());
        const Outcome outcome = finishWithinTenSeconds(child);
        if (stopped) ::tcflow(held, TCOON);
        std::string shown;
        char buffer[4096];
        ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(got));
        ::close(held);
        ::close(terminal);
        ASSERT_TRUE(outcome.exited) << "the run had to be killed: it waited for the terminal";
        EXPECT_EQ(outcome.status, errorNumber(RunError::accessDenied)) << outcome.out;
        EXPECT_EQ(testing::lastShownRow(outcome.out), testing::reportLine(RunError::accessDenied, Site::openSceneFile));
        EXPECT_EQ(shown.size(), filled) << "the terminal got a part of the scene";
    }
}

// The same in a plain file, with strace holding the write up at its start: the scene goes
// in whole, then the signal ends the run.
TEST(Signals, ASigtermDuringTheWriteOfAPlainFileEndsTheRunAfterIt) {
    if (!haveStrace()) GTEST_SKIP() << "needs strace, allowed to trace here and with no emulator in between, to hold the write up";
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    dir.write("mandel.pov", earlierBytes);
    const fs::path scene = fs::canonical(dir / "mandel.pov");
    Child tracer =
        testing::start(testing::underStrace(dir.path(), "mandel.pov", "write", "write:delay_enter=200000", {TAMRIX_BINARY, "2"}), dir.path());
    const pid_t program = testing::tracedChild(tracer.pid, TAMRIX_BINARY);
    ASSERT_TRUE(program > 0 && testing::waitForSystemCall(program, writingTo(program, scene)))
        << "the run never wrote its scene";
    // Every signal is held there but the ones a fault raises, and SIGKILL and SIGSTOP, which
    // cannot be held.
    std::uint64_t expected = ~std::uint64_t{0};
    for (const int open : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGKILL, SIGSTOP})
        expected &= ~(std::uint64_t{1} << (open - 1));
    EXPECT_EQ(heldMask(program), expected) << std::hex << "held " << heldMask(program) << ", not " << expected;
    ::kill(program, SIGTERM);
    const Outcome outcome = testing::finish(tracer);
    EXPECT_EQ(wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1])), 1);
    EXPECT_FALSE(outcome.exited) << "exit status " << outcome.status << ": the signal was lost\n"
                                 << outcome.out;
    EXPECT_EQ(-outcome.status, SIGTERM) << outcome.out;
}

// ---------------------------------------------------------------------------------------
// Runs at once.

// 40 runs of each job into one file: 40 whole copies, in whatever order, every run ends well.
TEST(RunsAtOnce, FortyRunsGiveFortyWholeCopies) {
    for (const Job& job : jobs) {
        for (const bool withEarlier : {true, false}) {
            SCOPED_TRACE(std::string(job.word) + (withEarlier ? ", earlier bytes" : ", no file before"));
            const ScratchDir dir;
            dir.write("info.txt", exampleInfo);
            if (withEarlier) dir.write(job.file, earlierBytes);
            std::vector<Child> children;
            for (int i = 0; i < 40; ++i) children.push_back(testing::start({TAMRIX_BINARY, job.word}, dir.path()));
            for (Child& child : children) {
                const Outcome outcome = testing::finish(child);
                EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.status << "\n"
                                                                   << outcome.out;
            }
            EXPECT_EQ(wholeCopies(dir.read(job.file), withEarlier ? earlierBytes : "", cleanCopy(job)), 40);
        }
    }
}

// Runs that fail for want of room beside runs that succeed: the failing ones cut back only
// their own bytes, never a scene another run wrote, and never remove the file.
TEST(RunsAtOnce, FailingRunsBesideSucceedingOnesTakeNothingOfTheirs) {
    const Job& job = jobs[1];
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    dir.write(job.file, earlierBytes);
    Limits noRoom;
    noRoom.fileSize = earlierBytes.size() + cleanCopy(job).size() / 2;
    std::vector<Child> succeeding;
    std::vector<Child> failing;
    for (int i = 0; i < 20; ++i) {
        succeeding.push_back(testing::start({TAMRIX_BINARY, job.word}, dir.path()));
        failing.push_back(testing::start({TAMRIX_BINARY, job.word}, dir.path(), noRoom));
    }
    for (Child& child : succeeding) {
        const Outcome outcome = testing::finish(child);
        EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.out;
    }
    for (Child& child : failing) {
        const Outcome outcome = testing::finish(child);
        ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status;
        EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull)) << outcome.out;
        EXPECT_EQ(testing::lastShownRow(outcome.out).rfind("Error 61  at pgm-ctr: 5", 0), 0u) << outcome.out;
    }
    EXPECT_EQ(wholeCopies(dir.read(job.file), earlierBytes, cleanCopy(job)), 20);
}

// A run waiting for another run's lock is not stuck for good: it appends once the lock goes.
// While it waits, its whole announcement, "Done!" included, is on the screen.
TEST(RunsAtOnce, ARunWaitsForTheLockThenAppends) {
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    dir.write("mandel.pov", earlierBytes);
    const int held = ::open((dir / "mandel.pov").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path());
    sleepFor(500000);
    const std::string shown = shownSoFar(child);
    EXPECT_NE(shown.find("Done!"), std::string::npos) << shown;
    EXPECT_EQ(dir.read("mandel.pov"), earlierBytes);
    ::close(held);
    const Outcome outcome = testing::finish(child);
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.out;
    EXPECT_EQ(wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1])), 1);
}

// The lock is exclusive, and the length is taken under it. Another holder of the lock (a run
// of another program, or of this one) is here the test itself, and the run's waiting is seen
// in /proc, not guessed: a run that waits for the lock stands in flock.
auto waitingForTheLock() {
    return [](const testing::SystemCall& call) { return call.number == SYS_flock && call.sleeping; };
}

// A run waits while another holds the file locked, even only shared, and appends once it is free.
TEST(RunsAtOnce, ARunWaitsWhileAnotherHoldsTheLockEvenShared) {
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    for (const int kind : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(kind == LOCK_SH ? "held shared" : "held exclusive");
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        dir.write("mandel.pov", earlierBytes);
        const int holder = ::open((dir / "mandel.pov").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, kind), 0);
        Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path());
        const bool waited = testing::waitForSystemCall(child.pid, waitingForTheLock());
        const std::string meanwhile = dir.read("mandel.pov");
        ::close(holder);
        const Outcome outcome = testing::finish(child);
        EXPECT_TRUE(waited) << "the run did not wait for the lock";
        EXPECT_EQ(meanwhile, earlierBytes);
        EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.out;
        EXPECT_EQ(wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1])), 1);
    }
}

// A run waits for the lock; the holder appends a scene of its own and lets go; the run then
// fails for want of room and cuts the file back: to its length when it got the lock, so the
// holder's scene stays.
TEST(RunsAtOnce, TheCutBackOfAWaitingRunKeepsWhatTheHolderAppended) {
    if (!testing::systemCallsVisible()) GTEST_SKIP() << "/proc does not show the program's system calls here (no syscall file, or an emulator in between)";
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    dir.write("mandel.pov", earlierBytes);
    const std::string holders = cleanCopy(jobs[0]);
    const int holder = ::open((dir / "mandel.pov").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Limits noRoom;
    noRoom.fileSize = earlierBytes.size() + holders.size() + cleanCopy(jobs[1]).size() / 2;
    Child child = testing::start({TAMRIX_BINARY, "2"}, dir.path(), noRoom);
    const bool waited = testing::waitForSystemCall(child.pid, waitingForTheLock());
    EXPECT_EQ(::write(holder, holders.data(), holders.size()), static_cast<ssize_t>(holders.size()));
    ::close(holder);
    const Outcome outcome = testing::finish(child);
    EXPECT_TRUE(waited) << "the run did not wait for the lock";
    ASSERT_TRUE(outcome.exited) << outcome.out;
    EXPECT_EQ(outcome.status, errorNumber(RunError::diskFull)) << outcome.out;
    EXPECT_EQ(dir.read("mandel.pov"), earlierBytes + holders);
}

// ---------------------------------------------------------------------------------------
// Memory that runs out.

#ifdef TAMRIX_FAILING_NEW
// A run of the build whose allocator fails allocation `n` (and, unless `once`, every later
// one), on the example view and a file holding the earlier bytes; how many whole copies
// of the job's text the file holds after it.
struct FailedAllocationRun {
    Outcome outcome;
    int copies = 0;
};

FailedAllocationRun runWithAllocationFailing(const Job& job, int n, bool once) {
    const ScratchDir dir;
    dir.write("info.txt", exampleInfo);
    dir.write(job.file, earlierBytes);
    Limits limits;
    limits.environment = {{"TAMRIX_FAIL_ALLOCATION", std::to_string(n)}};
    if (once) limits.environment.emplace_back("TAMRIX_FAIL_ONCE", "1");
    FailedAllocationRun run{testing::run({TAMRIX_FAILING_NEW, job.word}, dir.path(), limits)};
    run.copies = wholeCopies(dir.read(job.file), earlierBytes, cleanCopy(job));
    return run;
}
#endif

// Each allocation of a run in turn fails, in a build of the program for this test alone:
// the run ends with the report for 14 (or, where not even that can be shown, silently)
// and exit status 14, nothing on standard error, the file with zero or one whole copy.
TEST(OutOfMemory, EveryAllocationThatFailsEndsInError14) {
#ifndef TAMRIX_FAILING_NEW
    GTEST_SKIP() << "no build of the program with a failing allocator here";
#else
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.word);
        bool reachedTheEnd = false;
        for (int n = 0; n < 2000 && !reachedTheEnd; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            const auto [outcome, copies] = runWithAllocationFailing(job, n, false);
            ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status << "\n"
                                        << outcome.out;
            if (outcome.status == 0) {
                reachedTheEnd = true;
                EXPECT_EQ(copies, 1);
                continue;
            }
            EXPECT_EQ(outcome.status, errorNumber(RunError::outOfTextSpace)) << outcome.out;
            EXPECT_EQ(outcome.out.find("terminate"), std::string::npos) << outcome.out;
            const std::string last = testing::lastShownRow(outcome.out);
            if (!last.empty() && last.rfind("Error", 0) == 0) {
                EXPECT_EQ(last, testing::reportLine(RunError::outOfTextSpace, Site::runMemory));
            }
            EXPECT_EQ(copies, 0);
        }
        EXPECT_TRUE(reachedTheEnd);
    }
#endif
}

// One allocation fails in the middle of the run and later ones succeed, as when another
// program takes the memory for a moment: the run shows the report for 14 at 102 and ends with
// status 14, and the file gets nothing. Only allocations made before anything can be shown
// may end the run without the report.
TEST(OutOfMemory, AnAllocationThatFailsOnceIsReportedAsError14) {
#ifndef TAMRIX_FAILING_NEW
    GTEST_SKIP() << "no build of the program with a failing allocator here";
#else
    const std::string report = testing::reportLine(RunError::outOfTextSpace, Site::runMemory);
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.word);
        bool reachedTheEnd = false;
        bool reported = false;
        int reports = 0;
        for (int n = 0; n < 2000 && !reachedTheEnd; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails, the later ones succeed");
            const auto [outcome, copies] = runWithAllocationFailing(job, n, true);
            ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status << "\n"
                                        << outcome.out;
            if (outcome.status == 0) {
                reachedTheEnd = true;
                EXPECT_EQ(copies, 1);
                continue;
            }
            EXPECT_EQ(outcome.status, errorNumber(RunError::outOfTextSpace)) << outcome.out;
            EXPECT_EQ(copies, 0);
            if (!reported && outcome.out.empty()) continue;  // before the screen was there
            reported = true;
            ++reports;
            EXPECT_EQ(testing::lastShownRow(outcome.out), report) << outcome.out;
        }
        EXPECT_TRUE(reachedTheEnd);
        EXPECT_GT(reports, 0) << "no failed allocation was reported";
    }
#endif
}

// A run that fails for want of info.txt (53), with memory running out from allocation `n`
// on: where it runs out before the report for 53 is whole on the screen, the report could
// not be made, and the run ends with 14, the number of what stopped it. A run that ends
// with 53 has shown its report.
TEST(OutOfMemory, MemoryThatRunsOutWhileTheReportIsMadeEndsInError14) {
#ifndef TAMRIX_FAILING_NEW
    GTEST_SKIP() << "no build of the program with a failing allocator here";
#else
    const std::string report = testing::reportLine(RunError::fileNotFound, Site::openInfoFile);
    bool reachedTheReport = false;
    for (int n = 0; n < 2000 && !reachedTheReport; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails, and every later one");
        const ScratchDir dir;
        Limits limits;
        limits.environment = {{"TAMRIX_FAIL_ALLOCATION", std::to_string(n)}};
        const Outcome outcome = testing::run({TAMRIX_FAILING_NEW, "2"}, dir.path(), limits);
        ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status << "\n"
                                    << outcome.out;
        const bool reported = testing::lastShownRow(outcome.out) == report;
        if (outcome.status == errorNumber(RunError::fileNotFound)) {
            EXPECT_TRUE(reported) << "ended with 53 without its report:\n"
                                  << outcome.out;
            reachedTheReport = reported;
            continue;
        }
        EXPECT_EQ(outcome.status, errorNumber(RunError::outOfTextSpace)) << outcome.out;
        EXPECT_FALSE(reported) << outcome.out;
    }
    EXPECT_TRUE(reachedTheReport);
#endif
}

// A real limit on the address space, raised step by step: below some limit the program
// cannot be loaded at all; above it every run ends in a whole scene or in error 14.
TEST(OutOfMemory, AnAddressSpaceLimitEndsInAWholeSceneOrError14) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker cannot run under an address space limit";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address checker cannot run under an address space limit";
#endif
#endif
    if (std::getenv("TAMRIX_TEST_LAUNCHER") != nullptr) GTEST_SKIP() << "the emulator needs room of its own";
    std::map<int, int> endings;
    bool loaded = false;
    for (rlim_t megabytes = 1; megabytes <= 64; ++megabytes) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        dir.write("mandel.pov", earlierBytes);
        Limits limits;
        limits.addressSpace = megabytes << 20;
        const Outcome outcome = testing::run({TAMRIX_BINARY, "2"}, dir.path(), limits);
        // A program linked statically that does not fit is ended by the kernel during exec,
        // with SIGSEGV and before it has shown anything; it is not the program's doing.
        if (!loaded && !outcome.exited && -outcome.status == SIGSEGV && outcome.out.empty()) continue;
        loaded = true;
        ASSERT_TRUE(outcome.exited) << "ended by signal " << -outcome.status << "\n"
                                    << outcome.out;
        ++endings[outcome.status];
        EXPECT_EQ(outcome.out.find("terminate"), std::string::npos) << outcome.out;
        const int copies = wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1]));
        if (outcome.status == 0) {
            EXPECT_EQ(copies, 1);
            break;
        }
        EXPECT_EQ(copies, 0);
        // The loader's own failure (127) comes before the program runs at all.
        if (outcome.status != 127) {
            EXPECT_EQ(outcome.status, errorNumber(RunError::outOfTextSpace)) << outcome.out;
        }
    }
    EXPECT_EQ(endings.count(0), 1u) << "no limit up to 64 MB let the run succeed";
#endif
}

// ---------------------------------------------------------------------------------------
// Files that come slowly or would make the run wait.

// info.txt from a FIFO fed a few bytes at a time gives the scene the same bytes in a plain
// file give.
TEST(SlowFiles, ASlowPipeAsInfoTxtGivesTheSameScene) {
    const ScratchDir dir;
    dir.write("mandel.pov", earlierBytes);
    auto [child, feed] = startWithInfoFromAPipe(dir);
    ASSERT_GE(feed, 0);
    for (std::size_t at = 0; at < exampleInfo.size(); at += 126) {
        const std::size_t size = std::min<std::size_t>(126, exampleInfo.size() - at);
        ASSERT_EQ(::write(feed, exampleInfo.data() + at, size), static_cast<ssize_t>(size));
        sleepFor(20000);
    }
    ::close(feed);
    const Outcome outcome = testing::finish(child);
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.out;
    EXPECT_EQ(wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1])), 1);
}

// A writer that keeps the FIFO open after the 15 lines does not hold the run: it ends as
// with a plain file. A run that waited is ended by the watchdog, and the case fails.
TEST(SlowFiles, AFifoKeptOpenAfterTheLastLineEndsTheRunAsAPlainFileDoes) {
    const ScratchDir dir;
    dir.write("mandel.pov", earlierBytes);
    auto [child, feed] = startWithInfoFromAPipe(dir);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(::write(feed, exampleInfo.data(), exampleInfo.size()), static_cast<ssize_t>(exampleInfo.size()));
    const Outcome outcome = finishWithinTenSeconds(child);
    ::close(feed);
    ASSERT_TRUE(outcome.exited) << "the run had to be killed: it waited for the writer";
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(testing::lastShownRow(outcome.out), "Done!");
    EXPECT_EQ(wholeCopies(dir.read("mandel.pov"), earlierBytes, cleanCopy(jobs[1])), 1);
}

// Output files that are not plain files are refused at once, with 75, and get nothing.
TEST(SlowFiles, AFifoOrALinkToInfoTxtAsTheOutputIsRefusedAtOnce) {
    struct Case {
        const char* what;
        Job job;
    };
    // The guide is written with no input open: what its name leads to is compared with the
    // file that info.txt stands for.
    const Job guideInCapitals{"makedoc", "TAMRIX.DOC"};
    for (const Case& c : {Case{"a FIFO nobody reads as the scene", jobs[1]}, Case{"a FIFO as the guide", jobs[2]},
                          Case{"a FIFO that a reader holds open as the scene", jobs[1]},
                          Case{"a link to info.txt as the scene", jobs[0]}, Case{"a link to info.txt as the guide", jobs[2]},
                          Case{"a hard link to info.txt as the guide", guideInCapitals}}) {
        SCOPED_TRACE(c.what);
        const ScratchDir dir;
        dir.write("info.txt", exampleInfo);
        const bool link = std::string(c.what).find("link") != std::string::npos;
        const bool hard = std::string(c.what).find("hard") != std::string::npos;
        const bool read = std::string(c.what).find("reader") != std::string::npos;
        int reader = -1;
        if (hard) {
            fs::create_hard_link(dir / "info.txt", dir / c.job.file);
        } else if (link) {
            fs::create_symlink("info.txt", dir / c.job.file);
        } else {
            ASSERT_EQ(::mkfifo((dir / c.job.file).c_str(), 0666), 0);
            // With a reader the opening succeeds; what the file is refuses it.
            if (read) {
                reader = ::open((dir / c.job.file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            }
        }
        Child child = testing::start({TAMRIX_BINARY, c.job.word}, dir.path());
        // A run that waited would be ended here, and the case would fail.
        const Outcome outcome = finishWithinTenSeconds(child);
        ASSERT_TRUE(outcome.exited) << "the run had to be killed: it waited";
        EXPECT_EQ(outcome.status, errorNumber(RunError::accessDenied)) << outcome.out;
        const Site site = std::string(c.job.word) == "makedoc" ? Site::openDocumentation : Site::openSceneFile;
        EXPECT_EQ(testing::lastShownRow(outcome.out), testing::reportLine(RunError::accessDenied, site)) << outcome.out;
        EXPECT_EQ(dir.read("info.txt"), exampleInfo);
        EXPECT_EQ(hard ? fs::is_regular_file(dir / c.job.file) : link ? fs::is_symlink(dir / c.job.file)
                                                                      : fs::is_fifo(dir / c.job.file),
                  true);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "the reader got a part of the scene";
            ::close(reader);
        }
    }
}

// ---------------------------------------------------------------------------------------
// What a watcher sees while the run waits: the screen is brought up to date before each
// read, opening and write.

// The lines read so far are on standard output while info.txt stalls.
TEST(Watching, TheLinesReadSoFarAreShownWhileInfoTxtStalls) {
    const ScratchDir dir;
    auto [child, feed] = startWithInfoFromAPipe(dir);
    ASSERT_GE(feed, 0);
    // Five lines: more than the first 128-byte block, which holds the first four whole.
    const std::size_t firstFive = exampleInfo.find("Light vector");
    ASSERT_GT(firstFive, 128u);
    ASSERT_EQ(::write(feed, exampleInfo.data(), firstFive), static_cast<ssize_t>(firstFive));
    sleepFor(500000);
    const std::string shown = shownSoFar(child);
    EXPECT_NE(shown.find("Lviewer 3-D view information"), std::string::npos) << shown;
    ::write(feed, exampleInfo.data() + firstFive, exampleInfo.size() - firstFive);
    ::close(feed);
    const Outcome outcome = testing::finish(child);
    EXPECT_TRUE(outcome.exited && outcome.status == 0);
}

// A writer that waits after each line until the run shows it: each line of a pipe is shown
// as soon as it has come, not when a block of 128 bytes is full. A line that is not shown
// leaves the writer waiting; the watchdog then ends the run, and the case fails.
TEST(Watching, EachLineFromAPipeIsShownBeforeTheNextIsWritten) {
    const ScratchDir dir;
    auto [child, feed] = startWithInfoFromAPipe(dir);
    ASSERT_GE(feed, 0);
    std::atomic<bool> ended{false};
    std::atomic<bool> killed{false};
    std::thread watchdog([pid = child.pid, &ended, &killed] {
        for (int i = 0; i < 200 && !ended; ++i) sleepFor(100000);
        if (!ended) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
    });
    std::string shown;
    std::size_t start = 0;
    int number = 0;
    while (start < exampleInfo.size() && !killed) {
        const std::size_t end = exampleInfo.find("\r\n", start) + 2;
        const std::string line = exampleInfo.substr(start, end - 2 - start);
        ++number;
        ASSERT_EQ(::write(feed, exampleInfo.data() + start, end - start), static_cast<ssize_t>(end - start));
        start = end;
        // What the run shows, until it shows this line on a row of its own.
        while (shown.find("\n" + line + "\n") == std::string::npos && !killed) {
            char buffer[4096];
            const ssize_t got = ::read(child.output, buffer, sizeof buffer);
            if (got <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_NE(shown.find("\n" + line + "\n"), std::string::npos) << "line " << number << " was not shown:\n"
                                                                     << shown;
    }
    EXPECT_EQ(number, 15);
    ::close(feed);
    const Outcome outcome = testing::finish(child);
    ended = true;
    watchdog.join();
    EXPECT_FALSE(killed) << "a line written was not shown until more came";
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << outcome.out;
}

}  // namespace
}  // namespace tamrix
