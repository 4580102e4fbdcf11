// A hostile reader against App's side of the picture protocol: each input is read as the answers a
// reader gives to one of App's picture calls (frames, facts with any numbers, memory files of any
// size and seals, cut after they are sent, bytes of its own making), played by a reader of the test
// build. Whatever it answers, App takes a picture only within what it asked for, copies rows only
// into buffers of their layout's size, reads every pixel it took without a fault, and every call
// ends within the read's budget.

#include "core/file/picture_cap.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/file/picture_rows.h"
#include "core/file/picture_wire.h"
#include "testing/fuzz_harness.h"
#include "testing/hostile_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <limits>

namespace core::file {
namespace {

using core::reader::FrameType;
using core::reader::PayloadWriter;
using core::reader::hostile::Script;
namespace wire = picture_wire;
using namespace std::chrono_literals;

// The input as numbers, zeros once it is used up.
class Draw final {
 public:
  explicit Draw(std::string_view input) : input_(input) {}
  quint8 u8() { return at_ < input_.size() ? quint8(input_[at_++]) : 0; }
  [[nodiscard]] bool done() const { return at_ >= input_.size(); }
  // Little numbers most of the time, any up to most now and then (a size, a stride).
  qint64 number(qint64 most) {
    const quint8 kind = u8();
    qint64 value = 0;
    const int bytes = kind < 160 ? 1 : kind < 224 ? 2 : kind < 248 ? 4 : 8;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | u8();
    if (bytes == 8) return value;  // anything, negative too
    return most > 0 ? value % (most + 1) : value;
  }
  QByteArray bytes(qsizetype most) {
    const qsizetype n = std::clamp<qsizetype>(number(most), 0, qsizetype(input_.size() - std::min(at_, input_.size())));
    const QByteArray out(input_.data() + at_, n);
    at_ += size_t(n);
    return out;
  }

 private:
  std::string_view input_;
  size_t at_ = 0;
};

// Sums and products of drawn numbers saturate: a number is any a reader could name, and the helper
// that builds the reader's answer from it must not overflow on its own.
qint64 plus(qint64 a, qint64 b) {
  qint64 out = 0;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
qint64 times(qint64 a, qint64 b) {
  qint64 out = 0;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

const QImage::Format kFormats[] = {QImage::Format_RGB32,       QImage::Format_ARGB32,    QImage::Format_Grayscale8,
                                   QImage::Format_RGB888,      QImage::Format_RGBA64,    QImage::Format_Grayscale16,
                                   QImage::Format_ARGB32_Premultiplied, QImage::Format_Mono};

// A side of any int, one less than drawn (so that -1 and INT_MIN come up too).
int side(Draw& in) { return int(std::clamp<qint64>(in.number(70000), qint64(INT_MIN) + 1, INT_MAX) - 1); }

QSize size(Draw& in) {
  const int w = side(in);
  return {w, side(in)};
}

// A memory file beside a frame: often right for the picture, sometimes not.
std::optional<Script::Memory> memoryFor(Draw& in, qint64 natural) {
  const quint8 kind = in.u8();
  if (kind % 8 == 0) return std::nullopt;
  Script::Memory memory;
  memory.size = std::clamp<qint64>(kind % 8 == 1 ? in.number(1 << 20) : plus(plus(natural, in.number(64)), -32), 0, 1 << 20);
  memory.seals = kind % 4 == 2 ? in.u8() : quint8(0xf);
  memory.fill = in.u8();
  if ((kind / 16) % 2 == 1) memory.cutTo = in.number(1 << 16);
  return memory;
}

// The reader's answers, step by step.
Script scriptOf(Draw& in, FrameType answer) {
  Script script;
  for (int steps = 0; steps < 6 && !in.done(); ++steps) {
    const quint8 op = in.u8();
    switch (op % 10) {
      case 0:
      case 1:
      case 2: {
        // A decode's facts and its picture.
        wire::DecodeFacts facts;
        facts.check.format = "png";
        facts.check.canvas = size(in);
        const quint8 refusal = in.u8() % 6;
        if (refusal < 4) facts.check.refusal = PictureRefusal(refusal);
        facts.canvas = in.u8() % 2 == 0 ? facts.check.canvas : size(in);
        facts.admitted = in.u8() % 4 != 0;
        qint64 natural = 0;
        if (in.u8() % 4 != 0) {
          wire::SharedPicture p;
          p.format = kFormats[in.u8() % std::size(kFormats)];
          const QSize s = in.u8() % 2 == 0 ? facts.canvas : size(in);
          p.width = s.width();
          p.height = s.height();
          const qint64 row = (qint64(std::max(p.width, 0)) * QImage::toPixelFormat(p.format).bitsPerPixel() + 31) / 32 * 4;
          p.bytesPerLine = in.u8() % 4 == 0 ? plus(in.number(1 << 20), -8) : row;
          p.offset = in.u8() % 4 == 0 ? in.number(4096) : 0;
          p.length = in.u8() % 4 == 0 ? in.number(1 << 22) : plus(p.offset, times(p.bytesPerLine, p.height));
          natural = plus(p.offset, times(p.bytesPerLine, std::max(p.height, 0)));
          facts.picture = p;
        }
        PayloadWriter out;
        wire::writeDecodeFacts(out, facts);
        script.frame(in.u8() % 8 == 0 ? FrameType(in.u8()) : answer, out.data(), memoryFor(in, natural), 0, in.u8() % 16 == 0 ? 1 : 0);
        break;
      }
      case 3: {
        // The caller's rule asked about a canvas, and its answer read.
        const QSize s = size(in);
        script.frame(FrameType::pictureAdmit, PayloadWriter().varint(quint64(s.width() + 1)).varint(quint64(s.height() + 1)).data()).await();
        break;
      }
      case 4: {
        // A row stream's facts, and its batches.
        PictureRowsFacts facts;
        facts.size = size(in);
        facts.grey = in.u8() % 3 == 0;
        facts.alpha = in.u8() % 3 == 0;
        facts.rowBytes = in.u8() % 2 == 0 ? qint64(std::max(facts.size.width(), 0)) * (1 + in.u8() % 4) : in.number(1 << 22);
        facts.heldBytes = in.number(1 << 30);
        PayloadWriter out;
        wire::writeRowsFacts(out, facts);
        script.frame(FrameType::pictureRowsOpened, out.data());
        break;
      }
      case 5:
        script.await();
        if (in.u8() % 2 == 0) script.cutApps(in.number(1 << 16));
        script.frame(FrameType::pictureRowsReady, PayloadWriter().u8(in.u8() % 2).data());
        break;
      case 6:
        script.frame(FrameType(in.u8() % 2 == 0 ? quint16(answer) : quint16(in.number(100))), in.bytes(256), memoryFor(in, 64),
                     quint32(in.u8() % 4));
        break;
      case 7: {
        // A header of its own making, and what follows it.
        PayloadWriter out;
        out.u32(in.u8() % 8 == 0 ? quint32(in.number(0xffffffffll)) : core::reader::kReaderMagic);
        QByteArray raw = out.take();
        raw.append(char(core::reader::kReaderProtocolVersion)).append('\0');
        PayloadWriter rest;
        rest.u32(quint32(in.u8() % 2 == 0 ? quint16(answer) : in.number(100))).u32(in.u8() % 2 == 0 ? 0 : quint32(in.number(0xffffffffll)));
        raw += rest.take().left(4);
        PayloadWriter tail;
        tail.u32(1).u32(quint32(in.number(core::reader::kMaxFramePayload + 16)));
        raw += tail.take() + in.bytes(512);
        script.raw(raw);
        break;
      }
      case 8:
        script.frame(FrameType::pictureRowsRefused, PayloadWriter().u8(in.u8() % 6).varint(quint64(in.number(70000))).varint(1).data());
        break;
      case 9:
        // Silence, rarely: it costs the read's budget.
        if (op == 0xff) script.hang();
        break;
    }
  }
  return script;
}

// Every pixel of a picture App took, read: a mapping that does not hold its rows faults here.
quint64 touched(const QImage& image) {
  quint64 sum = 0;
  const qsizetype row = (qsizetype(image.width()) * image.depth() + 7) / 8;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (qsizetype x = 0; x < row; ++x) sum += line[x];
  }
  return sum;
}

void expectWithin(const QImage& image, QSize box, const PictureLimits& limits) {
  if (image.isNull()) return;
  corvane_testing::fuzzFeature("taken", quint64(image.format()));
  EXPECT_TRUE(pictureFits(image.size(), limits));
  if (!box.isEmpty()) {
    EXPECT_TRUE((image.width() <= box.width() && image.height() <= box.height()) ||
                (image.width() <= box.height() && image.height() <= box.width()))
        << image.width() << "x" << image.height();
  }
  (void)touched(image);
}

TEST(PictureFromAHostileReaderFuzz, AppTakesNothingPastWhatItAskedWhateverTheReaderAnswers) {
  const deskui_testing::ScopedHostileReaders readers(core::reader::ReaderKind::picture, 300ms);
  const QByteArray source = QByteArrayLiteral("\x89PNG\r\n\x1a\n any picture");
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "hostile_picture_reader",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "hostile_picture_reader",
                                   .dictionary = {std::string("\xff", 1), std::string("\x00\x00", 2), std::string("\xf8", 1)},
                                   .seconds = 10,
                                   .maxSize = 512},
      [&](std::string_view input) {
        Draw in(input);
        const quint8 call = in.u8() % 7;
        const QSize box = call == 1 ? QSize(160, 160) : QSize();
        const PictureLimits limits{.maxPixels = in.u8() % 2 == 0 ? kMaxPicturePixels : 4000};
        const bool grey = in.u8() % 2 == 0;
        const PngRowLayout layout = PngRowLayout(in.u8() % 3);
        const FrameType answers[] = {FrameType::pictureChecked, FrameType::pictureDecoded, FrameType::pictureDecoded,
                                     FrameType::pictureDecoded, FrameType::pictureHeaderRead, FrameType::pictureRowsOpened,
                                     FrameType::pictureJpegFrameRead};
        corvane_testing::fuzzFeature("call", call);
        if (!readers.arm(scriptOf(in, answers[call]))) return;
        const auto started = std::chrono::steady_clock::now();
        switch (call) {
          case 0: {
            const PictureCheck check = checkPicture(source, limits);
            if (check.fits()) EXPECT_TRUE(pictureFits(check.canvas, limits));
            corvane_testing::fuzzFeature("check", check.refusal ? quint64(*check.refusal) + 1 : 0);
            break;
          }
          case 1:
          case 2: {
            const CheckedPicture got = decodeCheckedPicture(source, {.limits = limits, .fitInside = box, .keepGrey = grey});
            corvane_testing::fuzzFeature("decode", got.check.refusal ? quint64(*got.check.refusal) + 1 : 0);
            if (!got.image.isNull()) {
              EXPECT_TRUE(got.image.format() == QImage::Format_RGB32 || got.image.format() == QImage::Format_ARGB32 ||
                          (grey && got.image.format() == QImage::Format_Grayscale8));
            }
            expectWithin(got.image, box, limits);
            break;
          }
          case 3: {
            std::optional<QSize> admitted;
            const PictureRead read = readPicture(source, "png", {.admit = [&](QSize canvas) {
                                                                  admitted = canvas;
                                                                  return pictureFits(canvas, limits);
                                                                }});
            if (!read.image.isNull()) {
              ASSERT_TRUE(admitted);
              EXPECT_TRUE(pictureFits(*admitted, limits));
              EXPECT_LE(read.image.width(), admitted->width());
              EXPECT_LE(read.image.height(), admitted->height());
            }
            expectWithin(read.image, {}, {});
            break;
          }
          case 4:
            try {
              (void)readPictureHeader(source, "png");
            } catch (const PictureReadInterrupted&) {
              corvane_testing::fuzzFeature("header interrupted");
            }
            break;
          case 5: {
            PictureRowsOpened opened = openPictureRows(source, {.format = "png", .layout = layout, .keepGrey = grey});
            corvane_testing::fuzzFeature("rows", opened.rows ? 0 : quint64(opened.refusal) + 1);
            if (!opened.rows) break;
            // The buffer a caller sizes by the layout it asked for, as the PDF writer does.
            const PictureRowsFacts& facts = opened.rows->facts();
            const int channels = facts.grey ? 1 : layout == PngRowLayout::qrgb || facts.alpha ? 4 : 3;
            std::vector<uchar> rows(size_t(facts.size.width()) * size_t(channels) * 2);
            for (int y = 0; y < facts.size.height() && y < 4; ++y) {
              if (!opened.rows->readRows(rows.data(), qsizetype(facts.size.width()) * channels, 1)) break;
            }
            break;
          }
          case 6:
            try {
              (void)readJpegFrame(source);
            } catch (const PictureReadInterrupted&) {
              corvane_testing::fuzzFeature("frame interrupted");
            }
            break;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << "a wait past the read's budget";
      });
}

}  // namespace
}  // namespace core::file
