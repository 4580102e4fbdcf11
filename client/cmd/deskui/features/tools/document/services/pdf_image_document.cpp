/*
 * Writes a whole PDF front to back through a sink that is never rewound. Object numbers are
 * therefore fixed before the first byte goes out, stream lengths follow their streams as separate
 * objects, and the offsets for the closing cross-reference table are noted as each object begins.
 * Picture data is pulled from each page's source as its object is written, through the compressor
 * for raw samples or straight through for JPEG. An exception from a source, the compressor or the
 * sink ends the write, leaving the sink with a partial document.
 */
#include "features/tools/document/services/pdf_image_document.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace features::document_tools::pdf_images {

namespace {

// The document's bytes in order, counting where each object starts.
class Output final {
 public:
  // Keeps a reference, so the sink must outlive this object.
  explicit Output(const pdf_engine::ByteSink& sink) : sink_(sink) {}
  void put(const QByteArray& bytes) { put(bytes.constData(), size_t(bytes.size())); }
  void put(const char* data, size_t size) {
    // The sink is never called with an empty piece; the compressor often has nothing to hand over
    // yet.
    if (size == 0) return;
    sink_(data, size);
    at_ += qint64(size);
  }
  void beginObject(int number) {
    if (offsets_.size() < size_t(number)) offsets_.resize(size_t(number), 0);
    // Taken before the header is put, since a cross-reference entry must point at the object's
    // number. Object n sits at index n - 1.
    offsets_[size_t(number) - 1] = at_;
    put(QByteArray::number(number) + " 0 obj\n");
  }
  [[nodiscard]] qint64 at() const { return at_; }
  [[nodiscard]] const std::vector<qint64>& offsets() const { return offsets_; }

 private:
  const pdf_engine::ByteSink& sink_;
  qint64 at_ = 0;
  std::vector<qint64> offsets_;
};

// Deflates what it is handed into the output.
class Deflater final {
 public:
  explicit Deflater(Output& out) : out_(out) {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Drains all output the input yields before returning, so the caller's data need not outlive the
  // call. A completely filled buffer may mean more is pending, hence another pass. If that pass
  // finds nothing to do, zlib answers Z_BUF_ERROR, which is harmless; only Z_STREAM_ERROR raises.
  // With Z_FINISH the loop runs on until the stream's end is written.
  void feed(const char* data, size_t size, int flush = Z_NO_FLUSH) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = uInt(size);
    int result = Z_OK;
    do {
      stream_.next_out = buffer_;
      stream_.avail_out = sizeof buffer_;
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw std::runtime_error("the compressor failed");
      out_.put(reinterpret_cast<const char*>(buffer_), sizeof buffer_ - stream_.avail_out);
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  void finish() { feed(nullptr, 0, Z_FINISH); }

 private:
  Output& out_;
  z_stream stream_{};
  Bytef buffer_[64 * 1024];
};

// A stream object whose length, not known until it is written, follows as an object of its own.
void streamObject(Output& out, int number, const QByteArray& dictionary, const StreamSource& source, bool deflate) {
  out.beginObject(number);
  out.put("<< " + dictionary + (deflate ? " /Filter /FlateDecode" : "") + " /Length " + QByteArray::number(number + 1) +
          " 0 R >>\nstream\n");
  // Counted after compression and before the newline that precedes endstream, so the length covers
  // exactly the stored bytes.
  const qint64 start = out.at();
  if (deflate) {
    Deflater deflater(out);
    source([&deflater](const char* data, size_t size) {
      for (size_t at = 0; at < size;) {
        // zlib counts its input in 32 bits, so larger pieces are split: 2.5 GiB goes in as 1, 1
        // and 0.5 GiB.
        const size_t piece = std::min<size_t>(size - at, 1u << 30);
        deflater.feed(data + at, piece);
        at += piece;
      }
    });
    deflater.finish();
  } else {
    source([&out](const char* data, size_t size) { out.put(data, size); });
  }
  const qint64 length = out.at() - start;
  out.put("\nendstream\nendobj\n");
  out.beginObject(number + 1);
  out.put(QByteArray::number(length) + "\nendobj\n");
}

}  // namespace

// Zeros are chopped only while a point remains, so whole numbers keep theirs: 100 goes from
// "100.000000" through "100." to "100", and 0.5 ends as "0.5".
QByteArray pdfNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  QByteArray s(text);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) {
    const bool dot = s.endsWith('.');
    s.chop(1);
    if (dot) break;
  }
  return s;
}

void ImagesPdfWriter::write(const pdf_engine::ByteSink& sink) const {
  Output out(sink);
  out.put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  // Objects: 1 the catalogue, 2 the page tree, then per page its page, contents, image and the
  // image's length, and the soft mask and its length when it has one.
  std::vector<int> pageObjects;
  int next = 3;
  for (const ImagePage& page : pages_) {
    pageObjects.push_back(next);
    // The numbers must match the offsets used below. A first page with a mask takes 3 to 8 (page
    // 3, contents 4, image 5, its length 6, mask 7, its length 8), so the next page is 9; without
    // a mask it would be 7.
    next += page.alpha ? 6 : 4;
  }
  out.beginObject(1);
  out.put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  out.beginObject(2);
  QByteArray kids;
  for (const int number : pageObjects) kids += QByteArray::number(number) + " 0 R ";
  out.put("<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(qsizetype(pages_.size())) + " >>\nendobj\n");
  for (size_t i = 0; i < pages_.size(); ++i) {
    const ImagePage& page = pages_[i];
    const int number = pageObjects[i];
    const int contents = number + 1;
    const int image = number + 2;
    const int mask = number + 4;
    out.beginObject(number);
    out.put("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + pdfNumber(page.pageWidth) + ' ' + pdfNumber(page.pageHeight) +
            " ] /Resources << /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >> /Contents " +
            QByteArray::number(contents) + " 0 R >>\nendobj\n");
    // An image is drawn in a unit square, which this matrix scales to the drawn size and moves to
    // x, y from the bottom left.
    const QByteArray drawing = "q " + pdfNumber(page.drawWidth) + " 0 0 " + pdfNumber(page.drawHeight) + ' ' +
                               pdfNumber(page.x) + ' ' + pdfNumber(page.y) + " cm /Im0 Do Q\n";
    out.beginObject(contents);
    out.put("<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream\nendobj\n");
    const QByteArray size = "/Width " + QByteArray::number(page.width) + " /Height " + QByteArray::number(page.height) +
                            " /BitsPerComponent 8";
    QByteArray imageDictionary = "/Type /XObject /Subtype /Image " + size + " /ColorSpace " +
                                 (page.grey ? QByteArray("/DeviceGray") : QByteArray("/DeviceRGB"));
    if (page.dct) imageDictionary += " /Filter /DCTDecode";
    if (page.alpha) imageDictionary += " /SMask " + QByteArray::number(mask) + " 0 R";
    // JPEG data already has its /DCTDecode filter in the dictionary, so it must not be deflated
    // too: that would add a second /Filter key.
    streamObject(out, image, imageDictionary, page.data, !page.dct);
    if (page.alpha) {
      streamObject(out, mask, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray", page.alpha, true);
    }
  }
  // Read before the table is put, because startxref must give the position of the xref keyword
  // itself.
  const qint64 xref = out.at();
  const std::vector<qint64>& offsets = out.offsets();
  out.put("xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n");
  for (const qint64 offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    // Each entry must be exactly 20 bytes, as readers find entries by multiplication: 10 digits, a
    // space, 5 digits, a space, n, a space and the newline.
    out.put(line, 20);
  }
  // An identifier from what the document holds, as the format asks of a trailer.
  QCryptographicHash id(QCryptographicHash::Md5);
  id.addData(QByteArray::number(xref));
  id.addData(QByteArray::number(qsizetype(pages_.size())));
  const QByteArray hex = id.result().toHex();
  out.put("trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R /ID [ <" + hex + "> <" + hex +
          "> ] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
}

}  // namespace features::document_tools::pdf_images
