#include "core/reader/outside_reader.h"

#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/modules/module_loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace core::reader {

namespace {

const core::log::TaggedLogger& readerLog() {
  static const core::log::TaggedLogger log(QStringLiteral("OutsideReader"));
  return log;
}

constexpr const char* kProgramName = "corvane_reader";
constexpr const char* kPdfProgramName = "corvane_pdf_reader";
// The descriptor a reader serves on.
constexpr int kServeDescriptor = 3;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_READER_UNDER_ASAN 1
#endif
#endif

thread_local const ReaderWaitNotice* currentNotice = nullptr;

// By number: this C library declares the process descriptor calls without C linkage.
int processDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void killProcess(int pidfd) { (void)::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

// How a reader ended, once it did: collected by whichever comes first, the watch that sees it end or
// the caller that ends it. Its process descriptor names it alone (a pid may be reused once reaped).
struct ReaderExit final {
  pid_t pid = -1;
  int pidfd = -1;
  std::mutex mutex;
  std::condition_variable changed;
  bool collecting = false;
  bool reaped = false;
  QString how;
  ReaderExit(pid_t p, int fd) : pid(p), pidfd(fd) {}
  ReaderExit(const ReaderExit&) = delete;
  ReaderExit& operator=(const ReaderExit&) = delete;
  ~ReaderExit() {
    if (pidfd >= 0) ::close(pidfd);
  }
};

QString statusText(const siginfo_t& info) {
  if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
    const char* name = sigabbrev_np(info.si_status);
    return QStringLiteral("ended by signal %1 (SIG%2)").arg(info.si_status).arg(QLatin1String(name != nullptr ? name : "?"));
  }
  if (info.si_code == CLD_EXITED) return QStringLiteral("exited with code %1").arg(info.si_status);
  return QStringLiteral("ended");
}

// Reaps the reader once it has ended: blocks until it has when block, else only when it already
// has. Whoever calls first collects; the other finds it done. How it ended, once it did.
std::optional<QString> collect(ReaderExit& exit, bool block) {
  std::unique_lock lock(exit.mutex);
  for (;;) {
    if (exit.reaped) return exit.how;
    if (exit.collecting) {
      if (!block) return std::nullopt;
      exit.changed.wait(lock);
      continue;
    }
    exit.collecting = true;
    lock.unlock();
    siginfo_t info{};
    const int got = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(exit.pidfd), &info, WEXITED | (block ? 0 : WNOHANG));
    const int error = errno;
    lock.lock();
    exit.collecting = false;
    exit.changed.notify_all();
    if (got == 0 && info.si_pid != 0) {
      exit.reaped = true;
      exit.how = statusText(info);
    } else if (got < 0 && error != EINTR) {
      exit.reaped = true;
      exit.how = QStringLiteral("lost (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    } else if (!block) {
      return std::nullopt;
    }
  }
}

// What a reader writes on its stderr (a pipe of its own, never App's stderr): its lines go to App's
// log, each cut at kMostLineBytes and at most kMostLoggedBytes a reader; the rest is read and
// dropped, so that a reader never waits on its stderr, and counted in one last line.
constexpr qsizetype kMostLineBytes = 2000;
constexpr qint64 kMostLoggedBytes = 64 << 10;

struct ReaderErrors final {
  int fd = -1;
  pid_t pid = -1;
  QByteArray line;
  qint64 logged = 0;
  qint64 dropped = 0;
};

void logReaderLine(pid_t pid, const QByteArray& line) {
#ifdef CORVANE_READER_UNDER_ASAN
  // A sanitizer's report, as it is: the log would cut the paths that name its frames.
  std::fprintf(stderr, "reader %d: %s\n", int(pid), line.constData());
#else
  // The log is the Qt thread's (none once the application is gone).
  if (QCoreApplication::instance() == nullptr) return;
  core::async::post([text = QStringLiteral("reader %1 said: %2").arg(pid).arg(QString::fromUtf8(line))] { readerLog().w(text); });
#endif
}

// Takes what the pipe holds now; false once it ended (the reader and whatever held its stderr are gone).
bool takeErrors(ReaderErrors& errors) {
  char chunk[4096];
  const ssize_t got = ::read(errors.fd, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  const auto finishLine = [&errors] {
    if (errors.logged < kMostLoggedBytes) {
      errors.logged += errors.line.size() + 1;
      logReaderLine(errors.pid, errors.line);
    } else {
      errors.dropped += errors.line.size() + 1;
    }
    errors.line.clear();
  };
  if (got <= 0) {
    if (!errors.line.isEmpty()) finishLine();
    if (errors.dropped > 0) logReaderLine(errors.pid, QByteArray::number(errors.dropped) + " more bytes not logged");
    return false;
  }
  for (const char c : QByteArrayView(chunk, got)) {
    if (c == '\n') {
      finishLine();
    } else if (errors.line.size() < kMostLineBytes) {
      errors.line.append(c);
    }
  }
  return true;
}

// A fork (a test's child bounded in its address space) takes the shared pool's and the exit watch's
// locks first, so that the child never inherits one held by a thread it does not have. Each handler
// unlocks only what its own prepare locked.
std::atomic<std::mutex*> sharedPoolMutex{nullptr};
std::atomic<std::mutex*> exitWatchMutex{nullptr};
thread_local std::mutex* lockedPool = nullptr;
thread_local std::mutex* lockedWatch = nullptr;

void lockBeforeFork() {
  lockedPool = sharedPoolMutex.load();
  if (lockedPool != nullptr) lockedPool->lock();
  lockedWatch = exitWatchMutex.load();
  if (lockedWatch != nullptr) lockedWatch->lock();
}

void unlockAfterFork() {
  if (lockedWatch != nullptr) lockedWatch->unlock();
  if (lockedPool != nullptr) lockedPool->unlock();
  lockedWatch = nullptr;
  lockedPool = nullptr;
}

void guardForks() {
  static std::once_flag once;
  std::call_once(once, [] { ::pthread_atfork(lockBeforeFork, unlockAfterFork, unlockAfterFork); });
}

// Reaps every reader the moment it ends, read or idle, so that none stays a zombie until it is next
// used; told so, the pool drops an idle one at once. It also follows each reader's stderr. One
// thread for the process, started on first need, never ended (as the pool is never destroyed).
class ExitWatch final {
 public:
  static ExitWatch& shared() {
    static auto* watch = new ExitWatch;
    return *watch;
  }

  void watch(std::shared_ptr<ReaderExit> exit, std::function<void()> ended) {
    {
      const std::lock_guard lock(mutex_);
      watched_.push_back({std::move(exit), std::move(ended)});
    }
    wake();
  }

  // Follows the read end of a reader's stderr until it ends, then closes it.
  void follow(int fd, pid_t pid) {
    {
      const std::lock_guard lock(mutex_);
      errors_.push_back(std::make_shared<ReaderErrors>(ReaderErrors{.fd = fd, .pid = pid}));
    }
    wake();
  }

 private:
  struct Watched {
    std::shared_ptr<ReaderExit> exit;
    std::function<void()> ended;
  };

  ExitWatch() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    exitWatchMutex = &mutex_;
    guardForks();
    std::thread([this] { run(); }).detach();
  }

  void wake() {
    const eventfd_t one = 1;
    (void)::write(wake_, &one, sizeof one);
  }

  [[noreturn]] void run() {
    for (;;) {
      std::vector<Watched> now;
      std::vector<std::shared_ptr<ReaderErrors>> errors;
      {
        const std::lock_guard lock(mutex_);
        now = watched_;
        errors = errors_;
      }
      std::vector<pollfd> fds{{wake_, POLLIN, 0}};
      for (const Watched& w : now) fds.push_back({w.exit->pidfd, POLLIN, 0});
      for (const auto& e : errors) fds.push_back({e->fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if ((fds[0].revents & POLLIN) != 0) {
        eventfd_t count = 0;
        (void)::read(wake_, &count, sizeof count);
      }
      for (size_t i = 0; i < errors.size(); ++i) {
        if (fds[1 + now.size() + i].revents == 0 || takeErrors(*errors[i])) continue;
        ::close(errors[i]->fd);
        const std::lock_guard lock(mutex_);
        std::erase(errors_, errors[i]);
      }
      for (size_t i = 0; i < now.size(); ++i) {
        if (fds[i + 1].revents == 0 || !collect(*now[i].exit, false)) continue;
        {
          const std::lock_guard lock(mutex_);
          std::erase_if(watched_, [&](const Watched& w) { return w.exit == now[i].exit; });
        }
        now[i].ended();
      }
    }
  }

  std::mutex mutex_;
  std::vector<Watched> watched_;
  std::vector<std::shared_ptr<ReaderErrors>> errors_;
  int wake_ = -1;
};

struct Reader final {
  ReaderKind kind = ReaderKind::markdown;
  pid_t pid = -1;
  int socket = -1;
  std::shared_ptr<ReaderExit> exit;
  quint64 generation = 0;
  quint32 nextId = 1;
  bool retiring = false;
  // Serving a session: not counted against the kind's most.
  bool session = false;
};

// Closes its socket and waits for its end: what the reader took goes with it.
QString reap(Reader& reader, bool kill) {
  if (kill) killProcess(reader.exit->pidfd);
  if (reader.socket >= 0) ::close(reader.socket);
  reader.socket = -1;
  return collect(*reader.exit, true).value_or(QStringLiteral("ended"));
}

const char* programNameOf(ReaderKind kind) { return kind == ReaderKind::pdf ? kPdfProgramName : kProgramName; }

QString programOf(const ReaderSettings& settings, ReaderKind kind) {
  const QString& set = kind == ReaderKind::pdf ? settings.pdfProgram : settings.program;
  if (!set.isEmpty()) return set;
  for (const QString& candidate : core::modules::moduleCandidates(programNameOf(kind))) {
    if (QFileInfo(candidate).isExecutable()) return candidate;
  }
  return {};
}

const ReaderLimits& limitsOf(const ReaderSettings& settings, ReaderKind kind) {
  switch (kind) {
    case ReaderKind::markdown:
      return settings.markdown;
    case ReaderKind::picture:
      return settings.picture;
    case ReaderKind::pdf:
      break;
  }
  return settings.pdf;
}

void setLimit(pid_t pid, int resource, rlim_t value, const char* name) {
  const rlimit limit{value, value};
  if (::prlimit(pid, static_cast<__rlimit_resource>(resource), &limit, nullptr) != 0) {
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the system refused the reader's %1 limit: %2")
                                                      .arg(QLatin1String(name), QString::fromLocal8Bit(std::strerror(errno))));
  }
}

// The environment a reader starts with: none of App's (a variable App was given, a library to
// preload). Under the sanitizers, their own options, which the test run sets for every program.
std::vector<QByteArray> readerEnvironment() {
  std::vector<QByteArray> out;
#ifdef CORVANE_READER_UNDER_ASAN
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH"}) {
    if (const char* value = std::getenv(name)) out.push_back(QByteArray(name) + '=' + value);
  }
#endif
  return out;
}

// A reader started, under its limits, and ready; raises ReaderRefused(unavailable).
std::unique_ptr<Reader> startReader(ReaderKind kind, const ReaderSettings& settings, quint64 generation) {
  const QString program = programOf(settings, kind);
  if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the reader program (%1) was not found")
                                                      .arg(program.isEmpty() ? QLatin1String(programNameOf(kind)) : program));
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw ReaderRefused(ReadRefusal::unavailable,
                        QStringLiteral("no socket for the reader: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
  }
  // Its stderr is a pipe of its own that App reads into its log: a reader holds nothing of App's.
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(pair[0]);
    ::close(pair[1]);
    throw ReaderRefused(ReadRefusal::unavailable,
                        QStringLiteral("no pipe for the reader's stderr: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
  }
  // The child's ends must not already be the descriptors they become there (a dup2 onto itself keeps
  // close-on-exec), nor one the other is moved onto.
  for (int* end : {&pair[1], &errors[1]}) {
    if (*end > kServeDescriptor) continue;
    const int moved = ::fcntl(*end, F_DUPFD_CLOEXEC, kServeDescriptor + 1);
    ::close(*end);
    *end = moved;
  }
  std::vector<QByteArray> storage{QFile::encodeName(program), QByteArrayLiteral("--serve")};
  for (const QString& argument : settings.arguments) storage.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> environment = readerEnvironment();
  std::vector<char*> envp;
  for (QByteArray& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pair[1], kServeDescriptor);
  posix_spawn_file_actions_addclosefrom_np(&actions, kServeDescriptor + 1);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pair[1]);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    ::close(errors[0]);
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the reader %1 could not start: %2")
                                                      .arg(program, QString::fromLocal8Bit(std::strerror(spawned))));
  }
  ExitWatch::shared().follow(errors[0], pid);
  const int pidfd = processDescriptor(pid);
  if (pidfd < 0) {
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(pair[0]);
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the system gave no process descriptor for the reader: %1")
                                                      .arg(QString::fromLocal8Bit(std::strerror(error))));
  }
  auto reader = std::make_unique<Reader>();
  reader->kind = kind;
  reader->pid = pid;
  reader->socket = pair[0];
  reader->exit = std::make_shared<ReaderExit>(pid, pidfd);
  reader->generation = generation;
  try {
    // Before it is handed anything: nothing outside reaches it without these.
    const ReaderLimits& limits = limitsOf(settings, kind);
#ifndef CORVANE_READER_UNDER_ASAN
    if (limits.addressSpace > 0) setLimit(pid, RLIMIT_AS, limits.addressSpace, "address space");
#endif
    if (limits.cpuSeconds > 0) setLimit(pid, RLIMIT_CPU, limits.cpuSeconds, "CPU time");
    setLimit(pid, RLIMIT_CORE, 0, "core file");
    // Its memory files are memory, bounded by its address space: a file size limit of App's (a
    // test's full disk) is not the reader's.
    rlimit files{};
    if (::getrlimit(RLIMIT_FSIZE, &files) == 0 && files.rlim_cur != files.rlim_max) {
      setLimit(pid, RLIMIT_FSIZE, files.rlim_max, "file size");
    }
    const auto hello = readFrame(reader->socket, {.deadline = std::chrono::steady_clock::now() + settings.startBound});
    if (!hello) throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the reader %1 did not get ready in time").arg(program));
    if (hello->header.type != FrameType::hello) throw ProtocolError("a first frame that is not its greeting");
  } catch (const ReaderRefused&) {
    reap(*reader, true);
    throw;
  } catch (const PeerGone&) {
    const QString how = reap(*reader, true);
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the reader %1 %2 before it was ready").arg(program, how));
  } catch (const ProtocolError& error) {
    reap(*reader, true);
    throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("%1 is not the reader of this build: %2")
                                                      .arg(program, QString::fromUtf8(error.what())));
  }
  return reader;
}

#ifdef CORVANE_READER_UNDER_ASAN
constexpr quint64 kMarkdownAddressSpace = 0;
constexpr quint64 kPictureAddressSpace = 0;
constexpr quint64 kPdfAddressSpace = 0;
#else
// The program and its libraries take about 300 MB of address space before they read anything.
constexpr quint64 kMarkdownAddressSpace = 1ull << 30;
// A picture at the pixel cap decoded (1.2 GB), beside what its library needs.
constexpr quint64 kPictureAddressSpace = 3ull << 30;
// The renderer and its libraries take about 100 MB; the rest bounds what a document makes it hold
// (an inflated stream, a page's pictures), beside App within the bound every picture tool keeps.
constexpr quint64 kPdfAddressSpace = 1ull << 30;
#endif

// The frames of a request a reader took: within the call's deadline and the budget from now.
FrameWait framesWait(const ReadWait& wait, const ReaderLimits& limits) {
  auto deadline = std::chrono::steady_clock::now() + wait.budget.value_or(limits.budget);
  if (wait.deadline) deadline = std::min(deadline, *wait.deadline);
  return {.deadline = deadline, .stop = wait.stop};
}

ReaderRefused waitEnded(const FrameWait& wait) {
  const bool stopped = wait.stop != nullptr && wait.stop->load();
  return ReaderRefused(ReadRefusal::ended, stopped ? QStringLiteral("given up") : QStringLiteral("past its budget"));
}

// A wait for a frame of App's that ended first (the reader did not take it).
struct WriteEnded {};

void send(int socket, FrameType type, quint32 id, QByteArrayView payload, int descriptor, const FrameWait& wait) {
  if (!writeFrame(socket, type, id, payload, descriptor, 0, wait)) throw WriteEnded{};
}

}  // namespace

ReaderRefused::ReaderRefused(ReadRefusal refusal, const QString& cause)
    : std::runtime_error(cause.toStdString()), refusal_(refusal) {}

ScopedReaderWaitNotice::ScopedReaderWaitNotice(ReaderWaitNotice notice) : notice_(std::move(notice)), previous_(currentNotice) {
  currentNotice = &notice_;
}

ScopedReaderWaitNotice::~ScopedReaderWaitNotice() { currentNotice = previous_; }

struct ReaderPool::Private {
  struct OfKind {
    std::vector<std::unique_ptr<Reader>> idle;
    std::vector<pid_t> reading;
    int starting = 0;
    int deaths = 0;
    // Of those reading, the ones serving a session.
    int sessions = 0;
    // The reads waiting for a reader, in the order they came: the first takes the next free one.
    std::set<quint64> queue;
    quint64 tickets = 0;
    [[nodiscard]] int total() const { return static_cast<int>(idle.size() + reading.size()) + starting; }
    // What the kind's most bounds: sessions never wait, nor are waited for.
    [[nodiscard]] int bounded() const { return total() - sessions; }
  };

  mutable std::mutex mutex;
  std::condition_variable changed;
  ReaderSettings settings = ReaderPool::defaults();
  quint64 generation = 1;
  OfKind kinds[3];

  OfKind& of(ReaderKind kind) { return kinds[static_cast<int>(kind)]; }
  const OfKind& of(ReaderKind kind) const { return kinds[static_cast<int>(kind)]; }

  // With the lock held: reaped the moment it ends; idle then, it is dropped at once.
  void watch(const Reader& reader) {
    ExitWatch::shared().watch(reader.exit, [this, kind = reader.kind, exit = std::weak_ptr<ReaderExit>(reader.exit)] {
      std::unique_ptr<Reader> gone;
      {
        const std::lock_guard lock(mutex);
        auto& idle = of(kind).idle;
        const auto found = std::find_if(idle.begin(), idle.end(), [&](const auto& r) { return r->exit == exit.lock(); });
        if (found == idle.end()) return;
        gone = std::move(*found);
        idle.erase(found);
        keepWarm(kind);
        changed.notify_all();
      }
      reap(*gone, false);
    });
  }

  // With the lock held: starts, off this thread, the readers that keep the kind warm (its warm
  // count, and one spare while others read).
  void keepWarm(ReaderKind kind) {
    OfKind& k = of(kind);
    const ReaderLimits& limits = limitsOf(settings, kind);
    int wanted = std::max(0, limits.warm - k.total());
    if (wanted == 0 && k.idle.empty() && k.starting == 0 && k.total() < limits.most && limits.warm > 0) wanted = 1;
    for (int i = 0; i < wanted; ++i) {
      ++k.starting;
      std::thread([this, kind, settings = settings, generation = generation] {
        std::unique_ptr<Reader> reader;
        try {
          reader = startReader(kind, settings, generation);
        } catch (const ReaderRefused& refused) {
          // The log is the Qt thread's (none once the application is gone).
          if (QCoreApplication::instance() != nullptr) {
            core::async::post([cause = refused.cause()] { readerLog().w(QStringLiteral("a warm reader did not start: ") + cause); });
          }
        }
        std::unique_lock lock(mutex);
        --of(kind).starting;
        if (reader && reader->generation == this->generation) {
          watch(*reader);
          of(kind).idle.push_back(std::move(reader));
          reader.reset();
        }
        changed.notify_all();
        lock.unlock();
        if (reader) reap(*reader, true);
      }).detach();
    }
  }

  // With the lock held: the reader now reads.
  void reading(OfKind& k, Reader& reader, bool session) {
    k.reading.push_back(reader.pid);
    reader.session = session;
    if (session) ++k.sessions;
  }

  // An idle reader of the kind, or a new one; waits, in the order the reads came, while the most of
  // them read. Raises ReaderRefused(ended) when the wait ends first, (busy) past the kind's wait
  // bound, (unavailable) when none starts. beyondMost: one is started past the kind's most rather
  // than waited for. The thread's notice hears of a wait and of its end.
  std::unique_ptr<Reader> take(ReaderKind kind, const ReadWait& wait, bool beyondMost = false) {
    const ReaderWaitNotice* notice = currentNotice;
    bool waited = false;
    const auto taken = [&] {
      if (waited && notice != nullptr && notice->taken) notice->taken();
    };
    std::unique_lock lock(mutex);
    const auto waitEnd = std::chrono::steady_clock::now() + limitsOf(settings, kind).waitBound;
    const quint64 ticket = beyondMost ? 0 : ++of(kind).tickets;
    if (ticket != 0) of(kind).queue.insert(ticket);
    const auto leave = [&] {
      if (ticket != 0 && of(kind).queue.erase(ticket) > 0) changed.notify_all();
    };
    for (;;) {
      OfKind& k = of(kind);
      while (!k.idle.empty() && k.idle.back()->generation != generation) {
        std::unique_ptr<Reader> old = std::move(k.idle.back());
        k.idle.pop_back();
        lock.unlock();
        reap(*old, true);
        lock.lock();
      }
      const bool first = ticket == 0 || *k.queue.begin() == ticket;
      if (first && !k.idle.empty()) {
        std::unique_ptr<Reader> reader = std::move(k.idle.back());
        k.idle.pop_back();
        reading(k, *reader, beyondMost);
        leave();
        keepWarm(kind);
        lock.unlock();
        taken();
        return reader;
      }
      if (first && (beyondMost || k.bounded() < std::max(1, limitsOf(settings, kind).most))) {
        ++k.starting;
        leave();
        const ReaderSettings now = settings;
        const quint64 at = generation;
        lock.unlock();
        // A reader starting is a wait of the read's, as one for a free reader is.
        if (!waited && notice != nullptr && notice->waiting) notice->waiting();
        waited = true;
        std::unique_ptr<Reader> reader;
        try {
          reader = startReader(kind, now, at);
        } catch (...) {
          lock.lock();
          --of(kind).starting;
          changed.notify_all();
          lock.unlock();
          taken();
          throw;
        }
        lock.lock();
        --of(kind).starting;
        watch(*reader);
        reading(of(kind), *reader, beyondMost);
        keepWarm(kind);
        lock.unlock();
        taken();
        return reader;
      }
      const auto now = std::chrono::steady_clock::now();
      std::optional<ReaderRefused> refused;
      if (wait.stop != nullptr && wait.stop->load()) {
        refused = ReaderRefused(ReadRefusal::ended, QStringLiteral("given up"));
      } else if (wait.deadline && now >= *wait.deadline) {
        refused = ReaderRefused(ReadRefusal::ended, QStringLiteral("past its budget while every reader was busy"));
      } else if (now >= waitEnd) {
        refused = ReaderRefused(ReadRefusal::busy, QStringLiteral("every reader stayed busy past the wait's bound"));
      }
      if (refused) {
        leave();
        lock.unlock();
        taken();
        throw *refused;
      }
      if (!waited) {
        waited = true;
        if (notice != nullptr && notice->waiting) {
          lock.unlock();
          notice->waiting();
          lock.lock();
          continue;
        }
      }
      changed.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  void release(Reader& reader) {
    OfKind& k = of(reader.kind);
    if (reader.session) --k.sessions;
    reader.session = false;
    k.reading.erase(std::remove(k.reading.begin(), k.reading.end(), reader.pid), k.reading.end());
  }

  // Back among the idle ones, unless it retires, ended meanwhile or is of older settings.
  void giveBack(std::unique_ptr<Reader> reader) {
    std::unique_lock lock(mutex);
    release(*reader);
    const bool ended = collect(*reader->exit, false).has_value();
    // Past the most (one a session started beyond it), it ends rather than stays idle.
    if (!reader->retiring && !ended && reader->generation == generation &&
        of(reader->kind).bounded() < std::max(1, limitsOf(settings, reader->kind).most)) {
      of(reader->kind).idle.push_back(std::move(reader));
      changed.notify_all();
      return;
    }
    const ReaderKind kind = reader->kind;
    keepWarm(kind);
    changed.notify_all();
    lock.unlock();
    reap(*reader, !reader->retiring);
  }

  // Ended (or found dead, in the middle of a read when died): the reason it ended, and another keeps
  // the kind warm.
  QString end(std::unique_ptr<Reader> reader, bool kill, bool died = false) {
    const QString how = reap(*reader, kill);
    const std::lock_guard lock(mutex);
    release(*reader);
    if (died) ++of(reader->kind).deaths;
    keepWarm(reader->kind);
    changed.notify_all();
    return how;
  }

  [[nodiscard]] ReaderLimits limits(ReaderKind kind) const {
    const std::lock_guard lock(mutex);
    return limitsOf(settings, kind);
  }
};

ReaderPool::ReaderPool() : d_(std::make_unique<Private>()) {}

ReaderPool& ReaderPool::shared() {
  static auto* pool = [] {
    auto* made = new ReaderPool;  // never destroyed: reads may end after exit began
    sharedPoolMutex = &made->d_->mutex;
    guardForks();
    return made;
  }();
  return *pool;
}

ReaderSettings ReaderPool::defaults() {
  ReaderSettings settings;
  // A text past the views' budget is shown plain long before this backstop; a reader is rarely
  // waited for long, since a read that passes its budget ends its reader.
  settings.markdown = {.addressSpace = kMarkdownAddressSpace,
                       .cpuSeconds = 120,
                       .warm = 2,
                       .most = 4,
                       .budget = std::chrono::seconds(30),
                       .waitBound = std::chrono::seconds(30)};
  // A picture of any size within the cap decodes in far less than its budget.
  settings.picture = {.addressSpace = kPictureAddressSpace,
                      .cpuSeconds = 1200,
                      .warm = 1,
                      .most = 3,
                      .budget = std::chrono::seconds(120),
                      .waitBound = std::chrono::seconds(300)};
  // Started when a document is opened, never kept warm: PDFs are read far less often. A page renders
  // well within its budget; a document's session asks page by page.
  settings.pdf = {.addressSpace = kPdfAddressSpace,
                  .cpuSeconds = 120,
                  .warm = 0,
                  .most = 2,
                  .budget = std::chrono::seconds(30),
                  .waitBound = std::chrono::seconds(300)};
#ifdef CORVANE_READER_UNDER_ASAN
  settings.startBound = std::chrono::milliseconds(60'000);
#endif
  return settings;
}

ReaderSettings ReaderPool::settings() const {
  const std::lock_guard lock(d_->mutex);
  return d_->settings;
}

void ReaderPool::setSettings(ReaderSettings settings) {
  std::vector<std::unique_ptr<Reader>> old;
  {
    const std::lock_guard lock(d_->mutex);
    d_->settings = std::move(settings);
    ++d_->generation;
    for (auto& k : d_->kinds) {
      for (auto& reader : k.idle) old.push_back(std::move(reader));
      k.idle.clear();
    }
  }
  for (auto& reader : old) reap(*reader, true);
}

void ReaderPool::warm(ReaderKind kind) {
  const std::lock_guard lock(d_->mutex);
  d_->keepWarm(kind);
}

int ReaderPool::running(ReaderKind kind) const {
  const std::lock_guard lock(d_->mutex);
  const auto& k = d_->of(kind);
  return static_cast<int>(k.idle.size() + k.reading.size());
}

int ReaderPool::deaths(ReaderKind kind) const {
  const std::lock_guard lock(d_->mutex);
  return d_->of(kind).deaths;
}

int ReaderPool::waiting(ReaderKind kind) const {
  const std::lock_guard lock(d_->mutex);
  return static_cast<int>(d_->of(kind).queue.size());
}

std::vector<qint64> ReaderPool::idlePids(ReaderKind kind) const {
  const std::lock_guard lock(d_->mutex);
  std::vector<qint64> out;
  for (const auto& reader : d_->of(kind).idle) out.push_back(reader->pid);
  return out;
}

std::vector<qint64> ReaderPool::readingPids(ReaderKind kind) const {
  const std::lock_guard lock(d_->mutex);
  const auto& reading = d_->of(kind).reading;
  return {reading.begin(), reading.end()};
}

Frame ReaderPool::ask(ReaderKind kind, FrameType type, QByteArrayView payload, const ReadWait& wait, int descriptor,
                      std::initializer_list<FrameType> interim, const InterimFrames& onInterim, const AnswerCheck& check) {
  // A reader found gone before it took the request (it ended while idle) is not this read's end:
  // the request goes to another, once.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<Reader> reader = d_->take(kind, wait);
    const FrameWait frames = framesWait(wait, d_->limits(kind));
    bool sent = false;
    try {
      const quint32 id = reader->nextId++;
      send(reader->socket, type, id, payload, descriptor, frames);
      sent = true;
      for (;;) {
        std::optional<Frame> frame = readFrame(reader->socket, frames);
        if (!frame) throw WriteEnded{};
        if (frame->header.id != id) {
          if (frame->descriptor >= 0) ::close(frame->descriptor);
          throw ProtocolError("an answer to another request");
        }
        if (std::find(interim.begin(), interim.end(), frame->header.type) != interim.end()) {
          if (frame->descriptor >= 0) ::close(frame->descriptor);
          frame->descriptor = -1;
          if (!onInterim) throw ProtocolError("a question App did not ask for");
          const int socket = reader->socket;
          onInterim(*frame, [socket, id, &frames](FrameType answer, QByteArrayView body) { send(socket, answer, id, body, -1, frames); });
          continue;
        }
        if (check) {
          try {
            check(*frame);
          } catch (...) {
            if (frame->descriptor >= 0) ::close(frame->descriptor);
            throw;
          }
        }
        if ((frame->header.flags & kReaderRetires) != 0) reader->retiring = true;
        d_->giveBack(std::move(reader));
        return std::move(*frame);
      }
    } catch (const WriteEnded&) {
      d_->end(std::move(reader), true);
      throw waitEnded(frames);
    } catch (const PeerGone&) {
      const QString how = d_->end(std::move(reader), false, sent);
      if (!sent && attempt == 0) continue;
      throw ReaderRefused(ReadRefusal::died, QStringLiteral("the reader %1").arg(how));
    } catch (const ProtocolError& error) {
      d_->end(std::move(reader), true);
      throw ReaderRefused(ReadRefusal::broke, QStringLiteral("the reader broke the protocol: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
      // The interim handler's own failure: the reader waits in the middle of the request.
      if (reader) d_->end(std::move(reader), true);
      throw;
    }
  }
}

struct ReaderSession::Held {
  ReaderPool::Private* pool = nullptr;
  std::unique_ptr<Reader> reader;
  quint32 id = 0;
  ReaderLimits limits;
  // Why the session ended before its final frame, once it did.
  std::optional<ReaderRefused> ended;
};

ReaderSession::ReaderSession(std::unique_ptr<Held> held) : held_(std::move(held)) {}

ReaderSession::~ReaderSession() {
  if (held_->reader) held_->pool->end(std::move(held_->reader), true);
}

bool ReaderSession::over() const { return !held_->reader; }

void ReaderSession::fail(const ReaderRefused& refused) {
  held_->ended = refused;
  throw refused;
}

void ReaderSession::broke(const QString& cause) {
  if (held_->reader) held_->pool->end(std::move(held_->reader), true);
  held_->ended = ReaderRefused(ReadRefusal::broke, QStringLiteral("the reader broke the protocol: ") + cause);
}

Frame ReaderSession::next(const FrameWait& wait) {
  if (!held_->reader) fail(held_->ended.value_or(ReaderRefused(ReadRefusal::ended, QStringLiteral("the session ended"))));
  FrameWait bounded = wait;
  if (!bounded.deadline) bounded.deadline = std::chrono::steady_clock::now() + held_->limits.budget;
  try {
    std::optional<Frame> frame = readFrame(held_->reader->socket, bounded);
    if (!frame) {
      held_->pool->end(std::move(held_->reader), true);
      fail(waitEnded(bounded));
    }
    if (frame->header.id != held_->id) {
      if (frame->descriptor >= 0) ::close(frame->descriptor);
      throw ProtocolError("an answer to another request");
    }
    if ((frame->header.flags & kReaderRetires) != 0) held_->reader->retiring = true;
    return std::move(*frame);
  } catch (const PeerGone&) {
    const QString how = held_->pool->end(std::move(held_->reader), false, true);
    fail(ReaderRefused(ReadRefusal::died, QStringLiteral("the reader %1").arg(how)));
  } catch (const ProtocolError& error) {
    held_->pool->end(std::move(held_->reader), true);
    fail(ReaderRefused(ReadRefusal::broke, QStringLiteral("the reader broke the protocol: %1").arg(QString::fromUtf8(error.what()))));
  }
}

void ReaderSession::send(FrameType type, QByteArrayView payload, int descriptor, const FrameWait& given) {
  if (!held_->reader) fail(held_->ended.value_or(ReaderRefused(ReadRefusal::ended, QStringLiteral("the session ended"))));
  FrameWait wait = given;
  if (!wait.deadline) wait.deadline = std::chrono::steady_clock::now() + held_->limits.budget;
  try {
    if (!writeFrame(held_->reader->socket, type, held_->id, payload, descriptor, 0, wait)) {
      held_->pool->end(std::move(held_->reader), true);
      fail(waitEnded(wait));
    }
  } catch (const PeerGone&) {
    const QString how = held_->pool->end(std::move(held_->reader), false, true);
    fail(ReaderRefused(ReadRefusal::died, QStringLiteral("the reader %1").arg(how)));
  } catch (const ProtocolError& error) {
    held_->pool->end(std::move(held_->reader), true);
    fail(ReaderRefused(ReadRefusal::died, QStringLiteral("the reader's socket failed: %1").arg(QString::fromUtf8(error.what()))));
  }
}

void ReaderSession::finish(const Frame& last) {
  if (!held_->reader) return;
  if ((last.header.flags & kReaderRetires) != 0) held_->reader->retiring = true;
  held_->pool->giveBack(std::move(held_->reader));
}

std::unique_ptr<ReaderSession> ReaderPool::open(ReaderKind kind, FrameType type, QByteArrayView payload, const ReadWait& wait,
                                                int descriptor) {
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<Reader> reader = d_->take(kind, wait, true);
    const ReaderLimits limits = d_->limits(kind);
    const FrameWait frames = framesWait(wait, limits);
    try {
      const quint32 id = reader->nextId++;
      send(reader->socket, type, id, payload, descriptor, frames);
      auto held = std::make_unique<ReaderSession::Held>();
      held->pool = d_.get();
      held->reader = std::move(reader);
      held->id = id;
      held->limits = limits;
      if (wait.budget) held->limits.budget = *wait.budget;
      return std::unique_ptr<ReaderSession>(new ReaderSession(std::move(held)));
    } catch (const WriteEnded&) {
      d_->end(std::move(reader), true);
      throw waitEnded(frames);
    } catch (const PeerGone&) {
      // Gone while idle: the request goes to another, once.
      const QString how = d_->end(std::move(reader), false);
      if (attempt == 0) continue;
      throw ReaderRefused(ReadRefusal::died, QStringLiteral("the reader %1").arg(how));
    } catch (const ProtocolError& error) {
      d_->end(std::move(reader), true);
      throw ReaderRefused(ReadRefusal::died, QStringLiteral("the reader's socket failed: %1").arg(QString::fromUtf8(error.what())));
    }
  }
}

ScopedReaderSettings::ScopedReaderSettings(ReaderSettings settings) : previous_(ReaderPool::shared().settings()) {
  ReaderPool::shared().setSettings(std::move(settings));
}

ScopedReaderSettings::~ScopedReaderSettings() { ReaderPool::shared().setSettings(previous_); }

}  // namespace core::reader
