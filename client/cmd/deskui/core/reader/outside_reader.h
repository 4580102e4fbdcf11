#pragma once

// App's side of its reader process (client/cmd/reader): the program beside App that reads outside
// Markdown and pictures, so that no shape of another party's making can take App's memory or hold
// its threads. Readers start on first need and stay warm, a few of each kind (a long picture decode
// never holds a chat answer, nor a long read another view's); each runs under limits the system
// enforces on its address space and CPU time (set on it before it is handed anything), with an
// empty environment, `/` as its working directory and only the descriptors App hands it (its
// stderr a pipe App reads into its log), confined
// by its own seccomp filter; it reads only what App sends it (bytes, or a descriptor App opened),
// and is ended when a read passes its budget or is given up, and another started. A reader that
// dies or is ended is a refusal with its reason, never a failure of App; it is reaped the moment it
// ends, and its memory goes with it. Every wait on a reader has a deadline.
//
// The calls here block: they belong on a thread of their own (markdown_read.h has the Qt thread's).

#include "core/reader/reader_protocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace core::reader {

// A PDF reader is its own program (Qt PDF and qpdf linked in), so that the others stay small.
enum class ReaderKind { markdown, picture, pdf };

// Why a read gave nothing back.
enum class ReadRefusal {
  // Past its bounds: the reader said so, or ran out of the memory it may have.
  tooBig,
  // Past its budget, or given up: App ended the reader.
  ended,
  // The reader ended on its own in the middle of the read (a crash, a limit of the system).
  died,
  // No reader could be started: the program is missing, of another build, or refused its limits.
  unavailable,
  // Every reader of the kind stayed busy past the kind's wait bound: the read never started.
  busy,
  // The reader broke the protocol (an answer no reader of this build gives): it was ended.
  broke,
};

class ReaderRefused final : public std::runtime_error {
 public:
  ReaderRefused(ReadRefusal refusal, const QString& cause);
  [[nodiscard]] ReadRefusal refusal() const { return refusal_; }
  // The plain cause, for the log.
  [[nodiscard]] QString cause() const { return QString::fromUtf8(what()); }

 private:
  ReadRefusal refusal_;
};

// What the system allows one reader of a kind.
struct ReaderLimits final {
  // Address space in bytes; 0: none (a sanitizer's shadow memory takes terabytes of it).
  quint64 addressSpace = 0;
  // CPU seconds over the reader's life; it retires at half of them, so that no read meets the end.
  quint64 cpuSeconds = 0;
  // Readers of the kind kept started while none reads, and at most at once.
  int warm = 2;
  int most = 4;
  // A read's budget from the moment a reader takes it, unless the read names its own.
  std::chrono::milliseconds budget{120'000};
  // How long a read waits for a free reader (of the kind's most) before it is refused as busy.
  std::chrono::milliseconds waitBound{30'000};
};

// How long a call on a reader may take: until the deadline (the whole call), until stop is set, and
// for budget from the moment a reader takes it (none: the kind's budget; the time spent waiting for
// a free reader or for one to start is not the budget's, and is bounded by the kind's wait bound).
struct ReadWait final {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* stop = nullptr;
  std::optional<std::chrono::milliseconds> budget;
};

// What a thread's reads say of their wait for a reader, for a caller whose budget runs on a clock of
// its own (the Qt thread's): waiting when a request must wait (every reader busy, or one starting),
// taken once a reader has it. Called on the reading thread, outside the pool's lock.
struct ReaderWaitNotice final {
  std::function<void()> waiting;
  std::function<void()> taken;
};

// Sets the calling thread's notice for its scope.
class ScopedReaderWaitNotice final {
 public:
  explicit ScopedReaderWaitNotice(ReaderWaitNotice notice);
  ~ScopedReaderWaitNotice();
  ScopedReaderWaitNotice(const ScopedReaderWaitNotice&) = delete;
  ScopedReaderWaitNotice& operator=(const ScopedReaderWaitNotice&) = delete;

 private:
  ReaderWaitNotice notice_;
  const ReaderWaitNotice* previous_;
};

struct ReaderSettings final {
  // The reader program, and the PDF reader's; empty: found beside App (core/modules' candidates).
  QString program;
  QString pdfProgram;
  // Given to the program after "--serve" (tests start readers with "--test-behaviours").
  QStringList arguments;
  ReaderLimits markdown;
  ReaderLimits picture;
  ReaderLimits pdf;
  // How long a reader may take to say it is ready.
  std::chrono::milliseconds startBound{10'000};
};

// What a call hands the reader's interim frames (a picture's canvas, for the caller's own rule):
// reply answers on the same request.
using InterimFrames = std::function<void(const Frame& frame, const std::function<void(FrameType, QByteArrayView)>& reply)>;
// Looks at a final frame before its reader serves again: a ProtocolError it raises ends the reader
// (one that answered what no reader of this build answers is not handed another read).
using AnswerCheck = std::function<void(const Frame& answer)>;

class ReaderSession;

class ReaderPool final {
 public:
  // The process's pool, with this build's settings; never destroyed.
  static ReaderPool& shared();

  // Sends one request to a reader of the kind and answers its final frame; frames of the types in
  // interim go to onInterim first, and the final one to check. Waits as wait says: past its
  // deadline or budget, or once its stop is set, the reader is ended and the call raises
  // ReaderRefused(ended); (busy) past the wait bound for a free reader. Raises ReaderRefused(died)
  // when the reader ends in the middle, (broke) when it breaks the protocol or its answer fails
  // check, (unavailable) when none could be started, and it never reads a request twice. The
  // descriptor stays the caller's.
  [[nodiscard]] Frame ask(ReaderKind kind, FrameType type, QByteArrayView payload, const ReadWait& wait, int descriptor = -1,
                          std::initializer_list<FrameType> interim = {}, const InterimFrames& onInterim = {},
                          const AnswerCheck& check = {});

  // Sends one request that goes on as long as its caller wants (a picture's rows): the session
  // holds its reader until its final frame. A session never waits for another to end (a caller
  // may hold many at once): past the kind's most, a reader is started for it and ended after.
  // Raises ReaderRefused as ask does before the request was taken.
  [[nodiscard]] std::unique_ptr<ReaderSession> open(ReaderKind kind, FrameType type, QByteArrayView payload,
                                                    const ReadWait& wait, int descriptor = -1);

  // Starts the warm readers of the kind now, off the calling thread, unless they run.
  void warm(ReaderKind kind);

  [[nodiscard]] ReaderSettings settings() const;
  // Ends every idle reader and starts later ones with these settings (tests); reads running keep theirs.
  void setSettings(ReaderSettings settings);
  // The settings this build uses.
  [[nodiscard]] static ReaderSettings defaults();

  // Readers running now (idle or reading), the pids of those idle and of those reading, and the
  // readers that died in the middle of a read since the start (not those App ended): for tests and
  // the fuzz runs.
  [[nodiscard]] int running(ReaderKind kind) const;
  [[nodiscard]] std::vector<qint64> idlePids(ReaderKind kind) const;
  [[nodiscard]] std::vector<qint64> readingPids(ReaderKind kind) const;
  [[nodiscard]] int deaths(ReaderKind kind) const;
  // Reads waiting for a free reader of the kind now (tests).
  [[nodiscard]] int waiting(ReaderKind kind) const;

  struct Private;

 private:
  ReaderPool();
  std::unique_ptr<Private> d_;
};

// One request in the middle of its frames, and the reader serving it alone.
class ReaderSession final {
 public:
  ~ReaderSession();
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  // The request's next frame from the reader. Raises ReaderRefused(ended) when the wait ends first
  // (the reader is ended), (died) when the reader ends, (broke) when it breaks the protocol (or the
  // caller found it did: fail); the session is then
  // over, and every later call raises the same. A wait without a deadline has the kind's budget.
  [[nodiscard]] Frame next(const FrameWait& wait);
  // A frame of App's on the same request, a descriptor beside it when not -1 (it stays the
  // caller's), taken by the reader within the wait (without a deadline: the kind's budget); raises
  // as next does.
  void send(FrameType type, QByteArrayView payload, int descriptor = -1, const FrameWait& wait = {});
  // The final frame was read: the reader goes back to the pool. A session ended otherwise (given up,
  // or destroyed in the middle) ends its reader.
  void finish(const Frame& last);
  [[nodiscard]] bool over() const;
  // The caller found the reader's frames break the protocol: the reader is ended, and every later
  // call raises ReaderRefused(broke).
  void broke(const QString& cause);

  struct Held;

 private:
  friend class ReaderPool;
  explicit ReaderSession(std::unique_ptr<Held> held);
  [[noreturn]] void fail(const ReaderRefused& refused);
  std::unique_ptr<Held> held_;
};

// Swaps the shared pool's settings for its lifetime (tests).
class ScopedReaderSettings final {
 public:
  explicit ScopedReaderSettings(ReaderSettings settings);
  ~ScopedReaderSettings();
  ScopedReaderSettings(const ScopedReaderSettings&) = delete;
  ScopedReaderSettings& operator=(const ScopedReaderSettings&) = delete;

 private:
  ReaderSettings previous_;
};

}  // namespace core::reader
