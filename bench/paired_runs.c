/* Wall time of two programs run in pairs: A, then B, then A again, N times, so that a
 * machine that grows busier or quieter on the way weighs on both alike. Each run is
 * started with posix_spawn, standard output to /dev/null, and timed from the spawn to the
 * end of the wait. Prints the median of each and the median of the per-pair ratios A/B.
 *
 *   cc -O2 -o paired_runs bench/paired_runs.c
 *   paired_runs N A [arguments of A] -- B [arguments of B]
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double timedRun(char** argv, const posix_spawn_file_actions_t* actions) {
    pid_t child;
    const double start = now();
    if (posix_spawn(&child, argv[0], actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s did not end with status 0\n", argv[0]);
        exit(2);
    }
    return now() - start;
}

static int ascending(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, ascending);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: paired_runs N A [arguments] -- B [arguments]\n");
        return 2;
    }
    const int count = atoi(argv[1]);
    char** first = argv + 2;
    char** second = NULL;
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            second = argv + i + 1;
        }
    if (count < 1 || second == NULL || second[0] == NULL) {
        fprintf(stderr, "usage: paired_runs N A [arguments] -- B [arguments]\n");
        return 2;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    double* a = malloc(sizeof(double) * (size_t)count);
    double* b = malloc(sizeof(double) * (size_t)count);
    double* ratio = malloc(sizeof(double) * (size_t)count);
    for (int i = 0; i < 20; ++i) {  /* warm the caches and the page cache */
        timedRun(first, &actions);
        timedRun(second, &actions);
    }
    for (int i = 0; i < count; ++i) {
        /* Alternate which one goes first, so neither always follows the other. */
        if (i % 2 == 0) {
            a[i] = timedRun(first, &actions);
            b[i] = timedRun(second, &actions);
        } else {
            b[i] = timedRun(second, &actions);
            a[i] = timedRun(first, &actions);
        }
        ratio[i] = a[i] / b[i];
    }
    const double ma = median(a, count), mb = median(b, count), mr = median(ratio, count);
    printf("%.1f %.1f %.3f\n", ma * 1e6, mb * 1e6, mr);
    return 0;
}
