#pragma once

// The one protocol between App and its reader process: frames over a Unix stream socket, each a
// fixed header (magic, version, type, flags, request id, payload length) and its payload, a frame
// carrying at most one file descriptor beside it (a file App opened for the reader, or the shared
// memory of a decoded picture). Both sides are built from these sources in one build; a peer of
// another version is refused at its first frame. Plain C++ over POSIX calls: safe on any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace core::reader {

inline constexpr quint32 kReaderMagic = 0x52445243;  // "CRDR" on the wire
inline constexpr quint16 kReaderProtocolVersion = 3;
// No frame is longer: a tree within its bounds, or the largest text a view reads, is far smaller.
inline constexpr quint32 kMaxFramePayload = 64u << 20;

enum class FrameType : quint16 {
  hello = 1,             // reader → App, first: the reader's pid
  markdownRead = 10,     // App → reader: bounds, then the text's UTF-8
  markdownTree = 11,     // reader → App: the tree (markdown_tree.h)
  markdownTooBig = 12,   // reader → App: what passed its bound
  pictureHeader = 20,    // App → reader: a source and its format
  pictureHeaderRead = 21,
  pictureCheck = 22,     // App → reader: a source and its limits
  pictureChecked = 23,
  pictureDecode = 24,    // App → reader: a source, the limits and the decode's options
  pictureAdmit = 25,     // reader → App: a canvas the caller's own rule admits or not
  pictureAdmitted = 26,  // App → reader: the answer
  pictureDecoded = 27,   // reader → App: the facts, and the pixels' shared memory beside it
  pictureJpegFrame = 28,    // App → reader: a JPEG source
  pictureJpegFrameRead = 29,
  // A picture's rows as App asks for them: open (a source and the rows' layout), then the opened
  // facts (or the refusal, final); App asks for rows (next, the first with the shared memory of two
  // batches beside it) and the reader decodes them into the batch's half and says whether they
  // decoded (ready); App ends it (end) and the reader says so (ended, final).
  pictureRowsOpen = 30,
  pictureRowsOpened = 31,
  pictureRowsRefused = 32,
  pictureRowsNext = 33,
  pictureRowsReady = 35,
  pictureRowsEnd = 36,
  pictureRowsEnded = 37,
  pictureWhole = 38,     // App → reader: a source and its format, for the completeness check alone
  pictureWholeRead = 39,
  // A PDF's pages rendered one at a time, for as long as App asks (the PDF reader only): open (its
  // source), then the page count (opened) or the refusal (refused, final); App asks for a page at a
  // width (page), the reader answers its pixels in sealed shared memory beside the facts (rendered)
  // or why not (pageFailed); App ends it (close) and the reader says so (closed, final).
  pdfOpen = 40,
  pdfOpened = 41,
  pdfRefused = 42,
  pdfPage = 43,
  pdfPageRendered = 44,
  pdfPageFailed = 45,
  pdfClose = 46,
  pdfClosed = 47,
  // A PDF's pages carried into new documents (the PDF reader only, pdf_edit_wire.h): open, then
  // App hands a source (source) and the reader answers its judged page tree (sourceRead); App names
  // leaves of the source last kept (take, answered by taken); App hands an output file (write) and
  // the reader writes the pages taken into it (written). A step it cannot do is refused (refused,
  // final only past its memory); App ends it (close) and the reader says so (closed, final).
  pdfEditOpen = 60,
  pdfEditSource = 61,
  pdfEditSourceRead = 62,
  pdfEditRefused = 63,
  pdfEditTake = 64,
  pdfEditTaken = 65,
  pdfEditWrite = 66,
  pdfEditWritten = 67,
  pdfEditClose = 68,
  pdfEditClosed = 69,
  failed = 90,           // reader → App: a request it could not take (malformed), with why
  testBehaviour = 99,    // App → reader started for tests only: spin, crash, exhaust memory
};

enum FrameFlag : quint32 {
  // A descriptor rides beside the frame.
  kCarriesDescriptor = 1u << 0,
  // The reader ends after this answer (its CPU time nears its limit): App starts another.
  kReaderRetires = 1u << 1,
};

struct FrameHeader final {
  quint32 magic = kReaderMagic;
  quint16 version = kReaderProtocolVersion;
  FrameType type = FrameType::hello;
  quint32 flags = 0;
  quint32 id = 0;
  quint32 length = 0;
};
inline constexpr int kFrameHeaderBytes = 20;

struct Frame final {
  FrameHeader header;
  QByteArray payload;
  // Owned by the frame's receiver once read; -1 for none.
  int descriptor = -1;
};

// The peer broke the protocol (another version, a frame too long or cut, a payload that does not
// read), or the socket failed. The text is for the log.
class ProtocolError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The peer closed the socket (ended, died) before a whole frame came.
class PeerGone final : public std::runtime_error {
 public:
  PeerGone() : std::runtime_error("the reader's socket closed") {}
};

// How long a read or a write waits: until the deadline (none: without end) or until stop is set,
// looked at every few milliseconds, in the middle of a frame too.
struct FrameWait final {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* stop = nullptr;
};

// Writes a whole frame, the descriptor (when not -1) beside its first byte, while the peer takes it
// within wait (no wait: as long as it takes). False when the wait ended first: the frame may then
// be cut, and the caller ends its peer. Raises PeerGone or ProtocolError.
bool writeFrame(int socket, FrameType type, quint32 id, QByteArrayView payload, int descriptor = -1, quint32 flags = 0,
                const FrameWait& wait = {});

// The next frame, or none when the wait ended first (the stream may then be cut inside a frame: the
// caller ends its peer). Raises PeerGone or ProtocolError.
[[nodiscard]] std::optional<Frame> readFrame(int socket, const FrameWait& wait = {});

// Payloads: little-endian numbers, variable-length unsigned numbers and length-prefixed bytes.
class PayloadWriter final {
 public:
  PayloadWriter& u8(quint8 value);
  PayloadWriter& u32(quint32 value);
  PayloadWriter& i64(qint64 value);
  PayloadWriter& varint(quint64 value);
  PayloadWriter& bytes(QByteArrayView value);
  // The rest of the payload, without a length.
  PayloadWriter& tail(QByteArrayView value);
  [[nodiscard]] const QByteArray& data() const { return out_; }
  QByteArray take() { return std::move(out_); }

 private:
  QByteArray out_;
};

// Reads what PayloadWriter wrote; raises ProtocolError past the end or on a number out of range.
class PayloadReader final {
 public:
  explicit PayloadReader(QByteArrayView data) : data_(data) {}
  quint8 u8();
  quint32 u32();
  qint64 i64();
  quint64 varint();
  // A number that must lie in [0, most].
  quint64 varintAtMost(quint64 most);
  QByteArrayView bytes();
  QByteArrayView tail();
  [[nodiscard]] bool atEnd() const { return at_ == data_.size(); }
  [[nodiscard]] qsizetype position() const { return at_; }

 private:
  QByteArrayView take(qsizetype n);
  QByteArrayView data_;
  qsizetype at_ = 0;
};

}  // namespace core::reader
