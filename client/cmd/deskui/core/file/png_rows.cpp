#include "core/file/png_rows.h"

#include "core/file/picture_cap.h"
#include "core/file/picture_memory.h"
#include "core/file/picture_rows.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <png.h>

namespace core::file {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are written as BGRA bytes");

struct PngSource {
  PictureSource source;
  qint64 at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* from = static_cast<PngSource*>(png_get_io_ptr(png));
  if (qint64(n) > from->source.size() - from->at || from->source.read(from->at, out, qint64(n)) != qint64(n)) {
    png_error(png, "end of data");
  }
  from->at += qint64(n);
}

void pngFatal(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

// libpng reports a fatal error by longjmp: each step sets its jump point in a frame of plain data.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The longest chunk but the image data: libpng refuses a file with a longer one before reading it
// (its own default, held here whatever the build's). The chunks kept (the palette, the
// transparency) are far smaller; the others are passed over, never held.
constexpr png_alloc_size_t kPngChunkBytes = 8'000'000;

// The header chunks read, up to the image data. Text, profiles and every other ancillary chunk but
// the transparency are passed over unread (nothing here shows them): none is inflated or kept,
// so a file of many compressed text chunks costs its reading alone.
bool pngInfo(PngReader& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.source, pngRead);
  // No side past what the cap admits; the caller decides what it takes within it.
  png_set_user_limits(r.png, png_uint_32(kMaxPicturePixels), png_uint_32(kMaxPicturePixels));
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // 1: no chunk kept in the cache of ancillary chunks.
  png_set_chunk_cache_max(r.png, 1);
  png_set_chunk_malloc_max(r.png, kPngChunkBytes);
  png_read_info(r.png, r.info);
  return true;
}

// libpng's two row buffers, at the widest pixel its transformations pass through (8 bytes).
qint64 pngLibraryRows(qint64 width) { return 2 * (8 * (width + 8) + 49); }

// What the caller holds beside libpng for a picture of this size, interlaced or not.
using PngHolds = std::function<qint64(QSize size, bool interlaced)>;

// Admitted by the size png_read_info read, before png_read_update_info makes libpng's row buffers.
// The passes of an interlaced picture are handed apart (as their own smaller pictures) where
// keepPasses says so for its size, else combined into whole rows. A picture that passes the memory
// bound with what the caller holds is refused before libpng makes its rows (*memory says so).
bool pngStart(PngReader& r, PngRowLayout layout, bool keepGrey, const PngRowsAdmit& admit, PngRowsHeader* header,
              int* passes, bool* stopped, const PngHolds& holds, PictureMemoryNeed* memory,
              const std::function<bool(QSize)>& keepPasses = {}) {
  if (!pngInfo(r)) return false;
  if (setjmp(png_jmpbuf(r.png))) return false;
  const png_uint_32 readWidth = png_get_image_width(r.png, r.info);
  const png_uint_32 readHeight = png_get_image_height(r.png, r.info);
  if (readWidth == 0 || readHeight == 0 || readWidth > 0x7FFFFFFF || readHeight > 0x7FFFFFFF) return false;
  const QSize read{int(readWidth), int(readHeight)};
  if (!admit(read)) {
    *stopped = true;
    return false;
  }
  const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
  const bool apart = interlaced && keepPasses && keepPasses(read);
  *memory = pictureMemoryNeed(holds(read, interlaced && !apart), pngLibraryRows(readWidth));
  if (memory->refused()) return false;
  const int colour = png_get_color_type(r.png, r.info);
  // A transparency chunk libpng dropped (a wrong length) is no transparency.
  const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
  const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  header->depth = png_get_bit_depth(r.png, r.info);
  png_set_expand(r.png);
  png_set_scale_16(r.png);
  const bool luma = layout == PngRowLayout::luma;
  if (luma) {
    png_set_strip_alpha(r.png);
    if (!grey) png_set_rgb_to_gray_fixed(r.png, PNG_ERROR_ACTION_NONE, 29900, 58700);
  }
  const bool oneChannel = luma || (keepGrey && grey && !alpha);
  const bool keptAlpha = alpha && !luma;
  if (!oneChannel) {
    if (grey) png_set_gray_to_rgb(r.png);
    if (layout == PngRowLayout::qrgb) {
      png_set_bgr(r.png);
      if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  // 0: the passes come apart, each as its own smaller picture.
  *passes = apart ? 0 : png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (width != readWidth || height != readHeight) return false;
  const int channels = oneChannel ? 1 : layout == PngRowLayout::qrgb || keptAlpha ? 4 : 3;
  // What the rows will hold, as libpng says after its transformations: the only layout trusted.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || png_get_bit_depth(r.png, r.info) != 8 ||
      png_get_channels(r.png, r.info) != channels || png_get_rowbytes(r.png, r.info) != size_t(width) * size_t(channels) ||
      ((png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0) != keptAlpha) {
    return false;
  }
  header->size = QSize(int(width), int(height));
  header->grey = oneChannel;
  header->alpha = keptAlpha;
  return true;
}

bool pngRow(PngReader& r, uchar* row) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_row(r.png, row, nullptr);
  return true;
}

bool pngOpen(PngReader& r, const PictureSource& source) {
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatal, pngQuiet);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  r.source = {source, 0};
  return true;
}

}  // namespace

std::optional<PngStored> readPngStored(const PictureSource& source) {
  PngReader r;
  if (!pngOpen(r, source)) return std::nullopt;
  (void)pngInfo(r);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return std::nullopt;
  return PngStored{.size = QSize(int(width), int(height)),
                   .colourType = png_get_color_type(r.png, r.info),
                   .depth = png_get_bit_depth(r.png, r.info),
                   .transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0,
                   .interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE};
}

struct PngRowReader::State {
  PngReader reader;
  PngRowsHeader header;
  int passes = 1;
  size_t rowBytes = 0;
  int next = 0;
  // An interlaced picture's rows, once its passes are read.
  std::vector<uchar> all;
};

PngRowReader::PngRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngRowReader::~PngRowReader() = default;

namespace {

int pngChannelsOf(PngRowLayout layout) { return layout == PngRowLayout::luma ? 1 : 4; }

}  // namespace

std::unique_ptr<PngRowReader> PngRowReader::open(const PictureSource& source, PngRowLayout layout, bool keepGrey,
                                                 const PngRowsAdmit& admit, PngRowsRead* why, PictureMemoryNeed* need) {
  auto state = std::make_unique<State>();
  bool stopped = false;
  PictureMemoryNeed memory;
  // An interlaced picture's rows are held here while its passes fill them, and its reader is
  // taken to hold as much again (the rows go somewhere whole: a picture, a page).
  const auto holds = [layout](QSize size, bool interlaced) {
    return interlaced ? 2 * qint64(size.width()) * size.height() * pngChannelsOf(layout) : 0;
  };
  if (!pngOpen(state->reader, source) ||
      !pngStart(state->reader, layout, keepGrey, admit, &state->header, &state->passes, &stopped, holds, &memory)) {
    if (why) *why = stopped ? PngRowsRead::stopped : memory.refused() ? PngRowsRead::overMemory : PngRowsRead::refused;
    if (need) *need = memory;
    return nullptr;
  }
  state->rowBytes = png_get_rowbytes(state->reader.png, state->reader.info);
  if (why) *why = PngRowsRead::read;
  return std::unique_ptr<PngRowReader>(new PngRowReader(std::move(state)));
}

const PngRowsHeader& PngRowReader::header() const { return state_->header; }

size_t PngRowReader::rowBytes() const { return state_->rowBytes; }

qint64 PngRowReader::heldBytes() const {
  return state_->passes > 1 ? qint64(state_->rowBytes) * state_->header.size.height() : 0;
}

bool PngRowReader::readRow(uchar* row) {
  State& s = *state_;
  const int height = s.header.size.height();
  if (s.next >= height) return false;
  if (s.passes == 1) {
    if (!pngRow(s.reader, row)) return false;
  } else {
    if (s.all.empty()) {
      s.all.resize(s.rowBytes * size_t(height));
      for (int pass = 0; pass < s.passes; ++pass) {
        for (int y = 0; y < height; ++y) {
          if (!pngRow(s.reader, s.all.data() + s.rowBytes * size_t(y))) return false;
        }
      }
    }
    std::memcpy(row, s.all.data() + s.rowBytes * size_t(s.next), s.rowBytes);
  }
  ++s.next;
  return true;
}

namespace {

// An interlaced picture's passes read apart, each pixel into its place of the reduced output.
bool pngReducedPasses(PngReader& r, QImage& image, QSize size, int channels) {
  picture_readers::ReducingCanvas canvas(image, size, channels);
  std::vector<uchar> row(png_get_rowbytes(r.png, r.info));
  for (int pass = 0; pass < 7; ++pass) {
    const qint64 columns = PNG_PASS_COLS(qint64(size.width()), pass);
    const qint64 rows = PNG_PASS_ROWS(qint64(size.height()), pass);
    if (columns == 0 || rows == 0) continue;
    for (qint64 k = 0; k < rows; ++k) {
      if (!pngRow(r, row.data())) return false;
      const qint64 y = PNG_PASS_START_ROW(pass) + (k << PNG_PASS_ROW_SHIFT(pass));
      canvas.add(int(y), PNG_PASS_START_COL(pass), 1 << PNG_PASS_COL_SHIFT(pass), row.data(), columns);
    }
  }
  const uchar none[4] = {0, 0, 0, 0};
  canvas.finish(none);
  return true;
}

// An interlaced picture's passes combined straight into the output's rows: no copy beside it.
bool pngCombinedPasses(PngReader& r, QImage& image, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < image.height(); ++y) {
      if (!pngRow(r, image.scanLine(y))) return false;
    }
  }
  return true;
}

}  // namespace

PngDecode decodePng(const PictureSource& source, bool keepGrey, const std::function<bool(QSize)>& admit, QSize fitInside,
                    Qt::AspectRatioMode fit, bool luma) {
  PngDecode decode;
  QImage& image = decode.image;
  const PngRowLayout layout = luma ? PngRowLayout::luma : PngRowLayout::qrgb;
  const auto admitted = [&](QSize read) {
    decode.size = read;
    decode.stopped = !admit(read);
    return !decode.stopped;
  };
  const auto reduced = [&](QSize size) { return picture_readers::reducedSize(size, fitInside, fit) != size; };
  // The output, and for the passes of a reduced interlaced picture the sums of its boxes.
  const auto holds = [&](QSize size, bool) {
    const QSize out = picture_readers::reducedSize(size, fitInside, fit);
    const qint64 pixels = qint64(out.width()) * out.height();
    return pixels * 4 + (out != size ? pixels * 36 : 0);
  };
  PngReader r;
  PngRowsHeader header;
  int passes = 1;
  bool stopped = false;
  if (!pngOpen(r, source) ||
      !pngStart(r, layout, keepGrey, admitted, &header, &passes, &stopped, holds, &decode.memory, reduced)) {
    return decode;
  }
  const QSize size = header.size;
  const int channels = header.grey ? 1 : 4;
  const QImage::Format format =
      header.grey ? QImage::Format_Grayscale8 : header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QSize out = picture_readers::reducedSize(size, fitInside, fit);
  image = QImage(out, format);
  if (image.isNull()) return decode;
  bool read = true;
  if (passes == 0) {
    read = pngReducedPasses(r, image, size, channels);
  } else if (passes > 1 && out == size) {
    read = pngCombinedPasses(r, image, passes);
  } else if (passes > 1) {
    // Reduced, but libpng combined the passes (none here asks for it): not read.
    read = false;
  } else {
    std::optional<picture_readers::ReducingRows> reducing;
    if (out != size) reducing.emplace(image, size, channels);
    std::vector<uchar> row(png_get_rowbytes(r.png, r.info));
    for (int y = 0; read && y < size.height(); ++y) {
      uchar* into = reducing ? row.data() : image.scanLine(y);
      read = pngRow(r, into);
      if (read && reducing) reducing->add(y, into);
    }
    if (read && reducing) reducing->finish();
  }
  if (!read) image = QImage();
  return decode;
}

}  // namespace core::file
