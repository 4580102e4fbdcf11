/*
 * Decodes one TIFF strip a piece at a time, so that a caller can ask for a few bytes without
 * holding the whole strip. stripDecoder picks the decoder by compression number; the decoder pulls
 * coded bytes from a StripBytes it holds by reference, which must outlive it. A read may stop
 * inside a run or an LZW string: the rest stays in the decoder and goes out first on the next
 * read. Output therefore comes in strip order only. When a read returns false, out may already be
 * partly written.
 */
#include "core/file/picture_reader_tiff_strips.h"

#include <tiffio.h>
#include <zlib.h>

namespace core::file::picture_readers {

namespace {

class PlainStrip final : public StripDecoder {
 public:
  explicit PlainStrip(StripBytes& bytes) : bytes_(bytes) {}
  bool read(uchar* out, qint64 n) override { return bytes_.some(out, n) == n; }

 private:
  StripBytes& bytes_;
};

class PackBitsStrip final : public StripDecoder {
 public:
  explicit PackBitsStrip(StripBytes& bytes) : bytes_(bytes) {}
  bool read(uchar* out, qint64 n) override {
    qint64 given = 0;
    while (given < n) {
      if (literal_ > 0) {
        const qint64 take = std::min<qint64>(literal_, n - given);
        if (bytes_.some(out + given, take) != take) return false;
        literal_ -= int(take);
        given += take;
      } else if (repeat_ > 0) {
        const qint64 take = std::min<qint64>(repeat_, n - given);
        std::memset(out + given, value_, size_t(take));
        repeat_ -= int(take);
        given += take;
      } else {
        const int code = bytes_.next();
        if (code < 0) return false;
        // The header is a signed byte: 2 copies the next 3 bytes as they are, 254 becomes -2 and
        // repeats the next byte 3 times, and 128 becomes -128, which gives nothing.
        const int c = code > 127 ? code - 256 : code;
        if (c >= 0) {
          literal_ = c + 1;
        } else if (c != -128) {
          const int value = bytes_.next();
          if (value < 0) return false;
          value_ = uchar(value);
          repeat_ = 1 - c;
        }
      }
    }
    return true;
  }

 private:
  StripBytes& bytes_;
  int literal_ = 0;
  int repeat_ = 0;
  uchar value_ = 0;
};

class DeflateStrip final : public StripDecoder {
 public:
  explicit DeflateStrip(StripBytes& bytes) : bytes_(bytes) { ready_ = inflateInit(&stream_) == Z_OK; }
  ~DeflateStrip() override {
    if (ready_) inflateEnd(&stream_);
  }
  // zlib's inner state points back at stream_, so a copy would not work and would free that state
  // twice.
  DeflateStrip(const DeflateStrip&) = delete;
  DeflateStrip& operator=(const DeflateStrip&) = delete;
  bool read(uchar* out, qint64 n) override {
    if (!ready_) return false;
    qint64 given = 0;
    while (given < n) {
      // The stream's end fails a read only when more bytes are wanted; one that takes exactly the
      // last byte succeeds.
      if (ended_) return false;
      if (stream_.avail_in == 0) {
        const qint64 got = bytes_.some(input_, qint64(sizeof input_));
        if (got <= 0) return false;
        stream_.next_in = input_;
        stream_.avail_in = uInt(got);
      }
      const qint64 room = std::min<qint64>(n - given, 1 << 30);
      stream_.next_out = out + given;
      stream_.avail_out = uInt(room);
      // Z_BUF_ERROR only means no progress was possible this time, so the loop goes on and refills
      // the input once it is empty.
      const int status = inflate(&stream_, Z_NO_FLUSH);
      given += room - qint64(stream_.avail_out);
      if (status == Z_STREAM_END) ended_ = true;
      else if (status != Z_OK && status != Z_BUF_ERROR) return false;
    }
    return true;
  }

 private:
  StripBytes& bytes_;
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
  uchar input_[16 * 1024];
};

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first, the code width growing one code
// early, 256 clears the table and 257 ends the data.
class LzwStrip final : public StripDecoder {
 public:
  explicit LzwStrip(StripBytes& bytes) : bytes_(bytes) {
    // The one-byte strings outlast every reset. Entries from 258 up may be stale after one, but
    // decodeOne refuses codes above free_ and rewrites entry free_ before spelling it.
    for (int c = 0; c < 256; ++c) {
      prefix_[c] = -1;
      suffix_[c] = first_[c] = uchar(c);
      length_[c] = 1;
    }
    reset();
  }
  bool read(uchar* out, qint64 n) override {
    qint64 given = 0;
    while (given < n) {
      if (pendingAt_ < pendingEnd_) {
        const qint64 take = std::min<qint64>(pendingEnd_ - pendingAt_, n - given);
        std::memcpy(out + given, pending_ + pendingAt_, size_t(take));
        pendingAt_ += int(take);
        given += take;
        continue;
      }
      if (!decodeOne()) return false;
    }
    return true;
  }

 private:
  static constexpr int kClear = 256;
  static constexpr int kEnd = 257;
  static constexpr int kCodes = 4096;

  // buffer_ and bits_ are left alone: the bits still held belong to the code after the clear.
  void reset() {
    free_ = 258;
    width_ = 9;
    old_ = -1;
  }
  int code() {
    while (bits_ < width_) {
      const int byte = bytes_.next();
      if (byte < 0) return -1;
      buffer_ = (buffer_ << 8) | quint32(byte);
      bits_ += 8;
    }
    bits_ -= width_;
    // Bytes 0x80 0x00 at width 9 leave 7 bits over: 0x8000 >> 7 is 256, a clear. The mask drops
    // bits of earlier codes.
    return int((buffer_ >> bits_) & ((1u << width_) - 1));
  }
  // The string of a code into pending_, last byte first from its end.
  void spell(int c) {
    const int length = length_[c];
    pendingAt_ = 0;
    pendingEnd_ = length;
    for (int k = length - 1; k >= 0; --k) {
      pending_[k] = suffix_[c];
      c = prefix_[c];
    }
  }
  bool decodeOne() {
    int c = code();
    if (c < 0 || c == kEnd) return false;
    if (c == kClear) {
      reset();
      c = code();
      if (c < 0 || c == kEnd || c > 255) return false;
      spell(c);
      old_ = c;
      return true;
    }
    // old_ is negative until a first clear, so data must begin with one. A full table takes only a
    // clear or the end, both handled above.
    if (old_ < 0 || c > free_ || free_ >= kCodes) return false;
    // The new entry: the previous string and the first byte of this one (of itself, when it is
    // the entry being made).
    prefix_[free_] = short(old_);
    length_[free_] = length_[old_] + 1;
    first_[free_] = first_[old_];
    suffix_[free_] = c < free_ ? first_[c] : first_[old_];
    ++free_;
    // Once entry 510 is made, free_ is 511, above 512 - 2, and the next code has 10 bits.
    if (free_ > (1 << width_) - 2 && width_ < 12) ++width_;
    // Spelled only after the entry is made, since c may be that entry: after code 97, code 258
    // gives 97 97.
    spell(c);
    old_ = c;
    return true;
  }

  StripBytes& bytes_;
  quint32 buffer_ = 0;
  int bits_ = 0;
  int width_ = 9;
  int free_ = 258;
  int old_ = -1;
  short prefix_[kCodes] = {};
  uchar suffix_[kCodes] = {};
  uchar first_[kCodes] = {};
  int length_[kCodes] = {};
  // Large enough for any string: each new entry is one byte longer than an existing one, so none
  // reaches kCodes bytes.
  uchar pending_[kCodes];
  int pendingAt_ = 0;
  int pendingEnd_ = 0;
};

}  // namespace

std::unique_ptr<StripDecoder> stripDecoder(uint16_t compression, StripBytes& bytes) {
  switch (compression) {
    case COMPRESSION_PACKBITS:
      return std::make_unique<PackBitsStrip>(bytes);
    case COMPRESSION_LZW:
      return std::make_unique<LzwStrip>(bytes);
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
      return std::make_unique<DeflateStrip>(bytes);
    // Any other number is read as plain bytes, not refused.
    default:
      return std::make_unique<PlainStrip>(bytes);
  }
}

}  // namespace core::file::picture_readers
