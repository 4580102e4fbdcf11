/*
 * Writes PDFs and images for tests, sound or damaged in a chosen way, and reads results back to
 * check them. Pages carry a mark derived from their number, as a bar or as binary cells, so a
 * rendered page can be recognised after it was moved or copied. Some files go through qpdf and
 * fix-qdf, while others are assembled byte by byte to control their structure or size. Readers
 * such as qpdfPageCount, pdfinfoPageSizes and pageMarks inspect the output with separate tools or
 * QtPdf. ShrinkWhenRead instead acts while a file is being read, by pausing the reader processes.
 */
#include "features/tools/document/testing/pdf_test_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtPdf/QPdfDocument>

#include <zlib.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace features::document_tools::testing {

namespace {

// Runs a tool to its end and returns its standard output. A tool that cannot be started also makes
// waitForFinished return false, so a missing program throws just like one that runs over 60
// seconds. A failing exit code does not throw; callers that care pass exitCode.
QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) {
    throw std::runtime_error(("tool did not finish: " + program).toStdString());
  }
  if (exitCode != nullptr) {
    *exitCode = p.exitCode();
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the output undecoded, because a PDF passed through UTF-8 decoding would have its binary
// bytes changed.
QByteArray runToolBytes(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) throw std::runtime_error(("tool did not finish: " + program).toStdString());
  *exitCode = p.exitCode();
  return p.readAllStandardOutput();
}

// Page n is marked by a black bar whose width is n tenths of an inch from the left edge.
constexpr int kMarkUnit = 36;

}  // namespace

// Writes the objects by hand with a two-level page tree, so that files with very many pages stay
// small and quick to make. The mark has 16 bits, so page numbers up to 65535 stay distinct.
void writeBinaryMarkedPdf(const QString& path, int pages) {
  constexpr int kKids = 100;
  // 1: the catalogue, 2: the root, then the nodes, then each page and its content.
  const int nodes = (pages + kKids - 1) / kKids;
  // For 250 pages there are 3 nodes, numbered 3 to 5, so the first page is object 6 and its
  // content object 7. The last content is object 505, which is also the number of offsets.
  const int firstPage = 3 + nodes;
  QByteArray out = "%PDF-1.4\n";
  std::vector<qint64> offsets(size_t(firstPage - 1 + 2 * pages), 0);
  // The offset is taken before the object is appended, since the cross-reference table needs the
  // position of its first byte. Object numbers start at 1 and the vector at 0.
  const auto object = [&](int number, const QByteArray& body) {
    offsets[size_t(number - 1)] = qint64(out.size());
    out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray rootKids;
  for (int k = 0; k < nodes; ++k) rootKids += QByteArray::number(3 + k) + " 0 R ";
  object(2, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + QByteArray::number(pages) +
                " /MediaBox [0 0 595.28 841.89] >>");
  for (int k = 0; k < nodes; ++k) {
    // The last node takes the rest: with 250 pages the third one starts at page index 200 and
    // holds 50.
    const int first = k * kKids;
    const int count = std::min(kKids, pages - first);
    QByteArray kids;
    for (int i = 0; i < count; ++i) kids += QByteArray::number(firstPage + 2 * (first + i)) + " 0 R ";
    object(3 + k, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
  }
  for (int n = 1; n <= pages; ++n) {
    const int page = firstPage + 2 * (n - 1);
    QByteArray content = "0 g\n";
    // Each set bit paints a cell 37 points wide at the top of the page, the lowest bit on the
    // left. Page 5 is binary 101 and gets cells at 0 and 74. The sixteen cells take 592 points and
    // so fit the page width.
    for (int bit = 0; bit < 16; ++bit) {
      if ((n >> bit) & 1) content += QByteArray::number(bit * 37) + " 790 37 51 re f\n";
    }
    // The parent has to be the node whose Kids list this page, so it is found with the same
    // division by kKids.
    object(page, "<< /Type /Page /Parent " + QByteArray::number(3 + (n - 1) / kKids) + " 0 R /Contents " +
                     QByteArray::number(page + 1) + " 0 R /Resources << >> >>");
    object(page + 1, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const qint64 xref = out.size();
  // The count includes entry 0, the head of the free list. Each entry must be exactly 20 bytes,
  // with the offset padded to ten digits and a space before the line feed, because readers find an
  // entry by multiplying.
  out += "xref\n0 " + QByteArray::number(qint64(offsets.size()) + 1) + "\n0000000000 65535 f \n";
  for (const qint64 at : offsets) out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qint64(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
    throw std::runtime_error("cannot write the fixture");
  }
}

// Reads back the number painted by writeBinaryMarkedPdf from a rendering at any scale, or returns
// -1 for an image too small to sample. The rendering needs an opaque background, since a
// transparent pixel with zero colour would count as black.
int binaryMark(const QImage& page) {
  if (page.isNull() || page.width() < 16) return -1;
  // The cells span 16 × 37 of the page's 595.28 points, from its top edge 51 points down.
  const double cell = page.width() * 37.0 / 595.28;
  const int y = int(page.width() * 25.0 / 595.28);
  if (y >= page.height()) return -1;
  int n = 0;
  for (int bit = 0; bit < 16; ++bit) {
    // The sample sits in the middle of the cell, away from smoothed edges. On a page 595 pixels
    // wide, bit 2 is read at x = 92.
    if (qGray(page.pixel(int(cell * (bit + 0.5)), y)) < 128) n |= 1 << bit;
  }
  return n;
}

// The password is set for both the user and the owner. The unencrypted file lies beside the target
// for a moment and is removed before the exit code is checked, so a refusal by qpdf does not leave
// it behind.
void writeEncryptedPdf(const QString& path, int pages, const QString& password) {
  const QString plain = path + QStringLiteral(".plain.pdf");
  writeNumberedPdf(plain, pages);
  int code = -1;
  (void)runTool(QStringLiteral("qpdf"),
                {QStringLiteral("--encrypt"), password, password, QStringLiteral("256"), QStringLiteral("--"), plain, path}, &code);
  QFile::remove(plain);
  if (code != 0) {
    throw std::runtime_error("qpdf could not encrypt the fixture");
  }
}

// The --empty option takes the place of an input file, which gives a valid PDF without pages.
void writeEmptyPdf(const QString& path) {
  int code = -1;
  (void)runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), path}, &code);
  if (code != 0) {
    throw std::runtime_error("qpdf could not write an empty PDF");
  }
}

// Returns a folder in which new files are refused, or an empty string if neither candidate
// refuses, so callers have to check for that. The answer comes from trying to create a file,
// because permission bits alone do not hold root back.
QString unwritableFolder(const QString& scratch) {
  const QString folder = QDir(scratch).filePath(QStringLiteral("read_only"));
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const auto refuses = [](const QString& dir) {
    QFile probe(QDir(dir).filePath(QStringLiteral("probe.tmp")));
    // NewOnly fails on an existing file, so the probe removes nothing but what it created itself.
    if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      probe.close();
      probe.remove();
      return false;
    }
    // Creating a file in a missing folder fails too, and that must not count as a refusal.
    return QFileInfo(dir).isDir();
  };
  if (refuses(folder)) {
    return folder;
  }
  // Root writes anywhere it may change permissions; sysfs still refuses new files.
  return refuses(QStringLiteral("/sys/kernel")) ? QStringLiteral("/sys/kernel") : QString();
}

void writeNumberedPdf(const QString& path, int pages) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  for (int n = 1; n <= pages; ++n) {
    if (n > 1) {
      writer.newPage();
    }
    // The bar is what numberedMark measures: page 1 gets 36 points, page 3 gets 108. The large
    // digit below is for people looking at the file.
    painter.fillRect(QRect(0, 0, n * kMarkUnit, 40), Qt::black);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(QRect(0, 200, 595, 400), Qt::AlignCenter, QString::number(n));
  }
}

// Damages one page, counted from 1, in a file from writeNumberedPdf. The PDF is turned into qpdf's
// editable text form, changed there, and passed through fix-qdf, which recomputes offsets and
// stream lengths. So the chosen damage is what remains, and not a broken cross-reference table as
// well. damaged must not exceed pages, or the edit would miss the list of kids.
void writeDamagedPdf(const QString& path, int pages, int damaged, PdfDamage damage) {
  const QString numbered = path + QStringLiteral(".numbered");
  const QString qdf = path + QStringLiteral(".qdf");
  writeNumberedPdf(numbered, pages);
  // Without object streams the page tree stands in the file as plain text, where the searches
  // below can find it.
  int code = -1;
  (void)runTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), numbered, qdf}, &code);
  QFile::remove(numbered);
  QFile in(qdf);
  if (code != 0 || !in.open(QIODevice::ReadOnly)) throw std::runtime_error("no QDF form");
  QByteArray text = in.readAll();
  in.close();
  QFile::remove(qdf);
  if (damage == PdfDamage::brokenContent) {
    // The page's content stream, its data replaced by bytes that do not inflate.
    const QByteArray mark = "%% Contents for page " + QByteArray::number(damaged) + "\n";
    // Each search starts where the previous one ended, so the dictionary and the data found belong
    // to the marked page and not to an earlier one.
    const qsizetype at = text.indexOf(mark);
    const qsizetype dict = text.indexOf("<<\n", at);
    const qsizetype data = text.indexOf("stream\n", dict) + 7;
    const qsizetype end = text.indexOf("\nendstream", data);
    if (at < 0 || dict < 0 || end < 0) throw std::runtime_error("no content stream");
    text.replace(data, end - data, QByteArray("\x01\x02 these bytes are no deflate stream \xff\xfe"));
    // Inserted after the data was replaced: the dictionary lies before the data, so its position
    // still holds. The filter makes a reader try to inflate the plain bytes, which fails.
    text.insert(dict + 3, "  /Filter /FlateDecode\n");
  } else {
    const qsizetype kids = text.indexOf("/Kids [\n");
    if (kids < 0) throw std::runtime_error("no page tree");
    qsizetype line = kids + 8;
    // The text form puts each kid on its own line, the first right after the 8 characters of the
    // search text. For page 3 the loop skips two lines.
    for (int n = 1; n < damaged; ++n) line = text.indexOf('\n', line) + 1;
    const qsizetype lineEnd = text.indexOf('\n', line);
    // Number 999 lies beyond the objects of a small fixture, so that reference leads nowhere. The
    // other kind puts a string where a reference belongs.
    text.replace(line, lineEnd - line, damage == PdfDamage::missingKid ? QByteArray("    999 0 R") : QByteArray("    (gone)"));
  }
  QFile broken(qdf);
  if (!broken.open(QIODevice::WriteOnly) || broken.write(text) != text.size()) throw std::runtime_error("not written");
  broken.close();
  const QByteArray fixed = runToolBytes(QStringLiteral("fix-qdf"), {qdf}, &code);
  QFile::remove(qdf);
  QFile out(path);
  if (code != 0 || !out.open(QIODevice::WriteOnly) || out.write(fixed) != fixed.size()) {
    throw std::runtime_error("damaged PDF not written");
  }
}

// Builds a small file whose object stream inflates to the given number of mebibytes. One mebibyte
// of spaces is deflated once and its result repeated, so the full text is never held in memory.
// With 2 pages, object 2 is the tree, 3 and 4 the pages, 5 and 6 their contents, 7 the object
// stream and 8 the cross-reference stream. Failure is returned as false, not thrown.
bool writeObjectStreamBombPdf(const QString& path, int mebibytes, int pages) {
  // The tree's objects (2: the tree, 3..: the pages) in an object stream, followed by the spaces.
  QByteArray header;
  QByteArray bodies;
  QByteArray kids;
  for (int n = 0; n < pages; ++n) kids += QByteArray::number(3 + n) + " 0 R ";
  const QList<QByteArray> objects = [&] {
    QList<QByteArray> list{"<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(pages) + " >>"};
    for (int n = 0; n < pages; ++n) {
      list << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(3 + pages + n) + " 0 R >>";
    }
    return list;
  }();
  for (qsizetype i = 0; i < objects.size(); ++i) {
    // The header lists pairs of object number and offset, counted from the end of the header. The
    // offset is therefore read before the body is appended.
    header += QByteArray::number(2 + i) + ' ' + QByteArray::number(bodies.size()) + ' ';
    bodies += objects.at(i) + '\n';
  }
  const QByteArray plain = header + bodies;
  constexpr uLong kChunk = 1 << 20;
  const QByteArray spaces(qsizetype(kChunk), ' ');
  const auto rawPiece = [](const QByteArray& data) {
    QByteArray piece(qsizetype(compressBound(uLong(data.size()))) + 64, '\0');
    z_stream z{};
    // Negative window bits give raw deflate data without a header or checksum. The full flush
    // below ends the piece on a byte boundary and forgets earlier data, so pieces can be joined
    // and repeated freely; none of them carries the final block.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return QByteArray();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = uInt(piece.size());
    const bool flushed = deflate(&z, Z_FULL_FLUSH) == Z_OK && z.avail_in == 0;
    piece.resize(piece.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return flushed ? piece : QByteArray();
  };
  const QByteArray first = rawPiece(plain);
  const QByteArray space = rawPiece(spaces);
  if (first.isEmpty() || space.isEmpty()) return false;
  uLong checksum = adler32(1, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size()));
  const uLong one = adler32(1, reinterpret_cast<const Bytef*>(spaces.constData()), uInt(kChunk));
  // The checksum covers the inflated text. Combining the two known sums gives the result for each
  // further mebibyte without running over the spaces again.
  for (int i = 0; i < mebibytes; ++i) checksum = adler32_combine(checksum, one, z_off_t(kChunk));
  QByteArray stream = QByteArray("\x78\xda", 2) + first;
  stream.reserve(stream.size() + qsizetype(space.size()) * mebibytes + 8);
  for (int i = 0; i < mebibytes; ++i) stream += space;
  // An empty final block closes the deflate data, and the checksum follows with its highest byte
  // first, as the zlib format asks.
  stream += QByteArray::fromHex("0300") + char(checksum >> 24) + char((checksum >> 16) & 0xFF) + char((checksum >> 8) & 0xFF) +
            char(checksum & 0xFF);

  QByteArray out = "%PDF-1.5\n";
  QList<qint64> offsets;  // of objects 1.. written plainly; 0 for those in the object stream
  const int streamObject = 3 + 2 * pages;
  const int xrefObject = streamObject + 1;
  // Indexed by object number. The tree and the pages keep 0 here, as they have no position of
  // their own in the file.
  QList<qint64> at(xrefObject + 1, 0);
  at[1] = out.size();
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const QByteArray square = "0 0 0 rg 0 0 40 40 re f";
  // The contents are written outside the object stream because PDF does not allow a stream inside
  // another one.
  for (int n = 0; n < pages; ++n) {
    at[3 + pages + n] = out.size();
    out += QByteArray::number(3 + pages + n) + " 0 obj\n<< /Length " + QByteArray::number(square.size()) + " >>\nstream\n" + square +
           "\nendstream\nendobj\n";
  }
  at[streamObject] = out.size();
  out += QByteArray::number(streamObject) + " 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(objects.size()) + " /First " +
         QByteArray::number(header.size()) + " /Filter /FlateDecode /Length " + QByteArray::number(stream.size()) +
         " >>\nstream\n" + stream + "\nendstream\nendobj\n";
  // The cross-reference stream: type 1 (offset) or 2 (in the object stream, its index).
  QByteArray rows;
  // A row is 7 bytes, highest byte first: one for the type, four for the field and two for the
  // last value. These widths must match the /W array below.
  const auto row = [&rows](int type, qint64 field, int second) {
    rows += char(type);
    for (int shift = 24; shift >= 0; shift -= 8) rows += char((field >> shift) & 0xFF);
    rows += char((second >> 8) & 0xFF);
    rows += char(second & 0xFF);
  };
  const qint64 xref = out.size();
  // The cross-reference stream lists itself, so its position is fixed before the rows are built.
  at[xrefObject] = xref;
  row(0, 0, 0xFFFF);
  // The rows run from object 0 without a gap, since no /Index is given. With 2 pages, objects 2 to
  // 4 point into the object stream with index 0 to 2, and the others get their file offset.
  for (int object = 1; object <= xrefObject; ++object) {
    if (object >= 2 && object < 3 + pages) {
      row(2, streamObject, object - 2);
    } else {
      row(1, at[object], 0);
    }
  }
  out += QByteArray::number(xrefObject) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(xrefObject + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + QByteArray::number(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// Grows a valid PDF to size bytes; the added part reads as zeros and, where the file system
// supports holes, takes hardly any disk space. A size below the written length would cut the PDF
// instead.
bool writeSparsePdf(const QString& path, int pages, qint64 size) {
  writeNumberedPdf(path, pages);
  QFile file(path);
  return file.resize(size);
}

// Makes a file shrink to keep bytes just when a reader process has been given work. Idle readers
// are stopped first, so a chosen one cannot get through the file before the watching thread has
// cut it. The constructor returns once the readers are held, and the test then starts its read.
ShrinkWhenRead::ShrinkWhenRead(const QString& path, qint64 keep, std::chrono::milliseconds budget) {
  using core::reader::ReaderKind;
  using core::reader::ReaderPool;
  core::reader::ReaderSettings settings = ReaderPool::shared().settings();
  settings.pdf.budget = budget;
  settings.pdf.warm = 1;
  settings_.emplace(settings);
  ReaderPool& pool = ReaderPool::shared();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Asked again while it waits: a spare that began under the settings before is not kept.
  for (pool.warm(ReaderKind::pdf); pool.idlePids(ReaderKind::pdf).empty() || !pool.readingPids(ReaderKind::pdf).empty();
       pool.warm(ReaderKind::pdf)) {
    // Waiting ends after 60 seconds, so that a pool that never settles fails the test instead of
    // hanging it.
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("no idle PDF reader");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  held_ = pool.idlePids(ReaderKind::pdf);
  for (const qint64 pid : held_) ::kill(pid_t(pid), SIGSTOP);
  const QByteArray file = QFile::encodeName(path);
  // The thread uses this object's members, so the object has to outlive it; the destructor sees to
  // that by joining. The path is captured as a copy.
  watch_ = std::thread([this, file, keep] {
    ReaderPool& readers = ReaderPool::shared();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The loop ends on the cut, on destruction or after 120 seconds. Each way leads to resume, so
    // the readers do not stay stopped.
    while (!done_ && std::chrono::steady_clock::now() < end) {
      const std::vector<qint64> reading = readers.readingPids(ReaderKind::pdf);
      if (std::any_of(reading.begin(), reading.end(),
                      [this](qint64 pid) { return std::find(held_.begin(), held_.end(), pid) != held_.end(); })) {
        // shrank_ records whether the cut worked. It happens before the readers continue, so they
        // meet the shorter file.
        shrank_ = ::truncate(file.constData(), off_t(keep)) == 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    resume();
  });
}

// The flag comes first, or the join could wait for the full time limit. Resuming again is
// harmless, since a running process simply carries on.
ShrinkWhenRead::~ShrinkWhenRead() {
  done_ = true;
  watch_.join();
  resume();
}

void ShrinkWhenRead::resume() {
  for (const qint64 pid : held_) ::kill(pid_t(pid), SIGCONT);
}

// Counts the entries of qpdf's page list that really are page dictionaries, so a kid that leads
// nowhere or to another type is not counted. Returns -1 if qpdf fails; exit code 3 means warnings
// and is accepted, as damaged files cause them.
int qpdfJsonPageDictionaries(const QString& path) {
  int code = -1;
  const QString out = runTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), path}, &code);
  if (code != 0 && code != 3) return -1;
  const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
  QJsonObject objects;
  for (const QJsonValue& part : json.value(QStringLiteral("qpdf")).toArray()) {
    // The array holds a part with the format version and a part with the objects; the version key
    // tells them apart.
    if (part.isObject() && !part.toObject().contains(QStringLiteral("jsonversion"))) objects = part.toObject();
  }
  int pages = 0;
  for (const QJsonValue& page : json.value(QStringLiteral("pages")).toArray()) {
    const QString ref = page.toObject().value(QStringLiteral("object")).toString();
    // A page reference such as 5 0 R is looked up under obj:5 0 R. A missing or different value
    // turns into an empty object and fails the type test.
    const QJsonObject value = objects.value(QStringLiteral("obj:") + ref).toObject().value(QStringLiteral("value")).toObject();
    if (value.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Page")) ++pages;
  }
  return pages;
}

void writeImage(const QString& path, int width, int height, const char* format, Qt::GlobalColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  if (!image.save(path, format)) {
    throw std::runtime_error("image not written");
  }
}

// Writes a mid-grey JPEG directly, without ever holding its pixels, at two bits for each block of
// 8 by 8 samples. Width and height are stored in 16 bits, so neither may exceed 65535.
QByteArray flatGreyJpeg(int width, int height) {
  QByteArray out;
  const auto u8 = [&out](int v) { out.append(static_cast<char>(v & 0xFF)); };
  const auto u16 = [&u8](int v) {
    u8(v >> 8);
    u8(v);
  };
  u16(0xFFD8);
  u16(0xFFDB);  // one quantisation table of ones
  // A segment length includes its own two bytes: here 2, 1 for the table number and 64 values, 67
  // in all.
  u16(2 + 1 + 64);
  u8(0);
  for (int i = 0; i < 64; ++i) u8(1);
  u16(0xFFC0);  // baseline, three components, no subsampling
  u16(2 + 6 + 3 * 3);
  u8(8);
  u16(height);
  u16(width);
  u8(3);
  for (int c = 1; c <= 3; ++c) {
    u8(c);
    u8(0x11);
    u8(0);
  }
  for (const int tableClass : {0x00, 0x10}) {  // DC then AC: one symbol (0: no difference, end of block) coded "0"
    u16(0xFFC4);
    u16(2 + 1 + 16 + 1);
    u8(tableClass);
    // One code of length 1 and none of the 15 longer lengths, so the single symbol is coded as one
    // 0 bit.
    u8(1);
    for (int i = 1; i < 16; ++i) u8(0);
    u8(0);
  }
  u16(0xFFDA);
  u16(2 + 1 + 3 * 2 + 3);
  u8(3);
  for (int c = 1; c <= 3; ++c) {
    u8(c);
    u8(0x00);
  }
  u8(0);
  u8(63);
  u8(0);
  // Sizes are rounded up to whole blocks, and each of the three components has its own. A 16 by 8
  // image has 6 blocks and so 12 bits: one zero byte, then 0x0F with four coded bits and four of
  // padding. No byte becomes 0xFF, which would need a stuffed zero after it.
  const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8) * 3;
  const qint64 bits = blocks * 2;
  out.append(QByteArray(static_cast<qsizetype>(bits / 8), '\0'));
  if (bits % 8 != 0) u8(0xFF >> (bits % 8));  // padded with ones
  u16(0xFFD9);
  return out;
}

// Writes a PNG with each channel at 0x80. The uncompressed rows are held in memory whole, about
// three bytes per pixel, before they are packed.
QByteArray flatGreyPng(int width, int height) {
  const auto be32 = [](QByteArray& out, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
  };
  const auto chunk = [&be32](QByteArray& out, const char* type, const QByteArray& data) {
    // The length counts the data alone, while the checksum covers the type and the data.
    be32(out, static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFU;
    for (const char c : body) {
      crc ^= static_cast<quint8>(c);
      // The subtraction gives all ones when the lowest bit is set and 0 otherwise, so the
      // polynomial is applied without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    out.append(body);
    be32(out, ~crc);
  };
  QByteArray header;
  be32(header, static_cast<quint32>(width));
  be32(header, static_cast<quint32>(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  const qsizetype row = 1 + qsizetype(width) * 3;
  // Each row has one leading filter byte: a 2 by 2 image has rows of 7 bytes, with the filter
  // bytes at 0 and 7.
  QByteArray rows(qsizetype(height) * row, char(0x80));
  for (qsizetype y = 0; y < height; ++y) rows[y * row] = 0;  // no filter
  const QByteArray compressed = qCompress(rows, 1).mid(4);  // the zlib stream, without Qt's length
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", compressed);
  chunk(out, "IEND", {});
  return out;
}

// Returns -1 for any exit code but 0, so a file that qpdf reads with warnings gives -1 as well.
int qpdfPageCount(const QString& path) {
  int code = 0;
  const QString out = runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}, &code);
  return code == 0 ? out.trimmed().toInt() : -1;
}

bool qpdfChecks(const QString& path) {
  int code = 0;
  (void)runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
  return code == 0;
}

// Returns one text such as 595 x 842 per page, in page order. The page range is passed because
// pdfinfo otherwise reports the first page alone, in a line the pattern does not match.
QStringList pdfinfoPageSizes(const QString& path) {
  const int pages = qpdfPageCount(path);
  const QString out = runTool(QStringLiteral("pdfinfo"),
                              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), path});
  QStringList sizes;
  static const QRegularExpression line(QStringLiteral(R"(Page\s+\d+ size:\s+([0-9.]+ x [0-9.]+))"));
  for (auto it = line.globalMatch(out); it.hasNext();) {
    sizes.append(it.next().captured(1));
  }
  return sizes;
}

// Gives the rotation of each page in degrees, from the same ranged report as pdfinfoPageSizes.
QList<int> pdfinfoRotations(const QString& path) {
  const int pages = qpdfPageCount(path);
  const QString out = runTool(QStringLiteral("pdfinfo"),
                              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), path});
  QList<int> rotations;
  static const QRegularExpression line(QStringLiteral(R"(Page\s+\d+ rot:\s+(\d+))"));
  for (auto it = line.globalMatch(out); it.hasNext();) {
    rotations.append(it.next().captured(1).toInt());
  }
  return rotations;
}

// Counts the black units from the left edge: the samples lie at 18, 54, 90 points and so on,
// halfway down the bar, until one is not black. Transparent pixels end the count too, as a
// rendering may have no background. On an A4 page the last sample fits at 594 points, so 17 is the
// highest result and later pages read the same.
int numberedMark(const QImage& page) {
  if (page.isNull()) return -1;
  // The bar is 40 points tall from the top edge, in units of kMarkUnit points.
  const double scale = page.width() / 595.28;
  const int y = int(20 * scale);
  int n = 0;
  while (true) {
    const int x = int(((n + 1) * kMarkUnit - kMarkUnit / 2) * scale);
    if (x >= page.width() || qGray(page.pixel(x, y)) >= 128 || qAlpha(page.pixel(x, y)) <= 128) break;
    ++n;
  }
  return n;
}

// Lists the marks in page order, so a test can compare the result of a merge or reordering with a
// list such as 3, 1, 2. A file that does not load gives an empty list, and a page without a bar
// gives 0.
QList<int> pageMarks(const QString& path) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None) {
    return {};
  }
  QList<int> marks;
  for (int i = 0; i < doc.pageCount(); ++i) {
    const QSizeF pts = doc.pagePointSize(i);
    marks.append(numberedMark(doc.render(i, pts.toSize())));  // one pixel per point
  }
  return marks;
}

}  // namespace features::document_tools::testing
