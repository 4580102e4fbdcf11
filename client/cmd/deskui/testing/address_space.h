#pragma once

// A body run in a child process whose address space may grow by `room` bytes at most, as the system
// bounds a reader process: what a library or a tool allocates past it fails there, so a test shows
// that a picture is read without a buffer it must not make. The readers the body starts run under
// their own limits, not this one. Under the sanitizers, whose shadow
// memory takes the address space, the body runs in this process, unbounded. The readers this process
// keeps idle are ended first: the child starts its own, and never ends one this process still
// counts on.

#include "core/reader/outside_reader.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>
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
  core::reader::ReaderPool::shared().setSettings(core::reader::ReaderPool::shared().settings());
  const pid_t child = fork();
  if (child == 0) {
    // The allocator's arenas for the body's threads would each reserve tens of megabytes of address
    // space they never use: one arena, so that the bound counts what the body holds.
    mallopt(M_ARENA_MAX, 1);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(room);
    // The soft limit alone: the body's allocations fail past it, and a reader it starts may still be
    // given the limit of its own (raising a hard limit takes a privilege).
    rlimit bound{};
    getrlimit(RLIMIT_AS, &bound);
    bound.rlim_cur = std::min(limit, bound.rlim_max);
    setrlimit(RLIMIT_AS, &bound);
    // A failure raised in the child ends it: it must never go on into the parent's tests.
    bool held = false;
    try {
      held = body();
    } catch (...) {
      held = false;
    }
    _exit(held ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace deskui_testing
