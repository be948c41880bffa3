/* The floor of a conversion: the same input and output as the program, nothing else. It
 * reads info.txt in 128-byte blocks up to the end of its 15th line, shows what it read in
 * one write to standard output, and appends a scene-sized text to floor.pov in one write,
 * all with plain system calls: no stdio, no allocation, nothing derived. Linked statically,
 * it is what a process that does this I/O costs at the least.
 *
 *   cc -O2 -static -o floor_conversion bench/floor_conversion.c
 *   floor_conversion BYTES      (in a directory that holds info.txt)
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <unistd.h>

enum { block = 128, maxShown = 15 * 256, maxScene = 1 << 16 };

static char shown[maxShown + block];
static char scene[maxScene];

static long wholeNumber(const char* text) {
    long value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return value;
}

int main(int argc, char** argv) {
    long bytes = argc > 1 ? wholeNumber(argv[1]) : 0;
    if (bytes > maxScene) bytes = maxScene;

    const int info = open("info.txt", O_RDONLY | O_CLOEXEC);
    if (info < 0) return 53;
    long length = 0;
    int lines = 0;
    while (lines < 15 && length <= maxShown) {
        const ssize_t got = read(info, shown + length, block);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got && lines < 15; ++i)
            if (shown[length + i] == '\r') ++lines;
        length += got;
        if (got < block) break;
    }
    close(info);
    if (write(1, shown, (size_t)length) < 0) { /* nobody reading: no matter */ }

    for (long i = 0; i < bytes; ++i) scene[i] = shown[i % (length > 0 ? length : 1)];
    const int out = open("floor.pov", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) return 75;
    const int whole = write(out, scene, (size_t)bytes) == bytes;
    return close(out) == 0 && whole ? 0 : 61;
}
