/*
 * Rebuilds the directories of a BigTIFF as a classic TIFF held in memory, so that a reader of
 * classic files can get at the tags. classicTiffOfBigTiff checks the header, then gives a
 * bounds-checked reader and an output buffer to a copier, which starts at the first directory and
 * recurses into those it points to. Offsets not yet known are written as zero and patched once
 * their target has a place. A read outside the file throws Unreadable, which ends the whole copy
 * with no result.
 */
#include "features/tools/image/services/analysis/bigtiff_metadata.h"

#include "core/file/outside_file.h"

#include <QSet>

#include <limits>
#include <vector>

namespace features::image_tools {

namespace {

// The directories a classic TIFF's metadata lies in, and how far the copy goes.
constexpr quint16 kExifDirectory = 0x8769;
constexpr quint16 kGpsDirectory = 0x8825;
constexpr quint16 kInteroperabilityDirectory = 0xA005;
constexpr quint64 kMostEntries = 4096;
constexpr qint64 kMostValueBytes = qint64(16) << 20;
constexpr qint64 kMostCopyBytes = qint64(64) << 20;
constexpr int kMostDirectories = 16;

struct Unreadable {};

class BigTiffIn final {
 public:
  explicit BigTiffIn(const core::file::OutsideFile& file) : file_(file) {}
  void setLittle(bool little) { little_ = little; }
  [[nodiscard]] bool little() const { return little_; }

  QByteArray at(quint64 offset, quint64 count) const {
    // The count is compared with what is left after the offset, not added to it, so a huge 64-bit
    // offset or count cannot wrap round and pass.
    if (offset > quint64(file_.size()) || count > quint64(file_.size()) - offset) throw Unreadable{};
    QByteArray bytes = file_.bytesAt(qint64(offset), qint64(count));
    if (quint64(bytes.size()) != count) throw Unreadable{};
    return bytes;
  }
  [[nodiscard]] quint64 number(const char* at, int width) const {
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
      const auto byte = quint64(static_cast<unsigned char>(at[little_ ? i : width - 1 - i]));
      value |= byte << (8 * i);
    }
    return value;
  }

 private:
  const core::file::OutsideFile& file_;
  bool little_ = true;
};

class ClassicOut final {
 public:
  explicit ClassicOut(bool little) : little_(little) {}
  QByteArray bytes;
  // Overwrites bytes that already exist; append() makes the room first. Callers keep positions,
  // not pointers, because the buffer may move as it grows.
  void put(qsizetype at, quint64 value, int width) {
    for (int i = 0; i < width; ++i) {
      bytes[at + (little_ ? i : width - 1 - i)] = char((value >> (8 * i)) & 0xFF);
    }
  }
  qsizetype append(quint64 value, int width) {
    const qsizetype at = bytes.size();
    bytes.append(QByteArray(width, '\0'));
    put(at, value, width);
    return at;
  }
  void align() {
    if (bytes.size() % 2 != 0) bytes.append('\0');
  }

 private:
  bool little_;
};

int typeBytes(quint16 type) {
  switch (type) {
    case 1: case 2: case 6: case 7:
      return 1;
    case 3: case 8:
      return 2;
    case 4: case 9: case 11: case 13:
      return 4;
    case 5: case 10: case 12: case 16: case 17: case 18:
      return 8;
    default:
      return 0;
  }
}

bool isDirectoryTag(quint16 tag) {
  return tag == kExifDirectory || tag == kGpsDirectory || tag == kInteroperabilityDirectory;
}

struct Entry {
  quint16 tag = 0;
  quint16 type = 0;
  quint32 count = 0;
  QByteArray value;       // in the file's byte order, classic widths
  quint64 directory = 0;  // for a directory tag: where its directory lies in the BigTIFF
};

class Copier final {
 public:
  Copier(BigTiffIn& in, ClassicOut& out) : in_(in), out_(out) {}

  // The directory at `offset` and what it points to, written to the output; answers where.
  quint32 directory(quint64 offset, bool chain) {
    // Zero means "no directory", both as the offset asked for and as the answer. Remembering
    // offsets ends a loop of directories, and the limit on their number also bounds the recursion.
    if (offset == 0 || seen_.contains(offset) || seen_.size() >= kMostDirectories) return 0;
    seen_.insert(offset);
    const quint64 count = in_.number(in_.at(offset, 8).constData(), 8);
    if (count > kMostEntries) throw Unreadable{};
    const QByteArray table = in_.at(offset + 8, count * 20);
    const quint64 next = in_.number(in_.at(offset + 8 + count * 20, 8).constData(), 8);
    std::vector<Entry> entries;
    for (quint64 i = 0; i < count; ++i) {
      const char* raw = table.constData() + i * 20;
      Entry entry;
      entry.tag = quint16(in_.number(raw, 2));
      entry.type = quint16(in_.number(raw + 2, 2));
      const quint64 values = in_.number(raw + 4, 8);
      const int width = typeBytes(entry.type);
      // Dividing the limit by the width keeps the product below from overflowing: of 8-byte values
      // at most 2,097,152 pass. An unknown type or an empty entry is dropped without failing its
      // directory.
      if (width == 0 || values == 0 || values > quint64(kMostValueBytes / width)) continue;
      const quint64 size = values * quint64(width);
      // The total runs across all directories of one copy, so many entries that point at the same
      // bytes cannot swell the output without bound.
      if (copied_ + qint64(size) > kMostCopyBytes) continue;
      // Up to 8 bytes lie in the entry itself, otherwise the field holds their offset: two 4-byte
      // values are read in place, three (12 bytes) are fetched.
      const QByteArray data = size <= 8 ? QByteArray(raw + 12, qsizetype(size)) : in_.at(in_.number(raw + 12, 8), size);
      copied_ += qint64(size);
      entry.count = quint32(values);
      if (width == 8 && entry.type >= 16) {
        // 64-bit integers and directory offsets narrowed to 32 bits, where each fits.
        bool fits = true;
        ClassicOut narrowed(in_.little());
        for (quint64 v = 0; v < values; ++v) {
          const quint64 n = in_.number(data.constData() + v * 8, 8);
          const bool isSigned = entry.type == 17;
          const auto asSigned = static_cast<qint64>(n);
          // The low four bytes are enough for a negative number that fits: -2 becomes FFFFFFFE.
          fits = fits && (isSigned ? asSigned >= std::numeric_limits<qint32>::min() && asSigned <= std::numeric_limits<qint32>::max()
                                   : n <= std::numeric_limits<quint32>::max());
          narrowed.append(n, 4);
        }
        if (!fits) continue;
        entry.type = entry.type == 16 ? 4 : entry.type == 17 ? 9 : 13;
        entry.value = narrowed.bytes;
      } else {
        entry.value = data;
      }
      if (isDirectoryTag(entry.tag)) {
        // Checked after the narrowing, so a 64-bit offset that fits arrives here as type 4 or 13.
        if (entry.count != 1 || (entry.type != 4 && entry.type != 13)) continue;
        entry.directory = in_.number(entry.value.constData(), 4);
      }
      entries.push_back(std::move(entry));
    }
    out_.align();
    const qsizetype start = out_.bytes.size();
    out_.append(entries.size(), 2);
    std::vector<qsizetype> fields;
    // The table has to be contiguous, so the entries go out first with empty value fields, and the
    // longer values follow behind it.
    for (const Entry& entry : entries) {
      out_.append(entry.tag, 2);
      out_.append(entry.type, 2);
      out_.append(entry.count, 4);
      fields.push_back(out_.append(0, 4));
    }
    const qsizetype nextField = out_.append(0, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      if (entry.directory != 0) continue;
      // A short value starts at the field's first byte in either byte order, and the bytes after
      // it stay zero.
      if (entry.value.size() <= 4) {
        out_.bytes.replace(fields[i], entry.value.size(), entry.value);
      } else {
        out_.align();
        out_.put(fields[i], quint64(out_.bytes.size()), 4);
        out_.bytes.append(entry.value);
      }
    }
    // Each call appends a whole directory, so it runs after this one's table and values are
    // complete. A directory that is refused leaves 0 in the field.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].directory != 0) out_.put(fields[i], directory(entries[i].directory, false), 4);
    }
    // Only the main chain is followed; the next field of a nested directory stays 0, the end of
    // its chain.
    if (chain) out_.put(nextField, directory(next, true), 4);
    return quint32(start);
  }

 private:
  BigTiffIn& in_;
  ClassicOut& out_;
  QSet<quint64> seen_;
  qint64 copied_ = 0;
};

}  // namespace

bool isBigTiff(const core::file::OutsideFile& file) {
  const QByteArray head = file.bytesAt(0, 4);
  return head == QByteArray("II+\0", 4) || head == QByteArray("MM\0+", 4);
}

std::optional<QByteArray> classicTiffOfBigTiff(const core::file::OutsideFile& file) {
  try {
    BigTiffIn in(file);
    const QByteArray head = in.at(0, 16);
    const bool little = head.startsWith("II");
    in.setLittle(little);
    if (in.number(head.constData() + 2, 2) != 43 || in.number(head.constData() + 4, 2) != 8) return std::nullopt;
    ClassicOut out(little);
    // The output keeps the source's byte order, which lets values be copied without swapping their
    // bytes.
    out.bytes = little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
    const qsizetype first = out.append(0, 4);
    Copier copier(in, out);
    const quint32 at = copier.directory(in.number(head.constData() + 8, 8), true);
    // The header named no first directory, so there is nothing to build.
    if (at == 0) return std::nullopt;
    out.put(first, at, 4);
    return out.bytes;
  } catch (const Unreadable&) {
    return std::nullopt;
  }
}

}  // namespace features::image_tools
