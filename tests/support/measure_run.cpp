// measure-run REPORT PROGRAM [ARGUMENT...]
// Runs PROGRAM and writes to REPORT its peak resident memory in KiB and its
// user and system CPU time in microseconds. A small launcher of its own, so
// that the figures hold none of a large parent's pages or time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

long microseconds(const timeval& time) { return time.tv_sec * 1'000'000L + time.tv_usec; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure-run REPORT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    return 2;
  }
  std::fprintf(report, "%ld %ld %ld\n", usage.ru_maxrss, microseconds(usage.ru_utime),
               microseconds(usage.ru_stime));
  std::fclose(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
