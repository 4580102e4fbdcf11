// WebP by libwebp: the canvas as the library reads it from the file's first bytes, the frames as
// the file's chunks count them, the first frame decoded by the library straight into its place on
// a canvas of that size (transparent around it). The library decodes from memory only: a file is
// read whole for a decode, never for its header. A lossless picture near the cap, which libwebp
// decodes through a whole-picture buffer of its own, is refused for its memory.

#include "core/file/picture_reader.h"

#include "core/file/picture_memory.h"
#include "core/file/picture_rows.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace core::file::picture_readers {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are written as BGRA bytes");

struct Demuxer final {
  WebPDemuxer* demux = nullptr;
  ~Demuxer() { WebPDemuxDelete(demux); }
};

// The bytes the library reads the canvas from: the file's header and its first chunks.
constexpr qint64 kWebpHeadBytes = 64 * 1024;

quint32 webpLe32(const uchar* at) {
  return quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16) | (quint32(at[3]) << 24);
}

quint32 webpLe24(const uchar* at) { return quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16); }

struct WebpFrames {
  int count = 0;
  QRect first;  // as the first frame's own header places it
};

// The animation frames inside the RIFF size, by their chunk headers alone.
WebpFrames webpFrameChunks(const PictureSource& source) {
  WebpFrames frames;
  PictureWindow window(source);
  const uchar* riff = window.span(0, 12);
  if (riff == nullptr) return frames;
  const qint64 end = std::min<qint64>(source.size(), 8 + qint64(webpLe32(riff + 4)));
  for (qint64 at = 12; at + 8 <= end;) {
    const uchar* chunk = window.span(at, 8);
    if (chunk == nullptr) break;
    const qint64 size = webpLe32(chunk + 4);
    if (std::memcmp(chunk, "ANMF", 4) == 0) {
      const uchar* place = frames.count == 0 && size >= 12 ? window.span(at + 8, 12) : nullptr;
      if (place != nullptr) {
        frames.first = QRect(int(webpLe24(place) * 2), int(webpLe24(place + 3) * 2), int(webpLe24(place + 6) + 1),
                             int(webpLe24(place + 9) + 1));
      }
      ++frames.count;
    }
    at += 8 + size + (size & 1);
  }
  return frames;
}

// The canvas from the file's header alone (a file whose frames are missing still names it), and
// the frames as its chunks count them.
std::optional<PictureHeader> webpCanvas(const PictureSource& source) {
  const QByteArray head = source.read(0, kWebpHeadBytes);
  WebPBitstreamFeatures features{};
  const VP8StatusCode status =
      WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &features);
  if ((status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA) ||
      !checkedArea(features.width, features.height, qint64(1) << 62)) {
    return std::nullopt;
  }
  PictureHeader header;
  header.canvas = QSize(features.width, features.height);
  header.alpha = features.has_alpha != 0;
  if (features.has_animation) {
    const WebpFrames frames = webpFrameChunks(source);
    header.frames = std::max(1, frames.count);
    // A first frame that leaves part of the canvas unpainted leaves it transparent.
    header.alpha = header.alpha || frames.first != QRect(QPoint(0, 0), header.canvas);
  }
  header.channels = header.alpha ? 4 : 3;
  return header;
}

}  // namespace

std::optional<PictureHeader> webpHeader(const PictureSource& source) { return webpCanvas(source); }

Decode webpDecode(const PictureSource& source, const PictureReadRequest& request) {
  Decode out;
  const std::optional<PictureHeader> header = webpCanvas(source);
  if (!header) return out;
  out.canvas = header->canvas;
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
  // libwebp decodes from memory: the file is held whole beside the output.
  const QSize decodedSize = reducedSize(out.canvas, request.fitInside, request.fit);
  const qint64 outputBytes = qint64(decodedSize.width()) * decodedSize.height() * (request.luma ? 1 : 4);
  out.memory = pictureMemoryNeed(outputBytes, source.size());
  if (out.memory.refused()) return out;
  const QByteArray bytes = source.whole();
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
  const Demuxer d{WebPDemux(&data)};
  if (d.demux == nullptr || qint64(WebPDemuxGetI(d.demux, WEBP_FF_CANVAS_WIDTH)) != out.canvas.width() ||
      qint64(WebPDemuxGetI(d.demux, WEBP_FF_CANVAS_HEIGHT)) != out.canvas.height()) {
    return out;
  }
  WebPIterator frame{};
  if (!WebPDemuxGetFrame(d.demux, 1, &frame)) return out;
  const struct Release {
    WebPIterator* frame;
    ~Release() { WebPDemuxReleaseIterator(frame); }
  } release{&frame};
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) != VP8_STATUS_OK ||
      features.width != frame.width || features.height != frame.height || frame.x_offset < 0 || frame.y_offset < 0 ||
      frame.width <= 0 || frame.height <= 0 || qint64(frame.x_offset) + frame.width > out.canvas.width() ||
      qint64(frame.y_offset) + frame.height > out.canvas.height()) {
    return out;
  }
  // A lossless frame is decoded by libwebp into a whole-frame buffer of its own (4 bytes a pixel,
  // whatever the output's scale), a lossy one with alpha into a whole alpha plane: refused when
  // that, the file and the output pass the bound.
  const qint64 framePixels = qint64(frame.width) * frame.height;
  const qint64 working = features.format == 2 ? framePixels * 4 : features.has_alpha ? framePixels : 0;
  out.memory = pictureMemoryNeed(outputBytes, bytes.size() + working);
  if (out.memory.refused()) return out;
  const bool covers = frame.width == out.canvas.width() && frame.height == out.canvas.height();
  const bool alpha = features.has_alpha != 0 || !covers;
  // The library scales a frame that covers the canvas while it decodes it; the rest is scaled after.
  const QSize want = reducedSize(out.canvas, request.fitInside, request.fit);
  const bool scaled = covers && want != out.canvas;
  const QSize target = scaled ? want : out.canvas;
  const QSize drawn = scaled ? want : QSize(frame.width, frame.height);
  QImage image(target, request.luma ? QImage::Format_Grayscale8 : alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return out;
  if (!covers) image.fill(0);  // transparent; its luma black
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return out;
  config.options.use_scaling = scaled ? 1 : 0;
  config.options.scaled_width = target.width();
  config.options.scaled_height = target.height();
  config.output.is_external_memory = 1;
  const qsizetype stride = image.bytesPerLine();
  // The luma is the library's own Y plane, one byte a pixel; its chroma goes to small planes.
  std::vector<uint8_t> chroma;
  if (request.luma) {
    const size_t half = size_t((drawn.width() + 1) / 2) * size_t((drawn.height() + 1) / 2);
    chroma.resize(half * 2);
    config.output.colorspace = MODE_YUV;
    WebPYUVABuffer& planes = config.output.u.YUVA;
    planes.y = image.scanLine(frame.y_offset) + frame.x_offset;
    planes.y_stride = int(stride);
    planes.y_size = size_t(stride) * size_t(drawn.height() - 1) + size_t(drawn.width());
    planes.u = chroma.data();
    planes.v = chroma.data() + half;
    planes.u_stride = planes.v_stride = (drawn.width() + 1) / 2;
    planes.u_size = planes.v_size = half;
  } else {
    config.output.colorspace = MODE_BGRA;
    config.output.u.RGBA.rgba = image.scanLine(frame.y_offset) + qsizetype(frame.x_offset) * 4;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size_t(stride) * size_t(drawn.height() - 1) + size_t(drawn.width()) * 4;
  }
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return out;
  if (request.luma) {
    // Y runs 16 to 235: spread to the full range of the other readers' luma.
    for (int y = 0; y < drawn.height(); ++y) {
      uchar* row = image.scanLine(frame.y_offset + y) + frame.x_offset;
      for (int x = 0; x < drawn.width(); ++x) row[x] = uchar(std::clamp((int(row[x]) - 16) * 255 + 109, 0, 219 * 255) / 219);
    }
  }
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
