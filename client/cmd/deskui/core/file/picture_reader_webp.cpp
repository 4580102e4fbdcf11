// WebP by libwebp: the canvas as the library reads it from the file's first bytes, the frames as
// the file's chunks count them, the first frame decoded by the library straight into its place on
// a canvas of that size (transparent around it). The library decodes from memory only: a file is
// read whole for a decode, never for its header.

#include "core/file/picture_reader.h"

#include <algorithm>
#include <cstring>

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

// The animation frames inside the RIFF size, by their chunk headers alone.
int webpFrameChunks(const PictureSource& source) {
  PictureWindow window(source);
  const uchar* riff = window.span(0, 12);
  if (riff == nullptr) return 0;
  const qint64 end = std::min<qint64>(source.size(), 8 + qint64(webpLe32(riff + 4)));
  int frames = 0;
  for (qint64 at = 12; at + 8 <= end;) {
    const uchar* chunk = window.span(at, 8);
    if (chunk == nullptr) break;
    if (std::memcmp(chunk, "ANMF", 4) == 0) ++frames;
    const qint64 size = webpLe32(chunk + 4);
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
  if (features.has_animation) header.frames = std::max(1, webpFrameChunks(source));
  header.alpha = features.has_alpha != 0;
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
  const bool covers = frame.width == out.canvas.width() && frame.height == out.canvas.height();
  const bool alpha = features.has_alpha != 0 || !covers;
  QImage image(out.canvas, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return out;
  if (!covers) image.fill(Qt::transparent);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return out;
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.scanLine(frame.y_offset) + qsizetype(frame.x_offset) * 4;
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.bytesPerLine()) * size_t(frame.height - 1) + size_t(frame.width) * 4;
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return out;
  out.image = std::move(image);
  return out;
}

}  // namespace core::file::picture_readers
