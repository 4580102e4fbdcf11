// App's picture entry points: the header, the check, the completeness walk and the decode of a
// picture App did not make run in the reader process (core/reader/outside_reader.h), whose memory
// and time the system bounds; the per-format readers run there. A reader that ends or dies in the
// middle is a refusal that says so (interrupted); too large only when the reader said so; a read no
// reader took, every one busy past the wait's bound, raises LocalFileError(readersBusy). A file
// that changed under a read (core/file/outside_file.h) is refused as changed, whatever the reader
// answered. Nothing a reader answers is taken on its word: every size, row and stride is checked
// against what App asked and the buffers App holds, and a picture's memory file is mapped only once
// it is sealed against shrinking and growing.

#include "core/async/event_loop.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_rows.h"
#include "core/file/picture_wire.h"
#include "core/log/log.h"
#include "core/reader/outside_reader.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace core::file {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ReadRefusal;
using core::reader::ReaderRefused;
namespace wire = picture_wire;

std::atomic<bool> readHere{false};

// The picture readers' own budget (core/reader/outside_reader.h), from the moment one takes a read.
core::reader::ReadWait budget() { return {}; }

// The log is the Qt thread's (none once the application is gone).
void logCause(const QString& cause) {
  if (QCoreApplication::instance() == nullptr) return;
  core::async::post([cause] {
    static const core::log::TaggedLogger log(QStringLiteral("PictureReader"));
    log.w(QStringLiteral("a picture's reader gave no answer: ") + cause);
  });
}
void logRefusal(const ReaderRefused& refused) { logCause(refused.cause()); }
void logBroken(const core::reader::ProtocolError& error) { logCause(QString::fromUtf8(error.what())); }

// The source as a request carries it: a file by the descriptor App holds open, bytes in the request
// or, past kInlineBytes, in a sealed memory file.
class SentSource final {
 public:
  SentSource(const PictureSource& source, PayloadWriter& out) {
    if (source.descriptor() >= 0) {
      descriptor_ = source.descriptor();
      out.u8(quint8(wire::SourceKind::descriptor)).i64(source.size());
      return;
    }
    bytes_ = source.whole();
    if (bytes_.size() <= wire::kInlineBytes) {
      out.u8(quint8(wire::SourceKind::bytes)).i64(bytes_.size()).bytes(bytes_);
      return;
    }
    owned_ = ::memfd_create("corvane-picture-source", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    qint64 written = 0;
    while (owned_ >= 0 && written < bytes_.size()) {
      const ssize_t n = ::write(owned_, bytes_.constData() + written, size_t(bytes_.size() - written));
      if (n <= 0) break;
      written += n;
    }
    if (owned_ < 0 || written != bytes_.size() ||
        ::fcntl(owned_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
      throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("no memory file for a picture's bytes"));
    }
    descriptor_ = owned_;
    out.u8(quint8(wire::SourceKind::descriptor)).i64(bytes_.size());
  }
  SentSource(const SentSource&) = delete;
  SentSource& operator=(const SentSource&) = delete;
  ~SentSource() {
    if (owned_ >= 0) ::close(owned_);
  }
  [[nodiscard]] int descriptor() const { return descriptor_; }

 private:
  QByteArray bytes_;
  int descriptor_ = -1;
  int owned_ = -1;
};

// The answer of the type expected (or failed), looked at by check before its reader serves again.
Frame ask(FrameType type, FrameType answered, const PayloadWriter& request, const SentSource& source,
          std::initializer_list<FrameType> interim = {}, const core::reader::InterimFrames& onInterim = {},
          const core::reader::AnswerCheck& check = {}) {
  Frame answer = core::reader::ReaderPool::shared().ask(
      core::reader::ReaderKind::picture, type, request.data(), budget(), source.descriptor(), interim, onInterim,
      [answered, &check](const Frame& frame) {
        if (frame.header.type == FrameType::failed) return;
        if (frame.header.type != answered) throw core::reader::ProtocolError("an answer of another kind");
        if (check) check(frame);
      });
  if (answer.header.type == FrameType::failed) {
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    throw ReaderRefused(ReadRefusal::broke, QStringLiteral("the reader could not take the picture: ") + QString::fromUtf8(answer.payload));
  }
  return answer;
}

// A reader's end as the read's: interrupted when it died or was ended, too large only when it said
// so, undecodable when it broke the protocol or none could be started.
bool interruptedBy(const ReaderRefused& refused) {
  switch (refused.refusal()) {
    case ReadRefusal::ended:
    case ReadRefusal::died:
      return true;
    case ReadRefusal::busy:
    case ReadRefusal::tooBig:
    case ReadRefusal::unavailable:
    case ReadRefusal::broke:
      return false;
  }
  return false;
}

// A read no reader took (every one stayed busy past the wait's bound) read nothing of the source:
// its own failure, neither an interrupted read nor anything said of the picture.
void raiseIfBusy(const ReaderRefused& refused, const PictureSource& source) {
  if (refused.refusal() != ReadRefusal::busy) return;
  throw LocalFileError(LocalFailureCause::readersBusy, source.path(), QStringLiteral("no picture reader was free: ") + refused.cause());
}

// The reader's time on one read, however many frames it takes: each wait has what is left of the
// picture readers' budget and spends what it took, so that a reader cannot stretch a read by
// answering a frame at a time. App's own time between the waits (copying rows out, writing them)
// is not the reader's.
class ReaderTime final {
 public:
  using Clock = std::chrono::steady_clock;
  ReaderTime() : left_(core::reader::ReaderPool::shared().settings().picture.budget) {}
  [[nodiscard]] Clock::duration left() const { return std::max(left_, Clock::duration::zero()); }
  // call(wait) with its deadline at what is left, at most `most`.
  template <class Call>
  auto within(const Call& call, std::optional<Clock::duration> most = std::nullopt) {
    const auto started = Clock::now();
    const struct Spent {
      ReaderTime& time;
      Clock::time_point started;
      ~Spent() { time.left_ -= Clock::now() - started; }
    } spent{*this, started};
    return call(core::reader::FrameWait{.deadline = started + std::min(left(), most.value_or(left()))});
  }

 private:
  Clock::duration left_;
};

// A request whose answer is facts that may be none: none too when the reader refused or broke the
// protocol (said in the log); PictureReadInterrupted when the reader ended first. The facts are read
// before the reader serves again: one that does not read is the reader's fault, and it is ended.
template <class Write, class Read>
auto askFacts(FrameType type, FrameType answered, const PictureSource& source, const Write& write, const Read& read)
    -> decltype(read(std::declval<PayloadReader&>())) {
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    write(request);
    decltype(read(std::declval<PayloadReader&>())) out;
    const Frame answer = ask(type, answered, request, sent, {}, {}, [&](const Frame& frame) {
      PayloadReader in(frame.payload);
      out = read(in);
    });
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    source.requireUnchanged();
    return out;
  } catch (const ReaderRefused& refused) {
    logRefusal(refused);
    raiseIfBusy(refused, source);
    if (interruptedBy(refused)) throw PictureReadInterrupted();
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
  }
  source.requireUnchanged();
  return std::nullopt;
}

// The picture in the shared memory beside the answer, mapped privately: App's writes to it stay its
// own. Only a memory file sealed against shrinking and growing is mapped, and no more of it than
// the rows: one the reader could cut after sending would fault App's reads of its pages.
QImage mappedPicture(const wire::SharedPicture& picture, int descriptor) {
  constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW;
  const int seals = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GET_SEALS);
  if (seals < 0 || (seals & kSealed) != kSealed) throw core::reader::ProtocolError("a picture in memory that may shrink");
  struct stat facts {};
  const qint64 extent = picture.extent();
  if (::fstat(descriptor, &facts) != 0 || facts.st_size < extent) {
    throw core::reader::ProtocolError("a picture without its shared memory");
  }
  void* base = ::mmap(nullptr, size_t(extent), PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
  if (base == MAP_FAILED) throw core::reader::ProtocolError("the picture's shared memory could not be mapped");
  struct Mapping {
    void* base;
    size_t length;
  };
  auto* mapping = new Mapping{base, size_t(extent)};
  return QImage(
      static_cast<uchar*>(base) + picture.offset, picture.width, picture.height, qsizetype(picture.bytesPerLine), picture.format,
      [](void* held) {
        auto* m = static_cast<Mapping*>(held);
        ::munmap(m->base, m->length);
        delete m;
      },
      mapping);
}

struct Decoded final {
  wire::DecodeFacts facts;
  QImage image;
};

// A decode's picture as App asked for it, or ProtocolError: only once admitted (by the caller's
// rule, for the canvas App saw), in a format the decode hands for the ask, its canvas within the
// cap and the caller's limits, and no larger than the canvas reduced to the box (turned, where the
// orientation is applied).
void checkDecoded(const wire::DecodeAsk& asked, const wire::DecodeFacts& facts, const std::optional<QSize>& admitted) {
  using core::reader::ProtocolError;
  if (!facts.picture) return;
  const wire::SharedPicture& picture = *facts.picture;
  QSize canvas;
  if (asked.mode == wire::DecodeMode::checked) {
    if (facts.check.refusal) throw ProtocolError("a picture beside a refusal");
    canvas = facts.check.canvas;
    if (!pictureFits(canvas, asked.limits)) throw ProtocolError("a picture past the decode's limits");
  } else {
    canvas = facts.canvas;
    if (!facts.admitted || !pictureFits(canvas, {})) throw ProtocolError("a picture that was not admitted");
    if (asked.askAdmit && admitted != canvas) throw ProtocolError("a picture of a canvas the caller did not admit");
  }
  const QImage::Format format = picture.format;
  const bool grey = format == QImage::Format_Grayscale8;
  const bool colour = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
  if (asked.luma ? !grey : !(colour || (grey && asked.keepGrey))) throw ProtocolError("a picture in a format not asked for");
  const QSize size(picture.width, picture.height);
  const auto within = [&size](QSize most) { return size.width() <= most.width() && size.height() <= most.height(); };
  const bool fits = within(picture_readers::reducedSize(canvas, asked.fitInside, asked.fit)) ||
                    (asked.autoTransform &&
                     within(picture_readers::reducedSize(canvas, asked.fitInside.transposed(), asked.fit).transposed()));
  if (!fits) throw ProtocolError("a picture larger than its canvas in the box asked for");
}

Decoded decode(const PictureSource& source, const wire::DecodeAsk& asked, const std::function<bool(QSize)>& admit, QSize& seen) {
  PayloadWriter request;
  SentSource sent(source, request);
  wire::writeDecodeAsk(request, asked);
  // The canvas the caller's rule admitted, once it was asked (at most once).
  std::optional<QSize> admitted;
  bool asked_ = false;
  Decoded out;
  Frame answer = ask(
      FrameType::pictureDecode, FrameType::pictureDecoded, request, sent, {FrameType::pictureAdmit},
      [&](const Frame& frame, const std::function<void(FrameType, QByteArrayView)>& reply) {
        if (!asked.askAdmit || asked_) throw core::reader::ProtocolError("a question App did not ask for");
        asked_ = true;
        PayloadReader in(frame.payload);
        seen = wire::readSize(in);
        const bool yes = admit(seen);
        if (yes) admitted = seen;
        reply(FrameType::pictureAdmitted, PayloadWriter().u8(yes ? 1 : 0).data());
      },
      [&](const Frame& frame) {
        PayloadReader in(frame.payload);
        out.facts = wire::readDecodeFacts(in);
        checkDecoded(asked, out.facts, admitted);
        if (out.facts.picture) out.image = mappedPicture(*out.facts.picture, frame.descriptor);
      });
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  return out;
}

// A reader's end as a picture's refusal: interrupted when it died or was ended, too large when it
// said it ran out of its memory, else undecodable; none was free: LocalFileError(readersBusy).
PictureRefusal refusalOf(const ReaderRefused& refused, const PictureSource& source) {
  logRefusal(refused);
  raiseIfBusy(refused, source);
  if (interruptedBy(refused)) return PictureRefusal::interrupted;
  return refused.refusal() == ReadRefusal::tooBig ? PictureRefusal::tooLarge : PictureRefusal::undecodable;
}

PictureRowsRefusal rowsRefusalOf(const ReaderRefused& refused) {
  if (interruptedBy(refused)) return PictureRowsRefusal::interrupted;
  return refused.refusal() == ReadRefusal::tooBig ? PictureRowsRefusal::tooLarge : PictureRowsRefusal::undecodable;
}

// Rows are asked for in batches of about this many bytes (or one row, when it is larger).
constexpr qint64 kRowBatchBytes = 4 << 20;

// A picture's rows from a reader's session, through memory both map: two halves, one the reader
// decodes the next batch into while App copies the rows of the other out.
class RemoteRows final : public PictureRowReader {
 public:
  RemoteRows(std::unique_ptr<core::reader::ReaderSession> session, const PictureRowsFacts& facts, const PictureSource& source,
             const ReaderTime& time)
      : session_(std::move(session)), source_(source), time_(time) {
    facts_ = facts;
    batchRows_ = int(std::clamp<qint64>(kRowBatchBytes / facts_.rowBytes, 1, facts_.size.height()));
    halfBytes_ = qint64(batchRows_) * facts_.rowBytes;
    shared_ = ::memfd_create("corvane-picture-rows", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (shared_ < 0 || ::ftruncate(shared_, off_t(2 * halfBytes_)) != 0 ||
        ::fcntl(shared_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
      throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("no shared memory for a picture's rows"));
    }
    void* mapped = ::mmap(nullptr, size_t(2 * halfBytes_), PROT_READ, MAP_SHARED, shared_, 0);
    if (mapped == MAP_FAILED) throw ReaderRefused(ReadRefusal::unavailable, QStringLiteral("the rows' memory could not be mapped"));
    rows_ = static_cast<const uchar*>(mapped);
  }
  RemoteRows(const RemoteRows&) = delete;
  RemoteRows& operator=(const RemoteRows&) = delete;
  // The session ends as the protocol says, so that its reader serves again; one that does not
  // answer in time is ended with the session. The close has one deadline, whatever the reader sends
  // meanwhile (a reader that drips frames held the thread that closed it for as long as it went on).
  ~RemoteRows() override {
    try {
      if (!session_->over()) {
        const core::reader::FrameWait closing{
            .deadline = ReaderTime::Clock::now() + std::min<ReaderTime::Clock::duration>(time_.left(), kCloseBound)};
        if (inFlight_) receive(closing);
        session_->send(FrameType::pictureRowsEnd, {}, -1, closing);
        for (;;) {
          const Frame last = session_->next(closing);
          if (last.descriptor >= 0) ::close(last.descriptor);
          if (last.header.type == FrameType::pictureRowsEnded) {
            session_->finish(last);
            break;
          }
          if (last.header.type != FrameType::pictureRowsReady) break;
        }
      }
    } catch (...) {
      // Its reader goes with the session.
    }
    if (rows_ != nullptr) ::munmap(const_cast<uchar*>(rows_), size_t(2 * halfBytes_));
    if (shared_ >= 0) ::close(shared_);
  }

  // Raises changedDuringRead when the file moved under the rows: at their last, or when the reader
  // could not give them.
  bool readRows(uchar* first, qsizetype stride, int count) override {
    if (failed()) return false;
    const int height = facts_.size.height();
    if (count < 0 || next_ + qint64(count) > height) return fail(PictureRowsRefusal::undecodable);
    const bool read = copyRows(first, stride, count);
    if (!read || next_ == height) source_.requireUnchanged();
    return read;
  }

  bool skipRows(int count) override {
    if (failed()) return false;
    if (count < 0 || next_ + qint64(count) > facts_.size.height()) return fail(PictureRowsRefusal::undecodable);
    next_ += count;
    return true;
  }

 private:
  bool copyRows(uchar* first, qsizetype stride, int count) {
    const int height = facts_.size.height();
    try {
      while (count > 0) {
        if (buffer_.holds(next_)) {
          const int n = std::min(count, buffer_.end() - next_);
          const uchar* from = rows_ + buffer_.half * halfBytes_ + qint64(next_ - buffer_.first) * facts_.rowBytes;
          if (stride == facts_.rowBytes) {
            std::memcpy(first, from, size_t(n * facts_.rowBytes));
          } else {
            for (int i = 0; i < n; ++i) std::memcpy(first + stride * i, from + facts_.rowBytes * i, size_t(facts_.rowBytes));
          }
          next_ += n;
          first += stride * n;
          count -= n;
          continue;
        }
        if (!inFlight_) ask(next_);
        const Batch arrived = receive();
        if (!arrived.holds(next_)) continue;
        buffer_ = arrived;
        if (asked_ < height) ask(asked_);
      }
    } catch (const ReaderRefused& refused) {
      logRefusal(refused);
      return fail(rowsRefusalOf(refused));
    } catch (const core::reader::ProtocolError& error) {
      logBroken(error);
      session_->broke(QString::fromUtf8(error.what()));
      return fail(PictureRowsRefusal::undecodable);
    } catch (const Refused& refused) {
      return fail(refused.refusal);
    }
    return true;
  }

  struct Refused {
    PictureRowsRefusal refusal;
  };

  // Rows [first, first + rows) in half `half` of the shared memory.
  struct Batch {
    int first = 0;
    int rows = 0;
    int half = 0;
    [[nodiscard]] bool holds(int row) const { return row >= first && row < first + rows; }
    [[nodiscard]] int end() const { return first + rows; }
  };

  // The most a close waits for its reader, within what is left of the read's budget.
  static constexpr std::chrono::seconds kCloseBound{5};

  // A batch from row `first` into the half the caller is not reading; the reader passes over the
  // rows between it and the last batch. The first request carries the shared memory.
  void ask(int first) {
    const int rows = std::min(batchRows_, facts_.size.height() - first);
    const int half = 1 - buffer_.half;
    time_.within([&](const core::reader::FrameWait& wait) {
      session_->send(FrameType::pictureRowsNext,
                     PayloadWriter().varint(quint64(first - asked_)).varint(quint64(rows)).u8(quint8(half)).i64(halfBytes_).data(),
                     sentShared_ ? -1 : shared_, wait);
    });
    sentShared_ = true;
    asked_ = first + rows;
    inFlight_ = Batch{.first = first, .rows = rows, .half = half};
  }

  // The batch asked for: decoded into its half, or refused; within what is left of the read's
  // budget, or the wait given.
  Batch receive(const std::optional<core::reader::FrameWait>& given = std::nullopt) {
    const Batch batch = *inFlight_;
    inFlight_.reset();
    const Frame frame =
        given ? session_->next(*given) : time_.within([this](const core::reader::FrameWait& wait) { return session_->next(wait); });
    if (frame.descriptor >= 0) ::close(frame.descriptor);
    PayloadReader in(frame.payload);
    switch (frame.header.type) {
      case FrameType::pictureRowsReady:
        if (in.u8() == 0) throw Refused{PictureRowsRefusal::undecodable};
        return batch;
      case FrameType::pictureRowsRefused: {
        // The reader ran out of its memory and ends.
        session_->finish(frame);
        PictureRowsRefusal refusal = PictureRowsRefusal::tooLarge;
        QSize canvas;
        wire::readRowsRefusal(in, refusal, canvas);
        throw Refused{refusal};
      }
      default:
        throw core::reader::ProtocolError("a frame that is not a picture's rows");
    }
  }

  std::unique_ptr<core::reader::ReaderSession> session_;
  // Shares the open file: checked again once the rows are read.
  PictureSource source_;
  // What is left of the read's budget, from the session's open.
  ReaderTime time_;
  int batchRows_ = 1;
  qint64 halfBytes_ = 0;
  int shared_ = -1;
  bool sentShared_ = false;
  const uchar* rows_ = nullptr;
  // The caller's next row, and the row after the last the reader was asked for.
  int next_ = 0;
  int asked_ = 0;
  // The batch the caller reads from (none yet: half 1, so that the first goes to half 0), and the
  // one the reader decodes.
  Batch buffer_{.half = 1};
  std::optional<Batch> inFlight_;
};

}  // namespace

void setPicturesReadHere() { readHere.store(true); }
bool picturesReadHere() { return readHere.load(); }

std::optional<PictureHeader> readPictureHeader(const PictureSource& source, const QByteArray& format) {
  if (picturesReadHere()) return here::readPictureHeader(source, format);
  // No header read: the callers refuse the picture as they refuse one without a size.
  return askFacts(FrameType::pictureHeader, FrameType::pictureHeaderRead, source,
                  [&format](PayloadWriter& request) { request.bytes(format); }, [](PayloadReader& in) { return wire::readHeader(in); });
}

PictureCheck checkPicture(const PictureSource& source, const PictureLimits& limits) {
  if (picturesReadHere()) return here::checkPicture(source, limits);
  PictureCheck check;
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    wire::writeLimits(request, limits);
    // A check that fits names a canvas within the limits it was given.
    const Frame answer = ask(FrameType::pictureCheck, FrameType::pictureChecked, request, sent, {}, {}, [&](const Frame& frame) {
      PayloadReader in(frame.payload);
      check = wire::readCheck(in);
      if (check.fits() && !pictureFits(check.canvas, limits)) throw core::reader::ProtocolError("a check past its limits");
    });
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    source.requireUnchanged();
    return check;
  } catch (const ReaderRefused& refused) {
    // Nothing of an answer that failed its check stays.
    check = {};
    check.refusal = refusalOf(refused, source);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    check = {};
    check.refusal = PictureRefusal::undecodable;
  }
  source.requireUnchanged();
  return check;
}

CheckedPicture decodeCheckedPicture(const PictureSource& source, const PictureDecodeOptions& options) {
  if (picturesReadHere()) return here::decodeCheckedPicture(source, options);
  CheckedPicture out;
  QSize seen;
  try {
    Decoded decoded = decode(source,
                             {.mode = wire::DecodeMode::checked,
                              .limits = options.limits,
                              .fitInside = options.fitInside,
                              .fit = options.fit,
                              .keepGrey = options.keepGrey,
                              .luma = options.luma,
                              .autoTransform = options.autoTransform},
                             {}, seen);
    out.check = decoded.facts.check;
    out.image = std::move(decoded.image);
    if (!out.check.refusal && out.image.isNull()) out.check.refusal = PictureRefusal::undecodable;
  } catch (const ReaderRefused& refused) {
    out.check.refusal = refusalOf(refused, source);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    out.check.refusal = PictureRefusal::undecodable;
  }
  source.requireUnchanged();
  return out;
}

PictureRead readPicture(const PictureSource& source, const QByteArray& format, const PictureReadRequest& request) {
  if (picturesReadHere()) return here::readPicture(source, format, request);
  PictureRead out;
  QSize seen;
  try {
    Decoded decoded = decode(source,
                             {.mode = wire::DecodeMode::read,
                              .format = format,
                              .askAdmit = static_cast<bool>(request.admit),
                              .fitInside = request.fitInside,
                              .fit = request.fit,
                              .keepGrey = request.keepGrey,
                              .luma = request.luma,
                              .autoTransform = request.autoTransform},
                             request.admit, seen);
    out.canvas = decoded.facts.canvas;
    out.admitted = decoded.facts.admitted;
    out.memory = decoded.facts.memory;
    out.image = std::move(decoded.image);
  } catch (const ReaderRefused& refused) {
    // Past its memory with a canvas seen: too large, as a canvas refused is.
    const PictureRefusal refusal = refusalOf(refused, source);
    out.interrupted = refusal == PictureRefusal::interrupted;
    if (refusal == PictureRefusal::tooLarge && seen.isValid()) out.canvas = seen;
  } catch (const core::reader::ProtocolError& error) {
    // Undecodable: no picture, no canvas.
    logBroken(error);
  }
  source.requireUnchanged();
  return out;
}

PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask) {
  if (picturesReadHere()) return here::openPictureRows(source, ask);
  PictureRowsOpened out;
  if (ask.format.isEmpty()) return out;
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    const wire::RowsAsk rowsAsk{.format = ask.format,
                                .layout = ask.layout,
                                .keepGrey = ask.keepGrey,
                                .askAdmit = bool(ask.admit),
                                .autoTransform = ask.autoTransform,
                                .probe = ask.probe};
    wire::writeRowsAsk(request, rowsAsk);
    ReaderTime time;
    std::unique_ptr<core::reader::ReaderSession> session = core::reader::ReaderPool::shared().open(
        core::reader::ReaderKind::picture, FrameType::pictureRowsOpen, request.data(), budget(), sent.descriptor());
    // The size the caller's rule admitted, once it was asked (at most once).
    bool asked = false;
    std::optional<QSize> admitted;
    // A protocol fault below ends the session, and its reader with it.
    for (;;) {
      const Frame frame = time.within([&session](const core::reader::FrameWait& wait) { return session->next(wait); });
      if (frame.descriptor >= 0) ::close(frame.descriptor);
      PayloadReader in(frame.payload);
      switch (frame.header.type) {
        case FrameType::pictureAdmit: {
          if (!ask.admit || asked) throw core::reader::ProtocolError("a question App did not ask for");
          asked = true;
          out.canvas = wire::readSize(in);
          const bool yes = ask.admit(out.canvas);
          if (yes) admitted = out.canvas;
          time.within([&](const core::reader::FrameWait& wait) {
            session->send(FrameType::pictureAdmitted, PayloadWriter().u8(yes ? 1 : 0).data(), -1, wait);
          });
          continue;
        }
        case FrameType::pictureRowsOpened: {
          const PictureRowsFacts facts = wire::readRowsFacts(in, rowsAsk);
          if (!pictureFits(facts.size, {}) || (ask.admit && admitted != facts.size)) {
            throw core::reader::ProtocolError("rows of a size the caller did not admit");
          }
          out.canvas = facts.size;
          out.rows = std::make_unique<RemoteRows>(std::move(session), facts, source, time);
          return out;
        }
        case FrameType::pictureRowsRefused:
          wire::readRowsRefusal(in, out.refusal, out.canvas, out.memory);
          session->finish(frame);
          source.requireUnchanged();
          return out;
        default:
          throw core::reader::ProtocolError("an answer that is not a picture's rows");
      }
    }
  } catch (const ReaderRefused& refused) {
    logRefusal(refused);
    raiseIfBusy(refused, source);
    out.refusal = rowsRefusalOf(refused);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    out.refusal = PictureRowsRefusal::undecodable;
  }
  source.requireUnchanged();
  return out;
}

bool pictureDataIsWhole(const PictureSource& source, const QByteArray& format) {
  if (picturesReadHere()) return here::pictureDataIsWhole(source, format);
  // Bytes of no checked format are taken as whole without a reader.
  if (format != "jpeg" && format != "png" && format != "gif" && format != "bmp" && format != "webp" && format != "tiff") {
    return true;
  }
  // The walk (and a JPEG's decode at an eighth) runs in the reader, within its budget. A reader
  // that gave no answer is raised as it is (ReaderRefused), a broken answer as a protocol fault:
  // neither says the picture was cut.
  PayloadWriter request;
  SentSource sent(source, request);
  request.bytes(format);
  Frame answer;
  bool whole = false;
  try {
    answer = ask(FrameType::pictureWhole, FrameType::pictureWholeRead, request, sent, {}, {}, [&](const Frame& frame) {
      PayloadReader in(frame.payload);
      whole = in.u8() != 0;
    });
  } catch (const ReaderRefused& refused) {
    logRefusal(refused);
    raiseIfBusy(refused, source);
    source.requireUnchanged();
    if (interruptedBy(refused)) throw PictureReadInterrupted();
    throw;
  }
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  source.requireUnchanged();
  return whole;
}

std::optional<JpegFrame> readJpegFrame(const PictureSource& source) {
  if (picturesReadHere()) return here::readJpegFrame(source);
  return askFacts(FrameType::pictureJpegFrame, FrameType::pictureJpegFrameRead, source, [](PayloadWriter&) {},
                  [](PayloadReader& in) { return wire::readJpegFrame(in); });
}

}  // namespace core::file
