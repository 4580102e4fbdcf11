#pragma once

// The strip codings nearly every TIFF writer uses, decoded here a piece at a time from the source
// (libtiff reads a strip whole before it decodes it): plain, PackBits, LZW and Deflate. For the TIFF
// reader of core/file only; any thread.

#include "core/file/picture_source.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace core::file::picture_readers {

// A strip's bytes from the source through a small buffer.
class StripBytes final {
 public:
  StripBytes(const PictureSource& source, qint64 at, qint64 count) : source_(source), at_(at), end_(at + count) {}
  // The next byte, or -1 at the strip's end (or the source's).
  int next() {
    if (pos_ == held_) {
      if (at_ >= end_) return -1;
      const qint64 want = std::min<qint64>(end_ - at_, qint64(sizeof buffer_));
      held_ = source_.read(at_, buffer_, want);
      pos_ = 0;
      if (held_ <= 0) {
        held_ = 0;
        at_ = end_;
        return -1;
      }
      at_ += held_;
    }
    return buffer_[pos_++];
  }
  // Up to n bytes at once; the count given.
  qint64 some(uchar* out, qint64 n) {
    qint64 given = 0;
    while (given < n) {
      if (pos_ == held_) {
        const int byte = next();
        if (byte < 0) break;
        out[given++] = uchar(byte);
        continue;
      }
      const qint64 take = std::min(n - given, held_ - pos_);
      std::memcpy(out + given, buffer_ + pos_, size_t(take));
      pos_ += take;
      given += take;
    }
    return given;
  }

 private:
  const PictureSource& source_;
  qint64 at_;
  qint64 end_;
  uchar buffer_[64 * 1024];
  qint64 held_ = 0;
  qint64 pos_ = 0;
};

// One strip's decoded bytes, a row at a time.
class StripDecoder {
 public:
  virtual ~StripDecoder() = default;
  // Exactly n bytes, or false when the data ends or is damaged first.
  virtual bool read(uchar* out, qint64 n) = 0;
};

// The decoder of a strip in one of the codings above (TIFF compression numbers), reading from bytes.
[[nodiscard]] std::unique_ptr<StripDecoder> stripDecoder(uint16_t compression, StripBytes& bytes);

}  // namespace core::file::picture_readers
