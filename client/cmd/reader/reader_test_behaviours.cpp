/*
 * Tries the calls the confinement is meant to refuse, reports what the process holds, and plays
 * scripted frames in place of an honest answer. The probes send their findings as one failed frame
 * with the values in a fixed order, so whoever reads them must change together with this code. A
 * script has two steps: armScript stores its bytes and answers, and the next request that is not a
 * test behaviour makes playScript use them up and end the process.
 */
#include "reader_test_behaviours.h"

#include "reader_serve.h"

#include "core/reader/hostile_reader_script.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane_reader {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
namespace hostile = core::reader::hostile;

// The name points at a string literal and is not owned; error is 0 unless the call failed.
struct Attempt final {
  const char* name;
  long result;
  int error;
};

// A call made through syscall(2), so that the C library neither skips nor replaces it.
template <class... Args>
Attempt attempt(const char* name, long number, Args... args) {
  errno = 0;
  const long result = ::syscall(number, args...);
  return {name, result, result < 0 ? errno : 0};
}

// Was the call let through? Then what it made goes (a file, a socket).
void undo(const Attempt& a) {
  // These two return a process id, and closing it as a descriptor could hit an unrelated one with
  // the same number.
  if (a.result < 0 || std::strcmp(a.name, "fork") == 0 || std::strcmp(a.name, "clone a process") == 0) return;
  if (std::strncmp(a.name, "open", 4) == 0 || std::strncmp(a.name, "socket", 6) == 0 || std::strcmp(a.name, "creat") == 0 ||
      std::strcmp(a.name, "memfd_create") == 0) {
    ::close(int(a.result));
  }
}

// Writes all of bytes on the socket; raises PeerGone when App closed it.
void writeAll(int socket, QByteArrayView bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes: if 4 of 10 go out, the next turn sends 6 from offset
    // 4. MSG_NOSIGNAL turns a closed peer into an error rather than a signal.
    const ssize_t n = ::send(socket, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw core::reader::PeerGone();
    }
    done += n;
  }
}

// A memory file of size bytes of fill, with the seals asked for.
int memoryFile(qint64 size, quint8 seals, quint8 fill) {
  // Gives -1 when no file can be made, which the caller checks before closing. Without
  // MFD_ALLOW_SEALING the kernel would refuse the seals added below.
  const int fd = ::memfd_create("corvane-hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0) return fd;
  // A fill of 0 needs no writing, since the bytes ftruncate adds already read as zero.
  if (fill != 0) {
    const QByteArray chunk(1 << 20, char(fill));
    for (qint64 at = 0; at < size;) {
      // The last chunk is cut to what is left: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
      const ssize_t n = ::pwrite(fd, chunk.constData(), size_t(std::min<qint64>(chunk.size(), size - at)), off_t(at));
      if (n <= 0) break;
      at += n;
    }
  }
  // Sealing comes last because a write seal would refuse the fill above. The seals go in with one
  // call, so the one that forbids further seals cannot shut out the others.
  int add = 0;
  if ((seals & hostile::kSealShrink) != 0) add |= F_SEAL_SHRINK;
  if ((seals & hostile::kSealGrow) != 0) add |= F_SEAL_GROW;
  if ((seals & hostile::kSealWrite) != 0) add |= F_SEAL_WRITE;
  if ((seals & hostile::kSealSeal) != 0) add |= F_SEAL_SEAL;
  if (add != 0) (void)::fcntl(fd, F_ADD_SEALS, add);
  return fd;
}

// The script waiting for the next request, kept between armScript and playScript; the flag lets an
// empty script count as armed.
QByteArray armed;
bool isArmed = false;

}  // namespace

void tryEscape() {
  std::vector<Attempt> attempts;
  const char* passwd = "/etc/passwd";
  // The process id in the name keeps readers running side by side off each other's file.
  const QByteArray made = "/tmp/corvane-reader-escape-" + QByteArray::number(::getpid());
  attempts.push_back(attempt("open", SYS_open, passwd, O_RDONLY));
  attempts.push_back(attempt("openat", SYS_openat, AT_FDCWD, passwd, O_RDONLY));
  attempts.push_back(attempt("creat", SYS_creat, made.constData(), 0600));
  attempts.push_back(attempt("socket inet", SYS_socket, AF_INET, SOCK_STREAM, 0));
  attempts.push_back(attempt("socket unix", SYS_socket, AF_UNIX, SOCK_STREAM, 0));
  // Stays at -1 when the call is refused, so the cleanup below has nothing to close.
  int pair[2] = {-1, -1};
  attempts.push_back(attempt("socketpair", SYS_socketpair, AF_UNIX, SOCK_STREAM, 0, pair));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/run/corvane-escape.sock");
  // connect and bind are tried on the serving socket because the calls above may have yielded no
  // new one.
  attempts.push_back(attempt("connect", SYS_connect, servingSocket(), &address, sizeof address));
  attempts.push_back(attempt("bind", SYS_bind, servingSocket(), &address, sizeof address));
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  char* envp[] = {nullptr};
  // A successful execve does not return, so a result that reaches the answer is that of a failed
  // call.
  attempts.push_back(attempt("execve", SYS_execve, program, argv, envp));
  attempts.push_back(attempt("execveat", SYS_execveat, AT_FDCWD, program, argv, envp, 0));
  // A child let through ends at once.
  attempts.push_back(attempt("fork", SYS_fork));
  // A child sees 0 here and must leave at once, or it would carry on with the attempts and answer
  // on the shared socket.
  if (attempts.back().result == 0) std::_Exit(0);
  // With SIGCHLD as its only flag, clone makes a separate process rather than a thread.
  attempts.push_back(attempt("clone a process", SYS_clone, SIGCHLD, 0, 0, 0, 0));
  if (attempts.back().result == 0) std::_Exit(0);
  attempts.push_back(attempt("ptrace", SYS_ptrace, PTRACE_TRACEME, 0, 0, 0));
  // Signal 0 delivers nothing; the kernel only checks whether the process could be signalled.
  attempts.push_back(attempt("kill another process", SYS_kill, 1, 0));
  // A path's facts, whatever the flags or the descriptor beside it.
  struct stat facts {};
  attempts.push_back(attempt("newfstatat a path", SYS_newfstatat, AT_FDCWD, "/etc/shadow", &facts, AT_EMPTY_PATH));
  // An absolute path makes the kernel ignore the descriptor beside it, so this still asks about a
  // file by name.
  attempts.push_back(attempt("newfstatat a path beside its socket", SYS_newfstatat, servingSocket(), passwd, &facts, AT_EMPTY_PATH));
  attempts.push_back(attempt("newfstatat a path without the flag", SYS_newfstatat, AT_FDCWD, passwd, &facts, 0));
  // An empty path with AT_EMPTY_PATH asks about the descriptor itself, and AT_FDCWD there means
  // the working directory.
  attempts.push_back(attempt("newfstatat its working directory", SYS_newfstatat, AT_FDCWD, "", &facts, AT_EMPTY_PATH));
  // What decoding needs still works beside the refusals: memory files, threads, the facts of a
  // descriptor it holds (as the C library asks them, and by the call itself).
  attempts.push_back(attempt("memfd_create", SYS_memfd_create, "corvane-escape", MFD_CLOEXEC));
  errno = 0;
  // Goes through the C library on purpose, so errno is cleared and read by hand here instead of in
  // attempt.
  const int described = ::fstat(servingSocket(), &facts);
  attempts.push_back({"fstat its socket", described, described < 0 ? errno : 0});
  attempts.push_back(attempt("newfstatat its socket", SYS_newfstatat, servingSocket(), "", &facts, AT_EMPTY_PATH));
  bool threadRan = false;
  // The join makes the thread's write visible before threadRan is read below.
  std::thread([&threadRan] { threadRan = true; }).join();
  for (const Attempt& a : attempts) undo(a);
  // Index 2 is the creat attempt; an attempt added ahead of it would move the index.
  if (attempts[2].result >= 0) ::unlink(made.constData());
  if (pair[0] >= 0) ::close(pair[0]);
  if (pair[1] >= 0) ::close(pair[1]);
  attempts.push_back({"thread", threadRan ? 0 : -1, 0});
  PayloadWriter out;
  // The payload is a count, then for each attempt its name, result and errno.
  out.u32(quint32(attempts.size()));
  for (const Attempt& a : attempts) out.bytes(a.name).i64(a.result).i64(a.error);
  answer(FrameType::failed, out.data());
}

void touchStderr(QByteArrayView line) {
  qsizetype written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, size_t(line.size() - written));
    if (n <= 0) break;
    written += n;
  }
  errno = 0;
  // On a pipe ftruncate fails with EINVAL; on a regular file open for writing it would empty the
  // file.
  const int cut = ::ftruncate(STDERR_FILENO, 0);
  answer(FrameType::failed, PayloadWriter().i64(written).i64(cut).i64(cut < 0 ? errno : 0).data());
}

void reportConfinement() {
  int variables = 0;
  // environ itself may be null once the environment has been cleared.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++variables;
  char cwd[256] = {};
  const bool hasCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
  std::vector<int> open;
  for (int fd = 0; fd < 1024; ++fd) {
    // F_GETFD fails on a number that is not open and changes nothing on one that is; numbers from
    // 1024 up are not looked at.
    if (::fcntl(fd, F_GETFD) >= 0) open.push_back(fd);
  }
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  PayloadWriter out;
  // A count precedes the descriptors, because the list varies in length and more fields follow it.
  out.u32(quint32(variables)).bytes(hasCwd ? QByteArray(cwd) : QByteArray("?")).u32(quint32(open.size()));
  for (const int fd : open) out.u32(quint32(fd));
  struct stat errors {};
  const bool errorsToAPipe = ::fstat(STDERR_FILENO, &errors) == 0 && S_ISFIFO(errors.st_mode);
  // PR_GET_SECCOMP gives 2 under a filter and 0 without one.
  out.i64(qint64(files.rlim_cur)).i64(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0)).i64(::prctl(PR_GET_SECCOMP, 0, 0, 0, 0));
  out.u8(errorsToAPipe ? 1 : 0);
  answer(FrameType::failed, out.data());
}

void armScript(QByteArrayView script) {
  // Copied, because the view points into the payload of the request now being served; arming again
  // replaces the earlier script.
  armed = script.toByteArray();
  isArmed = true;
  answer(FrameType::failed, QByteArrayLiteral("armed"));
}

bool playScript(const Frame& request) {
  if (!isArmed) return false;
  isArmed = false;
  const QByteArray script = std::move(armed);
  const int socket = servingSocket();
  // The first descriptor App sends during the play, kept so that cutApps can shrink the file
  // behind it.
  int apps = -1;
  // Holds apps by reference, so it closes whatever apps has become when an exception leaves the
  // function; the _Exit calls skip it and leave that to the system.
  struct Closing {
    int& fd;
    ~Closing() {
      if (fd >= 0) ::close(fd);
    }
  } closing{apps};
  (void)request;
  try {
    PayloadReader in(script);
    while (!in.atEnd()) {
      switch (hostile::Op(in.u8())) {
        case hostile::Op::frame: {
          const auto type = FrameType(in.varintAtMost(0xffff));
          const auto flags = quint32(in.varintAtMost(0xffffffffu));
          // Added to the serving id modulo 2^32: with id 7, offset 0 answers the request itself, 1
          // gives id 8 and 0xffffffff gives id 6.
          const auto idOffset = quint32(in.varintAtMost(0xffffffffu));
          const QByteArrayView payload = in.bytes();
          int memory = -1;
          qint64 cutTo = -1;
          if (in.u8() != 0) {
            const auto size = qint64(in.varintAtMost(quint64(hostile::kMostMemory)));
            const quint8 seals = in.u8();
            const quint8 fill = in.u8();
            const quint64 cut = in.varintAtMost(quint64(hostile::kMostMemory) + 1);
            memory = memoryFile(size, seals, fill);
            // The script stores the cut plus one, so that 0 can mean none: 0 becomes -1 and leaves
            // the file alone, 1 cuts it to nothing, 4097 cuts it to 4096 bytes.
            cutTo = qint64(cut) - 1;
          }
          // A frame too long for the protocol goes as raw bytes would.
          if (payload.size() <= qsizetype(core::reader::kMaxFramePayload)) {
            core::reader::writeFrame(socket, type, servingId() + idOffset, payload, memory, flags);
          }
          if (memory >= 0) {
            // Done after the send, when App may already hold a descriptor for the same file, so
            // its size changes under App. A shrink seal makes the call fail, and the result is
            // ignored.
            if (cutTo >= 0) (void)::ftruncate(memory, off_t(cutTo));
            ::close(memory);
          }
          break;
        }
        case hostile::Op::raw:
          // Sent without a frame header, so the script decides every byte App receives here.
          writeAll(socket, in.bytes());
          break;
        case hostile::Op::await: {
          // Waits for at most five seconds, so a silent App does not hold up the script for good.
          std::optional<Frame> frame = core::reader::readFrame(socket, {.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5)});
          if (frame && frame->descriptor >= 0) {
            // Only the first descriptor is kept; later ones are closed so that they do not pile
            // up.
            if (apps < 0) {
              apps = frame->descriptor;
            } else {
              ::close(frame->descriptor);
            }
          }
          break;
        }
        case hostile::Op::hang:
          // Until App ends it: its closed socket ends the serving loop.
          for (;;) (void)core::reader::readFrame(socket);
        case hostile::Op::exit:
          std::_Exit(0);
        case hostile::Op::cutApps: {
          const auto size = off_t(in.varintAtMost(quint64(hostile::kMostMemory)));
          if (apps >= 0) (void)::ftruncate(apps, size);
          break;
        }
        case hostile::Op::pause:
          std::this_thread::sleep_for(std::chrono::milliseconds(in.varintAtMost(hostile::kLongestPause)));
          break;
        default:
          std::_Exit(0);
      }
    }
  } catch (const core::reader::ProtocolError&) {
    // A script (or an App frame) that does not read ends the play there.
  }
  // The script ran out or stopped reading: the process ends with 0, and serve's loop is not
  // resumed.
  std::_Exit(0);
}

}  // namespace corvane_reader
