// GIF by giflib: the screen and every frame's place as giflib reads them, the first frame drawn
// onto a canvas of the screen grown to every frame (transparent where the frame does not paint).

#include "core/file/picture_reader.h"

#include "core/file/picture_rows.h"

#include <cstring>
#include <optional>
#include <vector>

#include <gif_lib.h>

namespace core::file::picture_readers {

namespace {

struct GifSource {
  const PictureSource* source = nullptr;
  qint64 at = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* from = static_cast<GifSource*>(gif->UserData);
  const qint64 count = n > 0 ? from->source->read(from->at, out, n) : 0;
  from->at += count;
  return int(count);
}

class GifReader final {
 public:
  explicit GifReader(const PictureSource& source) : source_{&source, 0} {
    int error = 0;
    gif_ = DGifOpen(&source_, gifRead, &error);
  }
  ~GifReader() {
    if (gif_) DGifCloseFile(gif_, nullptr);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  [[nodiscard]] GifFileType* get() const { return gif_; }

  // The next frame's descriptor, skipping extensions (the graphic control one is kept for the
  // frame it precedes); false at the end of the frames or on damage.
  bool nextFrame(GifImageDesc* frame, int* transparent) {
    *transparent = -1;
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &type) != GIF_OK) return false;
      if (type == TERMINATE_RECORD_TYPE) return false;
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
          *transparent = (block[1] & 1) != 0 ? block[4] : -1;
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif_, &block) != GIF_OK) return false;
        }
        continue;
      }
      if (type != IMAGE_DESC_RECORD_TYPE) return false;
      if (DGifGetImageDesc(gif_) != GIF_OK) return false;
      *frame = gif_->Image;
      // giflib keeps a record of every frame it saw; this reader needs none of them, so a file of
      // many frames costs no more than one.
      GifFreeSavedImages(gif_);
      gif_->ImageCount = 0;
      return true;
    }
  }

  bool skipFrameData() {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif_, &codeSize, &block) != GIF_OK) return false;
    while (block != nullptr) {
      if (DGifGetCodeNext(gif_, &block) != GIF_OK) return false;
    }
    return true;
  }

 private:
  GifSource source_;
  GifFileType* gif_ = nullptr;
};

// The screen grown to each frame's right and bottom edge, and the count of frames; the first frame
// decodes with alpha when it has a transparent colour or leaves part of the canvas unpainted.
std::optional<PictureHeader> gifWalk(const PictureSource& source) {
  GifReader reader(source);
  GifFileType* gif = reader.get();
  if (gif == nullptr) return std::nullopt;
  qint64 width = gif->SWidth;
  qint64 height = gif->SHeight;
  int frames = 0;
  GifImageDesc frame{};
  GifImageDesc first{};
  int transparent = -1;
  bool firstTransparent = false;
  while (reader.nextFrame(&frame, &transparent)) {
    width = std::max<qint64>(width, qint64(frame.Left) + frame.Width);
    height = std::max<qint64>(height, qint64(frame.Top) + frame.Height);
    if (frames == 0) {
      first = frame;
      firstTransparent = transparent >= 0;
    }
    ++frames;
    if (!reader.skipFrameData()) break;
  }
  if (frames == 0 || !checkedArea(width, height, qint64(1) << 62)) return std::nullopt;
  PictureHeader header;
  header.canvas = QSize(int(width), int(height));
  header.frames = frames;
  header.alpha = firstTransparent || first.Left != 0 || first.Top != 0 || first.Width != width || first.Height != height;
  header.channels = header.alpha ? 4 : 3;
  return header;
}

}  // namespace

std::optional<PictureHeader> gifHeader(const PictureSource& source) { return gifWalk(source); }

Decode gifDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  const std::optional<PictureHeader> header = gifWalk(source);
  if (!header) return out;
  out.canvas = header->canvas;
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
  GifReader reader(source);
  GifFileType* gif = reader.get();
  GifImageDesc frame{};
  int transparent = -1;
  if (gif == nullptr || !reader.nextFrame(&frame, &transparent)) return out;
  // The same file read again: its first frame lies inside the canvas read above, or it is refused.
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
      qint64(frame.Left) + frame.Width > out.canvas.width() || qint64(frame.Top) + frame.Height > out.canvas.height()) {
    return out;
  }
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) return out;
  const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width == out.canvas.width() && frame.Height == out.canvas.height();
  const bool alpha = !covers || transparent >= 0;
  // A smaller picture asked for is reduced as the frame's rows come: the canvas is never made.
  const QSize size = reducedSize(out.canvas, request.fitInside, request.fit);
  QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return out;
  std::optional<ReducingCanvas> reducing;
  if (size != out.canvas) {
    reducing.emplace(image, out.canvas, 4);
  } else {
    image.fill(alpha ? Qt::transparent : Qt::black);
  }
  QRgb palette[256];
  for (int i = 0; i < 256; ++i) {
    const bool known = i < colours->ColorCount && i != transparent;
    // A colour outside the table is transparent, or black in an opaque picture.
    palette[i] = known ? qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue)
                       : alpha ? 0u : 0xFF000000u;
  }
  std::vector<GifPixelType> line(size_t(frame.Width));
  std::vector<QRgb> decoded(reducing ? size_t(frame.Width) : 0);
  static constexpr int kPassStart[] = {0, 4, 2, 1};
  static constexpr int kPassStep[] = {8, 8, 4, 2};
  int pass = 0;
  int y = 0;
  for (int row = 0; row < frame.Height; ++row) {
    // Data that ends early (a file cut under the read, or damaged past its blocks) is no picture:
    // the rows it did not reach would be made up.
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return out;
    if (frame.Interlace) {
      while (y >= frame.Height && pass < 3) y = kPassStart[++pass];
      if (y >= frame.Height) return out;
    } else {
      y = row;
    }
    QRgb* target = reducing ? decoded.data() : reinterpret_cast<QRgb*>(image.scanLine(frame.Top + y)) + frame.Left;
    for (int x = 0; x < frame.Width; ++x) target[x] = palette[line[size_t(x)]];
    if (reducing) reducing->add(frame.Top + y, frame.Left, 1, reinterpret_cast<const uchar*>(target), frame.Width);
    if (frame.Interlace) y += kPassStep[pass];
  }
  if (reducing) {
    const QRgb background = alpha ? 0u : 0xFF000000u;
    reducing->finish(reinterpret_cast<const uchar*>(&background));
  }
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
