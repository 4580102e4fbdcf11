#pragma once

// A body run in a child process whose address space may grow by `room` bytes at most, as the system
// bounds a reader process: what a library or a tool allocates past it fails there, so a test shows
// that a picture is read without a buffer it must not make. Under the sanitizers, whose shadow
// memory takes the address space, the body runs in this process, unbounded.

#include <QtGlobal>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace deskui_testing {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESKUI_TESTING_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DESKUI_TESTING_SANITIZED 1
#endif

inline bool withinAddressSpace(qint64 room, const std::function<bool()>& body) {
#ifdef DESKUI_TESTING_SANITIZED
  (void)room;
  return body();
#else
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(room);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace deskui_testing
