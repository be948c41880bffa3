/* kill -9 against the one write of a conversion, where that write crosses a page boundary
 * of the scene file. The scene file holds whole earlier scenes, its pages dropped from
 * memory (fsync, then posix_fadvise DONTNEED), so that a write into its last page would
 * first have to read that page from the disk. The program is started, and SIGKILL is sent
 * the moment it is seen inside a system call on the scene file:
 *
 *   syscall  as soon as /proc/PID/syscall shows it inside write(2) on the scene file (the
 *            kernel shows a system call there only while the caller sleeps in it);
 *   sweep    after a delay from the start that runs across the whole run, one microsecond
 *            more each run, so that some kills land in and around the write whatever it
 *            waits for.
 *
 * After each run the scene file must hold the earlier scenes and then nothing or one
 * whole scene; anything else is counted as torn, with the number of bytes of the scene
 * that were left. Linux only (it reads /proc). Run as bench/kill_at_page_boundary.sh does.
 * With write-only after MODE the scene file may be written but not read during each run,
 * so the program cannot bring its last page in; root reads any file, so run it then as
 * another user (setpriv --reuid=nobody ..., with TMPDIR a directory that user may write).
 *
 *   kill_at_page_boundary TAMRIX INFO_TXT WORD SCENE_NAME EARLIER_SCENES RUNS MODE [write-only]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void fail(const char* what) {
    perror(what);
    exit(2);
}

static char* readAll(const char* path, size_t* size) {
    const int in = open(path, O_RDONLY);
    if (in < 0) fail(path);
    struct stat status;
    if (fstat(in, &status) != 0) fail(path);
    char* bytes = malloc((size_t)status.st_size + 1);
    size_t got = 0;
    while (got < (size_t)status.st_size) {
        const ssize_t n = read(in, bytes + got, (size_t)status.st_size - got);
        if (n <= 0) fail(path);
        got += (size_t)n;
    }
    close(in);
    *size = got;
    return bytes;
}

static void writeAll(const char* path, const char* bytes, size_t size, int drop) {
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) fail(path);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(out, bytes + done, size - done);
        if (n <= 0) fail(path);
        done += (size_t)n;
    }
    if (drop) {
        if (fsync(out) != 0) fail("fsync");
        if (posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED) != 0) fail("posix_fadvise");
    }
    close(out);
}

static pid_t startProgram(const char* tamrix, const char* word) {
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(nothing, 2);
        execl(tamrix, tamrix, word, (char*)NULL);
        _exit(127);
    }
    return child;
}

/* Whether the process sleeps in write(2) on a file whose path ends in /name. */
static int insideWriteTo(pid_t pid, const char* name) {
    char path[64];
    char text[256];
    snprintf(path, sizeof path, "/proc/%d/syscall", (int)pid);
    const int in = open(path, O_RDONLY);
    if (in < 0) return 0;
    const ssize_t n = read(in, text, sizeof text - 1);
    close(in);
    if (n <= 0) return 0;
    text[n] = 0;
    char* rest = NULL;
    const long number = strtol(text, &rest, 10);
    if (rest == text || number != SYS_write) return 0;
    const long descriptor = strtol(rest, NULL, 16);
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/%d/fd/%ld", (int)pid, descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = 0;
    const size_t nameLength = strlen(name);
    return (size_t)length > nameLength && strcmp(target + length - nameLength, name) == 0 &&
           target[length - nameLength - 1] == '/';
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec * 1e-3;
}

int main(int argc, char** argv) {
    if (argc != 8 && !(argc == 9 && strcmp(argv[8], "write-only") == 0)) {
        fprintf(stderr, "usage: %s TAMRIX INFO_TXT WORD SCENE_NAME EARLIER_SCENES RUNS syscall|sweep [write-only]\n",
                argv[0]);
        return 2;
    }
    const int writeOnly = argc == 9;
    /* Found before the run goes into its scratch directory. */
    char* tamrix = realpath(argv[1], NULL);
    if (tamrix == NULL) fail(argv[1]);
    const char* word = argv[3];
    const char* sceneName = argv[4];
    const int earlierScenes = atoi(argv[5]);
    const int runs = atoi(argv[6]);
    const int sweep = strcmp(argv[7], "sweep") == 0;
    size_t infoSize = 0;
    char* info = readAll(argv[2], &infoSize);
    /* The scratch directory lies where TMPDIR says: put it on the file system to be tried. */
    const char* scratch = getenv("TMPDIR") != NULL ? getenv("TMPDIR") : "/tmp";
    char work[4096];
    snprintf(work, sizeof work, "%s/kill-at-page-boundary-XXXXXX", scratch);
    if (mkdtemp(work) == NULL || chdir(work) != 0) fail("scratch directory");
    writeAll("info.txt", info, infoSize, 0);

    /* One undisturbed run gives the scene; it also gives the length of a run to sweep. */
    const double started = now();
    int status = 0;
    waitpid(startProgram(tamrix, word), &status, 0);
    const double runLength = now() - started;
    size_t sceneSize = 0;
    char* scene = readAll(sceneName, &sceneSize);
    const size_t earlierSize = sceneSize * (size_t)earlierScenes;
    char* earlier = malloc(earlierSize + sceneSize);
    for (int i = 0; i < earlierScenes; ++i) memcpy(earlier + sceneSize * (size_t)i, scene, sceneSize);
    const long page = sysconf(_SC_PAGESIZE);
    printf("scene %zu bytes behind %zu earlier bytes; the next page boundary after %zu bytes of it\n", sceneSize,
           earlierSize, (size_t)(page - (long)(earlierSize % (size_t)page)));

    int torn = 0, nothing = 0, whole = 0, killedInWrite = 0;
    int tornAt[64] = {0};
    size_t tornLength[64] = {0};
    int tornKinds = 0;
    for (int run = 0; run < runs; ++run) {
        writeAll(sceneName, scene, 0, 0);
        writeAll(sceneName, earlier, earlierSize, 1);
        if (writeOnly && chmod(sceneName, 0200) != 0) fail("chmod");
        const pid_t pid = startProgram(tamrix, word);
        if (sweep) {
            const double delay = (double)run * runLength * 1.5 / (double)(runs > 1 ? runs : 1);
            const double start = now();
            while (now() - start < delay) {
            }
            kill(pid, SIGKILL);
        } else {
            for (;;) {
                if (waitpid(pid, &status, WNOHANG) == pid) goto ended;
                if (insideWriteTo(pid, sceneName)) {
                    kill(pid, SIGKILL);
                    ++killedInWrite;
                    break;
                }
            }
        }
        waitpid(pid, &status, 0);
    ended:;
        if (writeOnly && chmod(sceneName, 0600) != 0) fail("chmod");
        size_t size = 0;
        char* bytes = readAll(sceneName, &size);
        const int earlierKept = size >= earlierSize && memcmp(bytes, earlier, earlierSize) == 0;
        if (earlierKept && size == earlierSize) {
            ++nothing;
        } else if (earlierKept && size == earlierSize + sceneSize && memcmp(bytes + earlierSize, scene, sceneSize) == 0) {
            ++whole;
        } else {
            ++torn;
            const size_t left = size - earlierSize;
            int kind = 0;
            while (kind < tornKinds && tornLength[kind] != left) ++kind;
            if (kind == tornKinds && tornKinds < 64) tornLength[tornKinds++] = left;
            if (kind < 64) ++tornAt[kind];
        }
        free(bytes);
    }
    printf("%d runs (%s%s): %d torn, %d with nothing written, %d with the whole scene", runs, argv[7], writeOnly ? ", write-only" : "", torn, nothing,
           whole);
    if (!sweep) printf("; %d killed inside the write", killedInWrite);
    printf("\n");
    for (int kind = 0; kind < tornKinds; ++kind)
        printf("  %d torn with %zu bytes of the scene left\n", tornAt[kind], tornLength[kind]);
    unlink("info.txt");
    unlink(sceneName);
    rmdir(work);
    return 0;
}
