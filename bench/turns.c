/* Times commands without a shell, in rounds that take turns: each round runs
 * every command once, the first of them a different one each round, with
 * standard input from a file of its own and standard output to /dev/null.
 * One warm-up round is not counted. Prints a line for each counted run:
 *
 *   name<TAB>seconds<TAB>peak resident KiB<TAB>processor seconds (user and system)
 *
 *   turns ROUNDS -- NAME INPUT PROGRAM [ARG...] [-- NAME INPUT PROGRAM [ARG...]]...
 *
 * The clock runs from just before the process is made to just after it has
 * been waited for, as a timing tool's does; the program is found as a path,
 * not through PATH.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct side {
  const char* name;
  const char* input;
  char** argv;
};

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Runs the side once; its time in seconds, its peak memory in *kib and its
 * processor time in *cpu. */
static double run(const struct side* s, long* kib, double* cpu) {
  posix_spawn_file_actions_t acts;
  posix_spawn_file_actions_init(&acts);
  posix_spawn_file_actions_addopen(&acts, 0, s->input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acts, 1, "/dev/null", O_WRONLY, 0);
  double start = now();
  pid_t pid;
  int rc = posix_spawn(&pid, s->argv[0], &acts, NULL, s->argv, environ);
  if (rc != 0) {
    fprintf(stderr, "turns: %s: %s\n", s->argv[0], strerror(rc));
    exit(1);
  }
  int status;
  struct rusage use;
  if (wait4(pid, &status, 0, &use) != pid) {
    perror("turns: wait4");
    exit(1);
  }
  double took = now() - start;
  posix_spawn_file_actions_destroy(&acts);
  if (!WIFEXITED(status)) {
    fprintf(stderr, "turns: %s did not exit normally\n", s->name);
    exit(1);
  }
  *kib = use.ru_maxrss;
  *cpu = (double)(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         (double)(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  return took;
}

int main(int argc, char** argv) {
  if (argc < 6 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: turns ROUNDS -- NAME INPUT PROGRAM [ARG...] [-- ...]...\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  struct side sides[16];
  int count = 0;
  for (int i = 2; i < argc;) {
    /* argv[i] is "--": a side follows. */
    argv[i] = NULL; /* ends the argument list of the side before */
    if (count == 16 || i + 3 >= argc) {
      fprintf(stderr, "turns: a side needs a name, an input and a program\n");
      return 2;
    }
    sides[count].name = argv[i + 1];
    sides[count].input = argv[i + 2];
    sides[count].argv = argv + i + 3;
    ++count;
    for (i += 3; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    }
  }
  long kib;
  double cpu;
  for (int k = 0; k < count; ++k) run(&sides[k], &kib, &cpu);
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < count; ++k) {
      const struct side* s = &sides[(r + k) % count];
      double took = run(s, &kib, &cpu);
      printf("%s\t%.9f\t%ld\t%.6f\n", s->name, took, kib, cpu);
    }
  }
  return 0;
}
