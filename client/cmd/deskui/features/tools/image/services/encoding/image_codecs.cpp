/*
 * Encodes pictures as PNG, JPEG, BMP and GIF bytes, feeding rows to one encoder per format. GIF
 * needs its palette before the first pixel is written, so its rows are read twice: once to gather
 * colours and once to write indices. libpng and giflib are C libraries, so their callbacks and
 * error paths keep C++ exceptions and longjmp apart. Encoder failures end in failEncoding, while
 * an exception from the GIF output callback is passed on to the caller as it was.
 */
#include "features/tools/image/services/encoding/image_codecs.h"

#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QBuffer>
#include <QHash>

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <exception>
#include <utility>
#include <cstring>
#include <vector>

namespace features::image_tools {

namespace {

[[noreturn]] void failEncoding(const char* format) {
  throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: ") + QString::fromLatin1(format));
}

// libpng reports failures by longjmp; only plain data lives in the frames it unwinds.
struct PngSink {
  // Not owned: it points at the array inside the encoder's State.
  QByteArray* out;
};

void pngSinkWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Passed although there is nothing to flush: without a function here libpng falls back to its
// default, which treats the sink pointer as a FILE.
void pngSinkFlush(png_structp) {}

// Replaces libpng's default, which prints warnings to stderr.
void pngQuietWarning(png_structp, png_const_charp) {}

bool startPng(png_structp png, png_infop info, int width, int height, bool alpha, int level,
              PngRowFilter filter) {
  // setjmp returns 0 at first and non-zero when libpng jumps back here after an error. A jump
  // target is valid only while the function that set it is still running, so each helper that
  // calls into libpng's writing code sets its own.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level and filter have to be set before the first row is compressed. Without paeth, libpng's
  // own choice of filter stands.
  png_set_compression_level(png, level);
  if (filter == PngRowFilter::paeth) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  }
  png_write_info(png, info);
  return true;
}

// The row must hold width × 3 bytes, or width × 4 with alpha, in the order red, green, blue,
// alpha.
bool writePngRow(png_structp png, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_write_row(png, row);
  return true;
}

bool endPng(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_write_end(png, info);
  return true;
}

// ---- GIF ----

// giflib's median cut (GifQuantizeBuffer) over a picture's histogram of 5-bit colours, which is all
// it reads of the picture: the same palette and the same index for every colour, from a histogram
// gathered a row at a time. Its quirks are kept, so the file is the one it always wrote: a split
// hands the first half's pixel count to the second half's box, and a box's bounds are bytes.
class GifMedianCut final {
 public:
  static constexpr int kBits = 5;
  static constexpr int kColours = 1 << (3 * kBits);

  // Packs the top five bits of the channels into 15 bits, red highest. Colour (200, 100, 50)
  // becomes (25, 12, 6) and the key 25 × 1024 + 12 × 32 + 6 = 25990. Alpha is ignored.
  [[nodiscard]] static int keyOf(QRgb p) {
    return ((qRed(p) >> (8 - kBits)) << (2 * kBits)) + ((qGreen(p) >> (8 - kBits)) << kBits) + (qBlue(p) >> (8 - kBits));
  }
  void count(QRgb p) { ++entries_[size_t(keyOf(p))].count; }

  // The palette of at most `size` colours; then indexOf maps each colour.
  std::vector<GifColorType> cut(int size, long pixels) {
    // Undoes keyOf: the position in the table is the key, so the three five-bit channels are read
    // back from it.
    for (int i = 0; i < kColours; ++i) {
      Entry& e = entries_[size_t(i)];
      e.rgb[0] = std::uint8_t(i >> (2 * kBits));
      e.rgb[1] = std::uint8_t((i >> kBits) & ((1 << kBits) - 1));
      e.rgb[2] = std::uint8_t(i & ((1 << kBits) - 1));
    }
    // Has its final size from the start, so the references to boxes taken below stay valid. The
    // requested size may not exceed 256, which also keeps an index within a byte.
    std::vector<Box> boxes(256);
    std::vector<Entry*> first;
    for (Entry& e : entries_) {
      if (e.count > 0) first.push_back(&e);
    }
    boxes[0].entries = std::move(first);
    boxes[0].count = static_cast<unsigned long>(pixels);
    unsigned used = 1;
    while (unsigned(size) > used) {
      int widest = -1;
      unsigned index = 0;
      int axis = 0;
      for (unsigned i = 0; i < used; ++i) {
        for (int j = 0; j < 3; ++j) {
          // Picks the widest side among boxes that still hold two colours or more. The comparison
          // is strict, so a tie goes to the earlier box, and within a box to red before green
          // before blue.
          if (int(boxes[i].width[j]) > widest && boxes[i].entries.size() > 1) {
            widest = boxes[i].width[j];
            index = i;
            axis = j;
          }
        }
      }
      // No box can be split any further, so the palette ends up smaller than asked for.
      if (widest == -1) break;
      Box& box = boxes[index];
      // Orders by the chosen channel and then by the other two. No two entries share a colour, so
      // the order is complete and does not depend on how std::sort treats equals.
      std::sort(box.entries.begin(), box.entries.end(), [axis](const Entry* a, const Entry* b) {
        const auto hash = [axis](const Entry* e) { return e->rgb[axis] * 65536 + e->rgb[(axis + 1) % 3] * 256 + e->rgb[(axis + 2) % 3]; };
        return hash(a) < hash(b);
      });
      // Walks through the sorted colours until half the box's pixels are used up. With a count of
      // 10 and entries of 2, 3, 4 and 1, sum starts at 3, drops to 0 on the second entry and to -4
      // on the third, so two entries stay, with 5 pixels. Starting at one kept entry and stopping
      // before the last leaves both halves non-empty.
      long sum = static_cast<long>(box.count / 2 - static_cast<unsigned long>(box.entries[0]->count));
      size_t kept = 1;
      long count = box.entries[0]->count;
      while (kept < box.entries.size() && (sum -= box.entries[kept]->count) >= 0 && kept + 1 < box.entries.size()) {
        count += box.entries[kept]->count;
        ++kept;
      }
      // The bounds are on the 8-bit scale while the entries hold five bits, hence the shift: 15
      // becomes 120 and 16 becomes 128.
      const unsigned maxColour = unsigned(box.entries[kept - 1]->rgb[axis]) << (8 - kBits);
      const unsigned minColour = unsigned(box.entries[kept]->rgb[axis]) << (8 - kBits);
      Box& added = boxes[used];
      added.entries.assign(box.entries.begin() + qsizetype(kept), box.entries.end());
      box.entries.resize(kept);
      // With 10 pixels and 7 in the first half, the new box is given 7 and the old one keeps 3.
      // Later splits take their halfway point from these counts, so they shape the rest of the
      // palette.
      added.count = static_cast<unsigned long>(count);
      box.count -= static_cast<unsigned long>(count);
      added.min = box.min;
      added.width = box.width;
      // Uses the old minimum, so it must come before the next line replaces it. Splitting 0..255
      // between 120 and 128 gives the new box minimum 128 and width 127, and the old box width
      // 120.
      added.width[axis] = std::uint8_t(added.min[axis] + added.width[axis] - minColour);
      added.min[axis] = std::uint8_t(minColour);
      box.width[axis] = std::uint8_t(maxColour - box.min[axis]);
      ++used;
    }
    std::vector<GifColorType> palette(used, GifColorType{0, 0, 0});
    for (unsigned i = 0; i < used; ++i) {
      const long n = long(boxes[i].entries.size());
      if (n == 0) continue;
      long red = 0;
      long green = 0;
      long blue = 0;
      // Averages the colours of the box without weighing them by pixels. The sum is scaled up
      // before dividing so the fraction is not lost early: reds 24 and 25 give 49 × 8 / 2 = 196.
      for (Entry* e : boxes[i].entries) {
        e->index = std::uint8_t(i);
        red += e->rgb[0];
        green += e->rgb[1];
        blue += e->rgb[2];
      }
      palette[i] = {GifByteType((red << (8 - kBits)) / n), GifByteType((green << (8 - kBits)) / n),
                    GifByteType((blue << (8 - kBits)) / n)};
    }
    return palette;
  }
  // Meaningful only after cut, and for colours that were counted; other entries keep index 0.
  [[nodiscard]] GifByteType indexOf(QRgb p) const { return entries_[size_t(keyOf(p))].index; }

 private:
  struct Entry {
    std::uint8_t rgb[3] = {0, 0, 0};
    std::uint8_t index = 0;
    long count = 0;
  };
  struct Box {
    std::array<std::uint8_t, 3> min{0, 0, 0};
    std::array<std::uint8_t, 3> width{255, 255, 255};
    unsigned long count = 0;
    std::vector<Entry*> entries;
  };
  // The boxes hold pointers into this table, so it must not be resized during a cut.
  std::vector<Entry> entries_ = std::vector<Entry>(kColours);
};

// Where giflib writes: handed on a piece at a time. giflib is C: nothing may unwind through it, so
// the first failure of the sink is kept and stops the writing.
struct GifOutput {
  const std::function<void(const QByteArray&)>* out = nullptr;
  QByteArray pending;
  std::exception_ptr failure;
  // Hands on the pending bytes once there are at least that many; 1 means whatever is left. After
  // a failure the output is not called again.
  void flush(qsizetype atLeast) {
    if (failure || pending.size() < atLeast || pending.isEmpty()) return;
    try {
      (*out)(pending);
    } catch (...) {
      failure = std::current_exception();
    }
    pending.clear();
  }
};

int gifSinkWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<GifOutput*>(gif->UserData);
  // Returning fewer bytes than were offered is how giflib learns that the write failed.
  if (out->failure) return 0;
  out->pending.append(reinterpret_cast<const char*>(data), length);
  // Pieces are passed on from 1 MiB upwards, so the file need not be held in memory as a whole.
  out->flush(1 << 20);
  return out->failure ? 0 : length;
}

}  // namespace

// `pass` is called twice and has to deliver the same rows in the same order, `height` of them each
// time. Bytes may already have reached `out` when a failure is raised.
void encodeGifRows(int width, int height, bool alpha, const GifRowPass& pass, const std::function<void(const QByteArray&)>& out) {
  // GIF stores its dimensions in 16 bits.
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    failEncoding("gif");
  }
  // The first pass: whether any pixel is clear, the colours in the order they first appear (while
  // they fit a palette), and the histogram the median cut reads.
  bool transparent = false;
  QHash<QRgb, int> seen;
  std::vector<GifColorType> exact;
  bool tooMany = false;
  GifMedianCut cut;
  pass([&](const QRgb* row) {
    for (int x = 0; x < width; ++x) {
      const QRgb p = row[x];
      // Clear pixels are counted too, so the histogram adds up to width × height, the total handed
      // to the cut below.
      cut.count(p);
      if (alpha && qAlpha(p) < 128) {
        transparent = true;
        continue;
      }
      if (tooMany) continue;
      // Alpha is dropped from the key: a pixel that is not clear is written as fully opaque.
      const QRgb key = p & 0x00ffffffu;
      if (seen.contains(key)) continue;
      if (seen.size() == 256) {
        tooMany = true;
        continue;
      }
      seen.insert(key, int(exact.size()));
      exact.push_back({GifByteType(qRed(p)), GifByteType(qGreen(p)), GifByteType(qBlue(p))});
    }
  });
  // A clear pixel needs an index of its own, which leaves 255 for colours. A picture with exactly
  // 256 colours therefore fits without clear pixels but goes through the median cut with them.
  const int limit = transparent ? 255 : 256;
  const bool fits = !tooMany && int(exact.size()) <= limit;
  std::vector<GifColorType> colours = fits ? std::move(exact) : cut.cut(limit, long(width) * height);
  // A picture of clear pixels only has gathered no colour; black takes index 0 and the transparent
  // index becomes 1.
  if (colours.empty()) colours.push_back({0, 0, 0});
  int transparentIndex = -1;
  if (transparent) {
    transparentIndex = int(colours.size());
    colours.push_back({0, 0, 0});
  }
  // A GIF colour table has a power of two entries. Five colours and a transparent one make 6, so
  // the table grows to 8, depth becomes 3 and the spare entries are black.
  int mapSize = 2;
  while (mapSize < int(colours.size())) {
    mapSize *= 2;
  }
  int depth = 1;
  while ((1 << depth) < mapSize) {
    ++depth;
  }
  colours.resize(size_t(mapSize), GifColorType{0, 0, 0});

  GifOutput output{&out};
  int error = 0;
  GifFileType* gif = EGifOpen(&output, gifSinkWrite, &error);
  if (gif == nullptr) {
    failEncoding("gif");
  }
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
  bool ok = map != nullptr;
  if (ok) {
    // Transparency belongs to GIF89a, and the version must be chosen before the screen descriptor,
    // which writes the header.
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, width, height, depth, 0, map) == GIF_OK;
  }
  // The control block applies to the image that follows it, so it has to precede the image
  // descriptor.
  if (ok && transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  if (ok) {
    ok = EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  }
  // The second pass: each row's indices, written as they are made.
  std::vector<GifByteType> line(static_cast<size_t>(width));
  int rows = 0;
  if (ok) {
    pass([&](const QRgb* row) {
      // The pass cannot be stopped from in here, so rows after a failure or beyond the height are
      // ignored. Too few rows are caught by the count at the end.
      if (!ok || rows >= height) return;
      for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        if (transparent && qAlpha(p) < 128) {
          line[size_t(x)] = GifByteType(transparentIndex);
        } else {
          line[size_t(x)] = fits ? GifByteType(seen.value(p & 0x00ffffffu)) : cut.indexOf(p);
        }
      }
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
      ++rows;
    });
  }
  // Closing runs after a failure as well, because it frees giflib's structure. It also writes the
  // end of the file through the sink, so the last flush has to come after it.
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  if (map != nullptr) {
    GifFreeMapObject(map);
  }
  if (!output.failure) output.flush(1);
  // Comes before the general check, so the caller gets the output's own exception and not the
  // encoding error it led to.
  if (output.failure) std::rethrow_exception(output.failure);
  if (!ok || !closed || rows != height) {
    failEncoding("gif");
  }
}


int pngLevelForQuality(int quality) {
  const int q = std::clamp(quality, 0, 100);
  // (100 − q) × 9 ÷ 100 rounded halves up, in whole numbers so no half is lost to floating point.
  return std::clamp(((100 - q) * 18 + 100) / 200, 0, 9);
}

QByteArray encodeJpeg(const QImage& source, int quality) {
  const QImage image = ensureWorkingImage(source);
  if (image.isNull()) {
    failEncoding("jpeg");
  }
  JpegRowEncoder encoder(image.width(), image.height(), quality);
  encoder.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  return encoder.finish();
}

QByteArray encodeBmp(const QImage& source) {
  const QImage image = ensureWorkingImage(source);
  if (image.isNull()) {
    failEncoding("bmp");
  }
  // The rows go bottom to top: the buffer is the file's length before they come.
  QByteArray bytes(qsizetype(BmpRowWriter::fileBytes(image.width(), image.height())), '\0');
  // Opened without truncation, so the array keeps the length it was given.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadWrite);
  BmpRowWriter writer(buffer, image.width(), image.height());
  writer.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  (void)writer.finish();
  buffer.close();
  return bytes;
}

struct PngRowEncoder::State {
  QByteArray out;
  // Points into the same State, so a State must stay where it was allocated and cannot be copied
  // or moved.
  PngSink sink{&out};
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0;
  int height = 0;
  int written = 0;
  bool alpha = false;
  std::vector<unsigned char> row;
};

PngRowEncoder::PngRowEncoder(int width, int height, bool alpha, int compressionLevel, PngRowFilter filter)
    : state_(new State) {
  state_->width = width;
  state_->height = height;
  state_->alpha = alpha;
  state_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
  if (state_->png != nullptr) {
    state_->info = png_create_info_struct(state_->png);
  }
  if (state_->png != nullptr && state_->info != nullptr) {
    png_set_write_fn(state_->png, &state_->sink, pngSinkWrite, pngSinkFlush);
    // The size is checked only below, so max keeps a zero or negative width from becoming a huge
    // allocation. Four bytes per pixel are enough with or without alpha.
    state_->row.resize(static_cast<size_t>(std::max(1, width)) * 4);
  }
  if (width < 1 || height < 1 || state_->info == nullptr ||
      !startPng(state_->png, state_->info, width, height, alpha, std::clamp(compressionLevel, 0, 9), filter)) {
    // The destructor does not run when a constructor throws, so what was created so far is
    // released here.
    png_destroy_write_struct(&state_->png, state_->info != nullptr ? &state_->info : nullptr);
    delete state_;
    failEncoding("png");
  }
}

PngRowEncoder::~PngRowEncoder() {
  png_destroy_write_struct(&state_->png, &state_->info);
  delete state_;
}

void PngRowEncoder::writeRows(const uchar* first, qsizetype stride, int count) {
  // Refuses the whole batch before writing any of it if it would pass the declared height.
  // `stride` is the distance in bytes between rows and may exceed the pixels' own width.
  if (state_->written + count > state_->height) {
    failEncoding("png");
  }
  const bool alpha = state_->alpha;
  for (int y = 0; y < count; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(first + stride * y);
    unsigned char* at = state_->row.data();
    for (int x = 0; x < state_->width; ++x) {
      // QRgb is one 32-bit number, so the channels are taken out one by one to give libpng its
      // byte order on any machine.
      const QRgb p = in[x];
      *at++ = static_cast<unsigned char>(qRed(p));
      *at++ = static_cast<unsigned char>(qGreen(p));
      *at++ = static_cast<unsigned char>(qBlue(p));
      if (alpha) {
        *at++ = static_cast<unsigned char>(qAlpha(p));
      }
    }
    if (!writePngRow(state_->png, state_->row.data())) {
      failEncoding("png");
    }
  }
  state_->written += count;
}

// Leaves an empty array at the same address, so the sink goes on filling it. A caller that takes
// pieces must put them, in order, before what finish returns.
QByteArray PngRowEncoder::takeWritten() { return std::exchange(state_->out, QByteArray()); }

QByteArray PngRowEncoder::finish() {
  // Ending early is refused: the header has already promised the full number of rows.
  if (state_->written != state_->height || !endPng(state_->png, state_->info)) {
    failEncoding("png");
  }
  return std::move(state_->out);
}

QByteArray encodePng(const QImage& source, int compressionLevel, PngRowFilter filter) {
  const QImage image = ensureWorkingImage(source);
  // A null image has width 0, which the encoder's constructor rejects, so it needs no check of its
  // own here.
  PngRowEncoder encoder(image.width(), image.height(), image.hasAlphaChannel(), compressionLevel, filter);
  encoder.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  return encoder.finish();
}

QByteArray encodeGif(const QImage& source) {
  const QImage image = ensureWorkingImage(source);
  if (image.isNull()) {
    failEncoding("gif");
  }
  QByteArray out;
  encodeGifRows(image.width(), image.height(), image.hasAlphaChannel(),
                [&image](const std::function<void(const QRgb*)>& eachRow) {
                  // Starts from the top row on each call, which is what the two passes rely on.
                  for (int y = 0; y < image.height(); ++y) eachRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)));
                },
                [&out](const QByteArray& piece) { out += piece; });
  return out;
}

}  // namespace features::image_tools
