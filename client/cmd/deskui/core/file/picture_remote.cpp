// App's picture entry points: the header, the check and the decode of a picture App did not make run
// in the reader process (core/reader/outside_reader.h), whose memory and time the system bounds; the
// per-format readers run there. A reader that ends or dies in the middle is a refusal: too large
// past its budget or its memory, undecodable when it died.

#include "core/async/event_loop.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_local.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_wire.h"
#include "core/log/log.h"
#include "core/reader/outside_reader.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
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

// A picture of any size within the cap decodes in far less; a reader past it is ended.
constexpr std::chrono::seconds kPictureBudget{120};

core::reader::FrameWait budget() { return {.deadline = std::chrono::steady_clock::now() + kPictureBudget}; }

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
    if (QIODevice* device = source.device()) {
      if (auto* file = qobject_cast<QFileDevice*>(device); file != nullptr && file->handle() >= 0) {
        descriptor_ = file->handle();
        out.u8(quint8(wire::SourceKind::descriptor)).i64(source.size());
        return;
      }
      bytes_ = source.whole();
    } else {
      bytes_ = source.whole();
    }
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

Frame ask(FrameType type, const PayloadWriter& request, const SentSource& source, std::initializer_list<FrameType> interim = {},
          const core::reader::InterimFrames& onInterim = {}) {
  Frame answer = core::reader::ReaderPool::shared().ask(core::reader::ReaderKind::picture, type, request.data(), budget(),
                                                       source.descriptor(), interim, onInterim);
  if (answer.header.type == FrameType::failed) {
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    throw ReaderRefused(ReadRefusal::died, QStringLiteral("the reader could not take the picture: ") + QString::fromUtf8(answer.payload));
  }
  return answer;
}

// A request whose answer is facts that may be none: none too when the reader refused or broke the
// protocol (said in the log).
template <class Write, class Read>
auto askFacts(FrameType type, const PictureSource& source, const Write& write, const Read& read) -> decltype(read(std::declval<PayloadReader&>())) {
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    write(request);
    const Frame answer = ask(type, request, sent);
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    PayloadReader in(answer.payload);
    return read(in);
  } catch (const ReaderRefused& refused) {
    logRefusal(refused);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
  }
  return std::nullopt;
}

// The picture in the shared memory beside the answer, mapped privately: App's writes to it stay its own.
QImage mappedPicture(const wire::SharedPicture& picture, int descriptor) {
  struct stat facts {};
  if (descriptor < 0 || ::fstat(descriptor, &facts) != 0 || facts.st_size < picture.length) {
    throw core::reader::ProtocolError("a picture without its shared memory");
  }
  void* base = ::mmap(nullptr, size_t(picture.length), PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
  if (base == MAP_FAILED) throw core::reader::ProtocolError("the picture's shared memory could not be mapped");
  struct Mapping {
    void* base;
    size_t length;
  };
  auto* mapping = new Mapping{base, size_t(picture.length)};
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

Decoded decode(const PictureSource& source, const wire::DecodeAsk& asked, const std::function<bool(QSize)>& admit, QSize& seen) {
  PayloadWriter request;
  SentSource sent(source, request);
  wire::writeDecodeAsk(request, asked);
  Frame answer = ask(FrameType::pictureDecode, request, sent, {FrameType::pictureAdmit},
                     [&admit, &seen](const Frame& frame, const std::function<void(FrameType, QByteArrayView)>& reply) {
                       PayloadReader in(frame.payload);
                       seen = wire::readSize(in);
                       const bool admitted = admit ? admit(seen) : true;
                       reply(FrameType::pictureAdmitted, PayloadWriter().u8(admitted ? 1 : 0).data());
                     });
  Decoded out;
  try {
    PayloadReader in(answer.payload);
    out.facts = wire::readDecodeFacts(in);
    if (out.facts.picture) out.image = mappedPicture(*out.facts.picture, answer.descriptor);
  } catch (...) {
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    throw;
  }
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  return out;
}

// A reader's end as a picture's refusal: past its budget or memory too large, else undecodable.
PictureRefusal refusalOf(const ReaderRefused& refused) {
  logRefusal(refused);
  return refused.refusal() == ReadRefusal::tooBig || refused.refusal() == ReadRefusal::ended ? PictureRefusal::tooLarge
                                                                                                 : PictureRefusal::undecodable;
}

PictureRowsRefusal rowsRefusalOf(const ReaderRefused& refused) {
  return refused.refusal() == ReadRefusal::tooBig || refused.refusal() == ReadRefusal::ended ? PictureRowsRefusal::tooLarge
                                                                                              : PictureRowsRefusal::undecodable;
}

// Rows are asked for in batches of about this many bytes (or one row, when it is larger).
constexpr qint64 kRowBatchBytes = 4 << 20;

// A picture's rows from a reader's session, through memory both map: two halves, one the reader
// decodes the next batch into while App copies the rows of the other out.
class RemoteRows final : public PictureRowReader {
 public:
  RemoteRows(std::unique_ptr<core::reader::ReaderSession> session, const PictureRowsFacts& facts) : session_(std::move(session)) {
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
  // answer in time is ended with the session.
  ~RemoteRows() override {
    try {
      if (!session_->over()) {
        if (inFlight_) receive();
        session_->send(FrameType::pictureRowsEnd, {});
        for (;;) {
          const Frame last = session_->next(closing());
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

  bool readRows(uchar* first, qsizetype stride, int count) override {
    if (failed()) return false;
    const int height = facts_.size.height();
    if (count < 0 || next_ + qint64(count) > height) return fail(PictureRowsRefusal::undecodable);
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
      return fail(PictureRowsRefusal::undecodable);
    } catch (const Refused& refused) {
      return fail(refused.refusal);
    }
    return true;
  }

  bool skipRows(int count) override {
    if (failed()) return false;
    if (count < 0 || next_ + qint64(count) > facts_.size.height()) return fail(PictureRowsRefusal::undecodable);
    next_ += count;
    return true;
  }

 private:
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

  static core::reader::FrameWait closing() { return {.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10)}; }

  // A batch from row `first` into the half the caller is not reading; the reader passes over the
  // rows between it and the last batch. The first request carries the shared memory.
  void ask(int first) {
    const int rows = std::min(batchRows_, facts_.size.height() - first);
    const int half = 1 - buffer_.half;
    session_->send(FrameType::pictureRowsNext,
                   PayloadWriter().varint(quint64(first - asked_)).varint(quint64(rows)).u8(quint8(half)).i64(halfBytes_).data(),
                   sentShared_ ? -1 : shared_);
    sentShared_ = true;
    asked_ = first + rows;
    inFlight_ = Batch{.first = first, .rows = rows, .half = half};
  }

  // The batch asked for: decoded into its half, or refused.
  Batch receive() {
    const Batch batch = *inFlight_;
    inFlight_.reset();
    const Frame frame = session_->next(budget());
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
  return askFacts(FrameType::pictureHeader, source, [&format](PayloadWriter& request) { request.bytes(format); },
                  [](PayloadReader& in) { return wire::readHeader(in); });
}

PictureCheck checkPicture(const PictureSource& source, const PictureLimits& limits) {
  if (picturesReadHere()) return here::checkPicture(source, limits);
  PictureCheck check;
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    wire::writeLimits(request, limits);
    const Frame answer = ask(FrameType::pictureCheck, request, sent);
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    PayloadReader in(answer.payload);
    return wire::readCheck(in);
  } catch (const ReaderRefused& refused) {
    check.refusal = refusalOf(refused);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    check.refusal = PictureRefusal::undecodable;
  }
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
    out.check.refusal = refusalOf(refused);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    out.check.refusal = PictureRefusal::undecodable;
  }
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
    // Past its budget or memory with a canvas seen: too large, as a canvas refused is.
    if (refusalOf(refused) == PictureRefusal::tooLarge && seen.isValid()) out.canvas = seen;
  } catch (const core::reader::ProtocolError& error) {
    // Undecodable: no picture, no canvas.
    logBroken(error);
  }
  return out;
}

PictureRowsOpened openPictureRows(const PictureSource& source, const PictureRowsAsk& ask) {
  if (picturesReadHere()) return here::openPictureRows(source, ask);
  PictureRowsOpened out;
  if (ask.format.isEmpty()) return out;
  try {
    PayloadWriter request;
    SentSource sent(source, request);
    wire::writeRowsAsk(request, {.format = ask.format,
                                 .layout = ask.layout,
                                 .keepGrey = ask.keepGrey,
                                 .askAdmit = bool(ask.admit),
                                 .autoTransform = ask.autoTransform,
                                 .probe = ask.probe});
    std::unique_ptr<core::reader::ReaderSession> session = core::reader::ReaderPool::shared().open(
        core::reader::ReaderKind::picture, FrameType::pictureRowsOpen, request.data(), budget(), sent.descriptor());
    for (;;) {
      const Frame frame = session->next(budget());
      if (frame.descriptor >= 0) ::close(frame.descriptor);
      PayloadReader in(frame.payload);
      switch (frame.header.type) {
        case FrameType::pictureAdmit: {
          if (!ask.admit) throw core::reader::ProtocolError("a question App did not ask for");
          out.canvas = wire::readSize(in);
          session->send(FrameType::pictureAdmitted, PayloadWriter().u8(ask.admit(out.canvas) ? 1 : 0).data());
          continue;
        }
        case FrameType::pictureRowsOpened: {
          const PictureRowsFacts facts = wire::readRowsFacts(in);
          out.canvas = facts.size;
          out.rows = std::make_unique<RemoteRows>(std::move(session), facts);
          return out;
        }
        case FrameType::pictureRowsRefused:
          session->finish(frame);
          wire::readRowsRefusal(in, out.refusal, out.canvas, out.memory);
          return out;
        default:
          throw core::reader::ProtocolError("an answer that is not a picture's rows");
      }
    }
  } catch (const ReaderRefused& refused) {
    logRefusal(refused);
    out.refusal = rowsRefusalOf(refused);
  } catch (const core::reader::ProtocolError& error) {
    logBroken(error);
    out.refusal = PictureRowsRefusal::undecodable;
  }
  return out;
}

std::optional<JpegFrame> readJpegFrame(const PictureSource& source) {
  if (picturesReadHere()) return here::readJpegFrame(source);
  return askFacts(FrameType::pictureJpegFrame, source, [](PayloadWriter&) {}, [](PayloadReader& in) { return wire::readJpegFrame(in); });
}

}  // namespace core::file
