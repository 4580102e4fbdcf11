#pragma once

// A PDF whose first page's content stream inflates (Flate) to the given number of MiB of spaces
// (plain pages of a blue square after it when asked), made
// from one compressed MiB repeated: a deflate stream flushed whole at each MiB refers to nothing
// before it, so its pieces chain into one valid stream (its Adler-32 combined, not computed over
// the spaces). 4 GiB of spaces take a 4-MB file, written in a fraction of a second.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zlib.h>

namespace deskui_testing {

inline bool writePdfInflateBomb(const QString& path, int mebibytes, int plainPages = 0) {
  constexpr uLong kChunk = 1 << 20;
  const QByteArray spaces(qsizetype(kChunk), ' ');
  // One MiB as raw deflate, its blocks ended and the window reset: a piece that stands alone.
  QByteArray piece(qsizetype(compressBound(kChunk)) + 64, '\0');
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.constData()));
  z.avail_in = uInt(kChunk);
  z.next_out = reinterpret_cast<Bytef*>(piece.data());
  z.avail_out = uInt(piece.size());
  const bool flushed = deflate(&z, Z_FULL_FLUSH) == Z_OK && z.avail_in == 0;
  piece.resize(piece.size() - qsizetype(z.avail_out));
  deflateEnd(&z);
  if (!flushed) return false;
  const uLong one = adler32(1, reinterpret_cast<const Bytef*>(spaces.constData()), uInt(kChunk));
  uLong checksum = 1;
  for (int i = 0; i < mebibytes; ++i) checksum = adler32_combine(checksum, one, z_off_t(kChunk));
  // A zlib header, the pieces, an empty final block, the Adler-32 of all the spaces.
  const QByteArray head("\x78\xda", 2);
  const QByteArray tail = QByteArray::fromHex("0300") + QByteArray(1, char(checksum >> 24)) + char((checksum >> 16) & 0xFF) +
                          char((checksum >> 8) & 0xFF) + char(checksum & 0xFF);
  const qint64 length = head.size() + qint64(piece.size()) * mebibytes + tail.size();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray start = "%PDF-1.4\n";
  QList<qint64> offsets;
  const auto object = [&](const QByteArray& body) {
    offsets << start.size();
    start += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Objects 1 to 4: the catalogue, the page tree, the bomb's page and its stream; then a page and
  // its stream for each plain page.
  QByteArray kids = "3 0 R";
  for (int i = 0; i < plainPages; ++i) kids += " " + QByteArray::number(5 + 2 * i) + " 0 R";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(1 + plainPages) + " >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
  offsets << start.size();
  start += "4 0 obj\n<< /Length " + QByteArray::number(length) + " /Filter /FlateDecode >>\nstream\n" + head;
  if (file.write(start) != start.size()) return false;
  for (int i = 0; i < mebibytes; ++i) {
    if (file.write(piece) != piece.size()) return false;
  }
  QByteArray end = tail + "\nendstream\nendobj\n";
  const qint64 before = start.size() + qint64(piece.size()) * mebibytes;
  const QByteArray square = "0 0 1 rg 100 100 200 200 re f";
  for (int i = 0; i < plainPages; ++i) {
    offsets << before + end.size();
    end += QByteArray::number(5 + 2 * i) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
           QByteArray::number(6 + 2 * i) + " 0 R >>\nendobj\n";
    offsets << before + end.size();
    end += QByteArray::number(6 + 2 * i) + " 0 obj\n<< /Length " + QByteArray::number(square.size()) + " >>\nstream\n" + square +
           "\nendstream\nendobj\n";
  }
  const qint64 xref = before + end.size();
  const QByteArray count = QByteArray::number(offsets.size() + 1);
  end += "xref\n0 " + count + "\n0000000000 65535 f \n";
  for (const qint64 at : offsets) end += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  end += "trailer\n<< /Size " + count + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return file.write(end) == end.size();
}

}  // namespace deskui_testing
