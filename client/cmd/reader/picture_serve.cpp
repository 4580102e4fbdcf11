// The picture requests: the header, the check and the decode of a source App hands over (its bytes,
// or a descriptor App opened), by the per-format readers of core/file, here in the reader. The 300 MP
// cap and the caller's limits are admitted here before any buffer; the decoded rows go back in
// shared memory sized by the picture.

#include "reader_serve.h"

#include "descriptor_device.h"

#include "core/file/picture_local.h"
#include "core/file/picture_row_reader.h"
#include "core/file/picture_wire.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace corvane_reader {

namespace {

using core::file::PictureSource;
using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ProtocolError;
namespace wire = core::file::picture_wire;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_PICTURES_UNDER_ASAN 1
#endif
#endif

// The source a request carries; holds what it reads from.
class ReceivedSource final {
 public:
  ReceivedSource(PayloadReader& in, int descriptor) {
    const quint8 kind = in.u8();
    const qint64 size = in.i64();
    if (size < 0) throw ProtocolError("a source of a negative size");
    if (kind == quint8(wire::SourceKind::bytes)) {
      const QByteArrayView bytes = in.bytes();
      if (bytes.size() != size) throw ProtocolError("a source whose bytes are not its size");
      source_ = PictureSource(bytes.toByteArray());
      return;
    }
    if (kind != quint8(wire::SourceKind::descriptor) || descriptor < 0) throw ProtocolError("a source without its bytes");
    device_ = std::make_unique<DescriptorDevice>(descriptor, size);
    source_ = PictureSource(*device_);
  }
  [[nodiscard]] const PictureSource& source() const { return source_; }

 private:
  std::unique_ptr<DescriptorDevice> device_;
  PictureSource source_;
};

// Asks App's own rule about a canvas in the middle of a request.
bool appAdmits(QSize canvas) {
  PayloadWriter question;
  wire::writeSize(question, canvas);
  const Frame reply = askApp(FrameType::pictureAdmit, question.data());
  if (reply.header.type != FrameType::pictureAdmitted) throw ProtocolError("App answered another question");
  PayloadReader yes(reply.payload);
  return yes.u8() != 0;
}

}  // namespace

namespace {

[[noreturn]] void sharingFailed() { throw std::bad_alloc(); }

// A picture of at least this many bytes has pages of its own (the allocator maps a block this large
// by itself): they move into shared memory instead of being copied.
constexpr qsizetype kMovedBytes = 32 << 20;

// The pages of [from, from + length) moved into the memory file at the same offsets, a piece at a
// time: each piece is copied in, then the file's pages mapped over the picture's own, which frees
// those. The picture is never held twice over, only a piece of it.
bool movePages(char* from, size_t length, int file) {
  constexpr size_t kPiece = 16u << 20;
  for (size_t done = 0; done < length;) {
    const size_t n = std::min(kPiece, length - done);
    for (size_t written = 0; written < n;) {
      const ssize_t w = ::pwrite(file, from + done + written, n - written, off_t(done + written));
      if (w <= 0) return false;
      written += size_t(w);
    }
    if (::mmap(from + done, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, file, off_t(done)) == MAP_FAILED) return false;
    done += n;
  }
  return true;
}

}  // namespace

wire::SharedPicture sharePicture(QImage& image, int& file) {
  if (!wire::isHandedFormat(image.format())) image.convertTo(QImage::Format_ARGB32);
  if (image.isNull()) sharingFailed();
  uchar* bits = image.bits();  // the image's own buffer, detached
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<uintptr_t>(bits);
  const uintptr_t start = address & ~(uintptr_t(page) - 1);
  const uintptr_t end = (address + size_t(image.sizeInBytes()) + page - 1) & ~(uintptr_t(page) - 1);
  const size_t length = end - start;
  wire::SharedPicture out{image.format(), image.width(), image.height(), qint64(image.bytesPerLine()), qint64(address - start),
                          qint64(length)};
  file = ::memfd_create("corvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0 || ::ftruncate(file, off_t(length)) != 0) sharingFailed();
  char* region = reinterpret_cast<char*>(start);
#ifndef CORVANE_PICTURES_UNDER_ASAN
  // A large picture's pages move; a small one is copied (its pages hold the allocator's other blocks).
  void* kept = image.sizeInBytes() >= kMovedBytes
                   ? ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                   : MAP_FAILED;
  if (kept != MAP_FAILED) {
    // The first and last pages may hold the allocator's own words beside the rows: kept outside
    // its memory, they come back into private memory after the move, as they were.
    char* first = static_cast<char*>(kept);
    char* last = first + page;
    std::memcpy(first, region, page);
    std::memcpy(last, region + length - page, page);
    const bool moved = movePages(region, length, file);
    const bool restored =
        ::mmap(region, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
    if (!restored) std::abort();  // the allocator's memory is gone: nothing sound is left to do
    std::memcpy(region, first, page);
    std::memcpy(region + length - page, last, page);
    ::munmap(kept, 2 * page);
    if (!moved) sharingFailed();
  } else
#endif
  {
    // Copied whole where pages cannot move (under a sanitizer, whose allocator guards them).
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) sharingFailed();
    std::memcpy(static_cast<char*>(mapped) + out.offset, bits, size_t(image.sizeInBytes()));
    ::munmap(mapped, length);
  }
  if (::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) sharingFailed();
  return out;
}

namespace {

void answerDecode(wire::DecodeFacts facts, QImage image) {
  int file = -1;
  if (!image.isNull()) facts.picture = sharePicture(image, file);
  image = QImage();
  PayloadWriter out;
  wire::writeDecodeFacts(out, facts);
  answer(FrameType::pictureDecoded, out.data(), file);
  if (file >= 0) ::close(file);
}

void serveDecode(PayloadReader& in, int descriptor) {
  const ReceivedSource received(in, descriptor);
  const wire::DecodeAsk ask = wire::readDecodeAsk(in);
  wire::DecodeFacts facts;
  QSize seen;
  try {
    if (ask.mode == wire::DecodeMode::checked) {
      core::file::CheckedPicture checked = core::file::here::decodeCheckedPicture(
          received.source(), {.limits = ask.limits,
                              .fitInside = ask.fitInside,
                              .fit = ask.fit,
                              .autoTransform = ask.autoTransform,
                              .keepGrey = ask.keepGrey,
                              .luma = ask.luma});
      facts.check = checked.check;
      facts.canvas = checked.check.canvas;
      facts.admitted = !checked.check.refusal;
      answerDecode(facts, std::move(checked.image));
      return;
    }
    const bool callerRule = ask.askAdmit;
    core::file::PictureRead read = core::file::here::readPicture(
        received.source(), ask.format,
        {.admit =
             [callerRule, &seen](QSize canvas) {
               seen = canvas;
               // The cap before anything the caller's rule says, and before any buffer.
               if (!core::file::pictureFits(canvas, {})) return false;
               return !callerRule || appAdmits(canvas);
             },
         .fitInside = ask.fitInside,
         .fit = ask.fit,
         .keepGrey = ask.keepGrey,
         .luma = ask.luma,
         .autoTransform = ask.autoTransform});
    facts.canvas = read.canvas;
    facts.admitted = read.admitted;
    facts.memory = read.memory;
    answerDecode(facts, std::move(read.image));
  } catch (const std::bad_alloc&) {
    // Past the memory the system gives the reader: too large, with the canvas when one was read.
    facts = {};
    facts.check.refusal = core::file::PictureRefusal::tooLarge;
    facts.canvas = seen;
    facts.admitted = false;
    PayloadWriter out;
    wire::writeDecodeFacts(out, facts);
    answerAndEnd(FrameType::pictureDecoded, out.data());
  }
}

// The memory App shares for a stream's rows, mapped once.
class SharedRows final {
 public:
  SharedRows() = default;
  SharedRows(const SharedRows&) = delete;
  SharedRows& operator=(const SharedRows&) = delete;
  ~SharedRows() {
    if (base_ != nullptr) ::munmap(base_, size_t(length_));
  }
  void map(int descriptor) {
    struct stat facts {};
    if (base_ != nullptr || descriptor < 0 || ::fstat(descriptor, &facts) != 0 || facts.st_size <= 0) {
      throw ProtocolError("rows without their shared memory");
    }
    // Sealed by App against shrinking: the pages stay while they are mapped.
    const int seals = ::fcntl(descriptor, F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0) throw ProtocolError("rows' memory that may shrink");
    void* mapped = ::mmap(nullptr, size_t(facts.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<uchar*>(mapped);
    length_ = facts.st_size;
  }
  // Half `half` of halves of `halfBytes`, when it lies within the mapping.
  [[nodiscard]] uchar* half(int half, qint64 halfBytes) const {
    if (base_ == nullptr || half < 0 || half > 1 || halfBytes <= 0 || halfBytes > length_ / 2) {
      throw ProtocolError("rows outside their shared memory");
    }
    return base_ + half * halfBytes;
  }

 private:
  uchar* base_ = nullptr;
  qint64 length_ = 0;
};

// A row stream: opened, then rows as App asks for them until it ends the stream.
void serveRows(PayloadReader& in, int descriptor) {
  const ReceivedSource received(in, descriptor);
  const wire::RowsAsk ask = wire::readRowsAsk(in);
  QSize seen;
  try {
    core::file::PictureRowsOpened opened = core::file::here::openPictureRows(
        received.source(), {.format = ask.format,
                            .layout = ask.layout,
                            .keepGrey = ask.keepGrey,
                            .autoTransform = ask.autoTransform,
                            .probe = ask.probe,
                            .admit = [&ask, &seen](QSize canvas) {
                              seen = canvas;
                              return !ask.askAdmit || appAdmits(canvas);
                            }});
    if (!opened.rows) {
      PayloadWriter out;
      wire::writeRowsRefusal(out, opened.refusal, opened.canvas, opened.memory);
      answer(FrameType::pictureRowsRefused, out.data());
      return;
    }
    PayloadWriter facts;
    wire::writeRowsFacts(facts, opened.rows->facts());
    interim(FrameType::pictureRowsOpened, facts.data());
    const qint64 height = opened.rows->facts().size.height();
    const qint64 rowBytes = opened.rows->facts().rowBytes;
    qint64 at = 0;
    bool unreadable = false;
    SharedRows shared;
    for (;;) {
      const Frame asked = fromApp();
      struct Closing {
        int descriptor;
        ~Closing() {
          if (descriptor >= 0) ::close(descriptor);
        }
      } closing{asked.descriptor};
      if (asked.header.type == FrameType::pictureRowsEnd) break;
      if (asked.header.type != FrameType::pictureRowsNext) throw ProtocolError("a row stream asked something else");
      if (asked.descriptor >= 0) shared.map(asked.descriptor);
      PayloadReader next(asked.payload);
      const quint64 skip = next.varintAtMost(quint64(height));
      const quint64 count = next.varintAtMost(quint64(height));
      const int half = next.u8();
      const qint64 halfBytes = next.i64();
      if (at + qint64(skip) + qint64(count) > height || count == 0) throw ProtocolError("rows past the picture's end");
      if (qint64(count) * rowBytes > halfBytes) throw ProtocolError("more rows than their half holds");
      uchar* into = shared.half(half, halfBytes);
      unreadable = unreadable || (skip > 0 && !opened.rows->skipRows(int(skip))) ||
                   !opened.rows->readRows(into, qsizetype(rowBytes), int(count));
      at += qint64(skip + count);
      interim(FrameType::pictureRowsReady, PayloadWriter().u8(unreadable ? 0 : 1).data());
    }
    opened.rows.reset();
    answer(FrameType::pictureRowsEnded, {});
  } catch (const std::bad_alloc&) {
    PayloadWriter out;
    wire::writeRowsRefusal(out, core::file::PictureRowsRefusal::tooLarge, seen);
    answerAndEnd(FrameType::pictureRowsRefused, out.data());
  }
}

}  // namespace

void servePicture(const Frame& request) {
  core::file::setPicturesReadHere();
  PayloadReader in(request.payload);
  switch (request.header.type) {
    case FrameType::pictureHeader: {
      const ReceivedSource received(in, request.descriptor);
      const QByteArray format = in.bytes().toByteArray();
      PayloadWriter out;
      try {
        wire::writeHeader(out, core::file::here::readPictureHeader(received.source(), format));
      } catch (const std::bad_alloc&) {
        wire::writeHeader(out, std::nullopt);
        answerAndEnd(FrameType::pictureHeaderRead, out.data());
      }
      answer(FrameType::pictureHeaderRead, out.data());
      return;
    }
    case FrameType::pictureCheck: {
      const ReceivedSource received(in, request.descriptor);
      const core::file::PictureLimits limits = wire::readLimits(in);
      PayloadWriter out;
      try {
        wire::writeCheck(out, core::file::here::checkPicture(received.source(), limits));
      } catch (const std::bad_alloc&) {
        core::file::PictureCheck check;
        check.refusal = core::file::PictureRefusal::tooLarge;
        wire::writeCheck(out, check);
        answerAndEnd(FrameType::pictureChecked, out.data());
      }
      answer(FrameType::pictureChecked, out.data());
      return;
    }
    case FrameType::pictureDecode:
      serveDecode(in, request.descriptor);
      return;
    case FrameType::pictureRowsOpen:
      serveRows(in, request.descriptor);
      return;
    case FrameType::pictureJpegFrame: {
      const ReceivedSource received(in, request.descriptor);
      PayloadWriter out;
      wire::writeJpegFrame(out, core::file::here::readJpegFrame(received.source()));
      answer(FrameType::pictureJpegFrameRead, out.data());
      return;
    }
    case FrameType::pictureWhole: {
      const ReceivedSource received(in, request.descriptor);
      const QByteArray format = in.bytes().toByteArray();
      answer(FrameType::pictureWholeRead,
             PayloadWriter().u8(core::file::here::pictureDataIsWhole(received.source(), format) ? 1 : 0).data());
      return;
    }
    default:
      answer(FrameType::failed, QByteArrayLiteral("a picture request of no known kind"));
      return;
  }
}

}  // namespace corvane_reader
