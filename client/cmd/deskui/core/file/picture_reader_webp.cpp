// WebP by libwebp: the canvas and frames as its demuxer reads them, the first frame decoded by the
// library straight into its place on a canvas of that size (transparent around it).

#include "core/file/picture_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace core::file::picture_readers {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are written as BGRA bytes");

struct Demuxer final {
  WebPDemuxer* demux = nullptr;
  ~Demuxer() { WebPDemuxDelete(demux); }
};

// The canvas from the file's header alone (a file whose frames are missing still names it), and
// the frames as the demuxer counts them.
std::optional<PictureHeader> webpCanvas(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  WebPBitstreamFeatures features{};
  const VP8StatusCode status = WebPGetFeatures(data, size_t(bytes.size()), &features);
  if ((status != VP8_STATUS_OK && status != VP8_STATUS_NOT_ENOUGH_DATA) ||
      !checkedArea(features.width, features.height, qint64(1) << 62)) {
    return std::nullopt;
  }
  PictureHeader header;
  header.canvas = QSize(features.width, features.height);
  if (features.has_animation) {
    const WebPData whole{data, size_t(bytes.size())};
    const Demuxer d{WebPDemux(&whole)};
    if (d.demux != nullptr) header.frames = std::max<int>(1, int(WebPDemuxGetI(d.demux, WEBP_FF_FRAME_COUNT)));
  }
  return header;
}

}  // namespace

std::optional<PictureHeader> webpHeader(const QByteArray& bytes) { return webpCanvas(bytes); }

Decode webpDecode(const QByteArray& bytes, const PictureReadRequest& request) {
  Decode out;
  const std::optional<PictureHeader> header = webpCanvas(bytes);
  if (!header) return out;
  out.canvas = header->canvas;
  if (!request.admit(out.canvas)) return out;
  out.admitted = true;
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
