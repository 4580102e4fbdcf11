#include "features/tools/image/services/optimization/gif_metadata.h"

#include "features/tools/image/services/image_tool_errors.h"

namespace features::image_tools {

namespace {

class GifBlockReader final {
 public:
  GifBlockReader(const QByteArray& bytes, const QString& path) : bytes_(bytes), path_(path) {}

  [[nodiscard]] qsizetype at() const { return at_; }
  [[nodiscard]] unsigned char byte(qsizetype offset) const {
    need(offset + 1);
    return static_cast<unsigned char>(bytes_[offset]);
  }
  void skip(qsizetype count) {
    need(at_ + count);
    at_ += count;
  }
  unsigned char next() {
    const unsigned char b = byte(at_);
    ++at_;
    return b;
  }
  // Sub-blocks up to and with their zero terminator.
  void skipSubBlocks() {
    for (unsigned char size = next(); size != 0; size = next()) {
      skip(size);
    }
  }
  [[noreturn]] void fail() const { throw ImageUnreadableError(path_); }

 private:
  void need(qsizetype end) const {
    if (end > bytes_.size()) {
      fail();
    }
  }
  const QByteArray& bytes_;
  const QString& path_;
  qsizetype at_ = 0;
};

qsizetype gifColorTableSize(unsigned char packed) { return (packed & 0x80) != 0 ? 3 * (qsizetype(1) << ((packed & 7) + 1)) : 0; }

// The loop count blocks players need; every other application block is metadata.
bool gifKeptApplication(const QByteArray& bytes, qsizetype blockStart) {
  // 0x21 0xFF, then a sub-block of 11: the application's name and code.
  if (blockStart + 14 > bytes.size() || static_cast<unsigned char>(bytes[blockStart + 2]) != 11) {
    return false;
  }
  const QByteArray id = bytes.mid(blockStart + 3, 11);
  return id == "NETSCAPE2.0" || id == "ANIMEXTS1.0";
}

}  // namespace

QByteArray gifWithoutMetadata(const QByteArray& gif, const QString& path) {
  GifBlockReader in(gif, path);
  if (gif.size() < 13 || !(gif.startsWith("GIF87a") || gif.startsWith("GIF89a"))) {
    in.fail();
  }
  in.skip(6);
  const unsigned char screen = in.byte(10);
  in.skip(7 + gifColorTableSize(screen));
  QByteArray out = gif.left(in.at());
  for (;;) {
    const qsizetype start = in.at();
    // A file that ends after a whole block without its trailer still plays; it gets one.
    const unsigned char introducer = start == gif.size() ? 0x3B : in.next();
    if (introducer == 0x3B) {
      out.append(static_cast<char>(0x3B));
      return out;
    }
    if (introducer == 0x2C) {
      const unsigned char packed = in.byte(start + 9);
      in.skip(9 + gifColorTableSize(packed));
      in.skip(1);  // the LZW code size
      in.skipSubBlocks();
      out.append(gif.mid(start, in.at() - start));
      continue;
    }
    if (introducer != 0x21) {
      in.fail();
    }
    const unsigned char label = in.next();
    in.skipSubBlocks();
    const bool kept = label == 0xF9 || label == 0x01 || (label == 0xFF && gifKeptApplication(gif, start));
    if (kept) {
      out.append(gif.mid(start, in.at() - start));
    }
  }
}

}  // namespace features::image_tools
