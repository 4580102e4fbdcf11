#include "reader_confinement.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane_reader {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_READER_SANITIZED 1
#endif
#endif

// Descriptors beside those of its threads (each Qt thread holds an event descriptor of its own): the
// socket, stdio, a source, a decoded picture's memory, a row stream's.
constexpr rlim_t kFilesBesideThreads = 24;

bool said(const char* step) {
  std::fprintf(stderr, "corvane_reader: could not confine itself (%s): %s\n", step, std::strerror(errno));
  return false;
}

// One rule of the filter: the call, what it is allowed with (none: any arguments) and the answer
// when it is refused otherwise. The list below is the whole of what a reader may do; a library that
// needs another call adds its line here.
struct Rule final {
  int call;
  // When set: allowed only where argument `arg` masked by `mask` equals `value`.
  bool conditional = false;
  unsigned arg = 0;
  scmp_datum_t mask = 0;
  scmp_datum_t value = 0;
};

Rule any(int call) { return {.call = call}; }
Rule where(int call, unsigned arg, scmp_datum_t value, scmp_datum_t mask = ~scmp_datum_t(0)) {
  return {.call = call, .conditional = true, .arg = arg, .mask = mask, .value = value};
}

std::vector<Rule> allowedCalls() {
  const auto self = scmp_datum_t(::getpid());
  return {
      // Reading and writing what it holds: the socket, the sources and memory files App handed it,
      // its own memory files; sizing those and reading their facts (newfstatat traps: see
      // answerDescriptorFacts).
      any(SCMP_SYS(read)), any(SCMP_SYS(write)), any(SCMP_SYS(readv)), any(SCMP_SYS(writev)), any(SCMP_SYS(pread64)),
      any(SCMP_SYS(pwrite64)), any(SCMP_SYS(preadv)), any(SCMP_SYS(pwritev)), any(SCMP_SYS(lseek)), any(SCMP_SYS(close)),
      any(SCMP_SYS(fstat)), any(SCMP_SYS(fcntl)), any(SCMP_SYS(ftruncate)), any(SCMP_SYS(memfd_create)),
      // The protocol: frames on the socket App made, waits with a deadline.
      any(SCMP_SYS(recvmsg)), any(SCMP_SYS(sendmsg)), any(SCMP_SYS(recvfrom)), any(SCMP_SYS(sendto)), any(SCMP_SYS(poll)),
      any(SCMP_SYS(ppoll)),
      // Memory.
      any(SCMP_SYS(mmap)), any(SCMP_SYS(munmap)), any(SCMP_SYS(mremap)), any(SCMP_SYS(mprotect)), any(SCMP_SYS(madvise)),
      any(SCMP_SYS(brk)),
      // Threads (the toolkit scales and converts large pictures on a few): a clone of this process's
      // threads only, their locks, their wake-ups (an event descriptor each) and their names.
      where(SCMP_SYS(clone), 0, CLONE_THREAD, CLONE_THREAD), any(SCMP_SYS(futex)), any(SCMP_SYS(set_robust_list)),
      any(SCMP_SYS(rseq)), any(SCMP_SYS(set_tid_address)), any(SCMP_SYS(sched_yield)), any(SCMP_SYS(sched_getaffinity)),
      any(SCMP_SYS(eventfd2)), where(SCMP_SYS(prctl), 0, PR_SET_NAME), where(SCMP_SYS(prctl), 0, PR_GET_NAME),
      // Facts about itself, for the test that shows its confinement and for its retirement.
      where(SCMP_SYS(prctl), 0, PR_GET_SECCOMP), where(SCMP_SYS(prctl), 0, PR_GET_NO_NEW_PRIVS), where(SCMP_SYS(prlimit64), 0, 0),
      any(SCMP_SYS(getrusage)), any(SCMP_SYS(getpid)), any(SCMP_SYS(gettid)), any(SCMP_SYS(getcwd)), any(SCMP_SYS(sysinfo)),
      // Time and randomness.
      any(SCMP_SYS(clock_gettime)), any(SCMP_SYS(clock_getres)), any(SCMP_SYS(clock_nanosleep)), any(SCMP_SYS(nanosleep)),
      any(SCMP_SYS(gettimeofday)), any(SCMP_SYS(getrandom)),
      // Signals, to itself alone (an abort, a fault's report), and its end.
      any(SCMP_SYS(rt_sigaction)), any(SCMP_SYS(rt_sigprocmask)), any(SCMP_SYS(rt_sigreturn)), any(SCMP_SYS(sigaltstack)),
      any(SCMP_SYS(restart_syscall)), where(SCMP_SYS(tgkill), 0, self), any(SCMP_SYS(exit)), any(SCMP_SYS(exit_group)),
  };
}

// The C library's fstat is newfstatat(fd, "", buf, AT_EMPTY_PATH), and the same call with a path
// answers any file's size and times; a filter cannot read the path a call names, so the call traps
// here. A descriptor's own facts (an empty path, the flag set) are answered by fstat, anything else
// is refused as a path is. A subverted reader that replaces this handler gains nothing: the trapped
// call never runs.
#if defined(__x86_64__)
struct TrappedCall final {
  greg_t* registers;
  [[nodiscard]] long argument(int n) const {
    static constexpr int kArguments[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
    return long(registers[kArguments[n]]);
  }
  void answer(long result) const { registers[REG_RAX] = greg_t(result); }
};
TrappedCall trappedCall(void* context) { return {static_cast<ucontext_t*>(context)->uc_mcontext.gregs}; }
#elif defined(__aarch64__)
struct TrappedCall final {
  unsigned long long* registers;
  [[nodiscard]] long argument(int n) const { return long(registers[n]); }
  void answer(long result) const { registers[0] = static_cast<unsigned long long>(result); }
};
TrappedCall trappedCall(void* context) { return {static_cast<ucontext_t*>(context)->uc_mcontext.regs}; }
#else
#error "the reader's filter answers newfstatat through this architecture's registers"
#endif

// The kernel's si_code of a filter's trap (SYS_SECCOMP, which the C library's headers do not name).
constexpr int kTrappedByFilter = 1;

void answerDescriptorFacts(int, siginfo_t* info, void* context) {
  if (info->si_code != kTrappedByFilter || info->si_syscall != SYS_newfstatat) return;
  const int saved = errno;
  const TrappedCall call = trappedCall(context);
  const int fd = int(call.argument(0));
  const auto* path = reinterpret_cast<const char*>(call.argument(1));
  const int flags = int(call.argument(3));
  long result = -EACCES;
  if (fd >= 0 && path != nullptr && path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0) {
    result = ::syscall(SYS_fstat, fd, call.argument(2));
    if (result < 0) result = -errno;
  }
  call.answer(result);
  errno = saved;
}

// Everything else is refused with EPERM and the reader goes on answering; a path is refused with
// EACCES, as a file it may not read. clone3, whose flags a filter cannot see, says it is missing so
// that the C library creates threads with clone, whose flags the filter reads.
bool installFilter() {
  struct sigaction trap {};
  trap.sa_sigaction = answerDescriptorFacts;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  if (::sigaction(SIGSYS, &trap, nullptr) != 0) return said("descriptor facts");
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) return said("seccomp_init");
  struct Release {
    scmp_filter_ctx filter;
    ~Release() { seccomp_release(filter); }
  } release{filter};
  // Threads started before the filter get it too.
  if (seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) != 0) return said("seccomp threads");
  for (const Rule& rule : allowedCalls()) {
    const int added = rule.conditional
                          ? seccomp_rule_add(filter, SCMP_ACT_ALLOW, rule.call, 1, SCMP_CMP64(rule.arg, SCMP_CMP_MASKED_EQ, rule.mask, rule.value))
                          : seccomp_rule_add(filter, SCMP_ACT_ALLOW, rule.call, 0);
    if (added != 0) {
      errno = -added;
      return said(seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, rule.call));
    }
  }
  for (const int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat), SCMP_SYS(open_by_handle_at)}) {
    if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) != 0) return said("seccomp open");
  }
  if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) != 0) return said("seccomp clone3");
  if (seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(newfstatat), 0) != 0) return said("seccomp newfstatat");
  const int loaded = seccomp_load(filter);
  if (loaded != 0) {
    errno = -loaded;
    return said("seccomp_load");
  }
  return true;
}

}  // namespace

bool filterInThisBuild() {
#ifdef CORVANE_READER_SANITIZED
  // The sanitizers' runtime reads /proc, starts its symbolizer and traces the process to find
  // leaks at its end: under the filter a report would be lost or the run killed. The sanitizer
  // build checks App's side; the confinement itself is tested in the plain build.
  return false;
#else
  return true;
#endif
}

bool confine(const Confinement& confinement) {
  // Libraries that size their work once (the toolkit's thread pool) read the machine's processors
  // now, while /sys may still be read.
  const int threads = std::max(1, QThread::idealThreadCount());
  if (::clearenv() != 0) return said("environment");
  if (::chdir("/") != 0) return said("working directory");
  // Standard input and output lead nowhere; stderr is the pipe App reads into its log, for what the
  // reader says of itself (never App's own stderr, which a subverted reader could cut).
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0) return said("standard input");
  if (nothing > STDERR_FILENO) ::close(nothing);
  std::vector<int> kept = confinement.keep;
  kept.push_back(STDERR_FILENO);
  std::sort(kept.begin(), kept.end());
  int from = STDERR_FILENO + 1;
  for (const int fd : kept) {
    if (fd < from) continue;
    if (fd > from && ::close_range(unsigned(from), unsigned(fd - 1), 0) != 0) return said("descriptors");
    from = fd + 1;
  }
  if (::close_range(unsigned(from), ~0u, 0) != 0) return said("descriptors");
  const rlim_t files = kFilesBesideThreads + rlim_t(threads);
  const rlimit limit{files, files};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return said("file limit");
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return said("no new privileges");
  if (confinement.filter && filterInThisBuild() && !installFilter()) return false;
  return true;
}

}  // namespace corvane_reader
