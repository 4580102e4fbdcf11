/*
 * Renders a QR code in layers: a canvas filled with the background, the symbol inside a margin,
 * and optionally a logo on a white square. The geometry is computed first and from the requested
 * size alone, so the picture has exactly that side however many modules the content needs.
 * Rendering and encoding are plain synchronous functions; the coroutine versions run them on a
 * worker, and the file version writes only once the bytes are complete.
 */
#include "features/tools/image/services/code/image_qrcode_render_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_codes.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace features::image_tools {

namespace {

constexpr int kQrQuietZone = 20;
constexpr int kQrJpegQuality = 95;
constexpr int kQrPngLevel = 6;

// Matches are exact and case-sensitive, so "h" gives M just as an unknown level does.
char qrEncoderLevel(const QString& level) {
  if (level == u"L") return 'L';
  if (level == u"Q") return 'Q';
  if (level == u"H") return 'H';
  return 'M';
}

QRgb qrStraightColour(const std::array<int, 4>& c) { return qRgba(c[0], c[1], c[2], c[3]); }

// The symbol at `inner` × `inner` pixels: pixel x shows module floor(x × modules ÷ inner), so
// modules take whole pixels and the side is exact whatever the module count.
QImage qrSymbolImage(const QString& content, const QString& level, int inner, QRgb dark, QRgb light) {
  image_codes_module::QrSymbol code;
  const auto outcome = imageCodesModule().encodeQr(content.toUtf8(), qrEncoderLevel(level), code);
  if (outcome == image_codes_module::QrEncodeOutcome::tooLong) {
    throw ImageToolError(ImageToolErrorKind::invalidArgument,
                         QStringLiteral("二维码内容过长，纠错级别 %1 下无法编码").arg(level));
  }
  // A width below 1 counts as a failure even when the encoder reports success, since the mapping
  // below needs at least one module.
  if (outcome != image_codes_module::QrEncodeOutcome::encoded || code.width < 1) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("二维码渲染失败"));
  }
  const int modules = code.width;
  QImage symbol = newWorkingImage(inner, inner, true);
  std::vector<int> moduleOf(static_cast<std::size_t>(inner));
  // Maps a pixel to its module, for rows and columns alike. With 21 modules on 260 pixels, pixel
  // 12 gives 252 / 260 = 0 and pixel 13 gives 273 / 260 = 1, so the first module is 13 pixels
  // wide. The product is taken in long long so that a large side cannot overflow it.
  for (int p = 0; p < inner; ++p) moduleOf[static_cast<std::size_t>(p)] = static_cast<int>(static_cast<long long>(p) * modules / inner);
  for (int y = 0; y < inner; ++y) {
    auto* row = reinterpret_cast<QRgb*>(symbol.scanLine(y));
    // One byte per module, row after row; only the lowest bit says whether the module is dark.
    const auto* data = reinterpret_cast<const unsigned char*>(code.modules.constData()) +
                       static_cast<std::size_t>(moduleOf[static_cast<std::size_t>(y)]) * modules;
    for (int x = 0; x < inner; ++x) row[x] = (data[moduleOf[static_cast<std::size_t>(x)]] & 1U) != 0 ? dark : light;
  }
  return symbol;
}

// Both corners are inclusive. The rectangle is clipped to the canvas first, because the border
// around a logo can reach past the edge of a very small picture.
void fillQrSquare(QImage& canvas, int x1, int y1, int x2, int y2, QRgb colour) {
  const int left = std::max(0, x1);
  const int top = std::max(0, y1);
  const int right = std::min(canvas.width() - 1, x2);
  const int bottom = std::min(canvas.height() - 1, y2);
  for (int y = top; y <= bottom; ++y) {
    auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    std::fill(row + left, row + right + 1, colour);
  }
}

}  // namespace

QrCodeGeometry QrCodeGeometry::forSize(int size) {
  // The quiet zone is 20 pixels but at most a third of the side, so small pictures keep room for
  // modules. Size 300 gives margin 20 and inner 260; size 30 gives 10 and 10; size 1 gives 0 and
  // 1.
  const int margin = std::clamp(kQrQuietZone, 0, size / 3);
  return {.margin = margin, .inner = std::clamp(size - 2 * margin, 1, std::max(1, size))};
}

QrLogoGeometry QrLogoGeometry::forCanvas(int width, int height, double ratio) {
  // The logo takes at most half the width and at least one pixel, and its border stays between 2
  // and 12 pixels. A 400 pixel square with ratio 0.2 gives side 80, pad 6 and offsets of 160;
  // ratio 0.9 would be cut to side 200.
  const int side = static_cast<int>(std::clamp<long long>(roundHalfAway(width * ratio), 1, std::max(1, width / 2)));
  const int pad = static_cast<int>(std::clamp<long long>(roundHalfAway(width * 0.015), 2, 12));
  return {.side = side, .pad = pad, .x0 = (width - side) / 2, .y0 = (height - side) / 2};
}

ImageQrcodeRenderService& ImageQrcodeRenderService::instance() {
  static ImageQrcodeRenderService service;
  return service;
}

QString ImageQrcodeRenderService::effectiveLevel(const QString& requested, bool withLogo) {
  // The logo hides modules in the centre, so the level with the most error correction is used
  // whatever was asked for.
  if (withLogo) return QStringLiteral("H");
  if (requested == u"L" || requested == u"Q" || requested == u"H") return requested;
  return QStringLiteral("M");
}

std::array<int, 4> ImageQrcodeRenderService::toImageColor(const QColor& color) {
  // Colours given in another model, such as HSV, are converted first so that the channels read
  // below are red, green and blue.
  const QColor rgb = color.toRgb();
  return {channelOfRounded(rgb.redF() * 255.0), channelOfRounded(rgb.greenF() * 255.0),
          channelOfRounded(rgb.blueF() * 255.0), channelOfRounded(rgb.alphaF() * 255.0)};
}

void ImageQrcodeRenderService::compositeLogo(QImage& canvas, const QString& logoPath, double ratio) {
  // Checked before decoding, so a missing file and an unreadable one give different messages.
  // Other decoding errors pass through unchanged.
  if (!QFileInfo(logoPath).isFile()) {
    throw ImageToolError(ImageToolErrorKind::invalidArgument, QStringLiteral("image_tools.qrcode.logo_missing"),
                         QString::fromUtf8("Logo 文件不存在"), {}, logoPath);
  }
  QImage logo;
  try {
    logo = decodeImageFile(logoPath);
  } catch (const ImageUnreadableError&) {
    throw ImageToolError(ImageToolErrorKind::format, QStringLiteral("image_tools.qrcode.logo_unreadable"),
                         QString::fromUtf8("无法解析 Logo 图片"), {}, logoPath);
  }
  const QrLogoGeometry g = QrLogoGeometry::forCanvas(canvas.width(), canvas.height(), ratio);
  const QImage squeezed = resizeLinear(ensureWorkingImage(logo), g.side, g.side);
  // The white square goes down before the logo, so clear parts of the logo show white and not
  // modules. In the 400 pixel example it spans 154 to 246. Nothing is drawn until decoding and
  // resizing have succeeded, so a failing logo leaves the canvas untouched.
  fillQrSquare(canvas, g.x0 - g.pad, g.y0 - g.pad, g.x0 + g.side + g.pad, g.y0 + g.side + g.pad, qRgba(255, 255, 255, 255));
  drawImageOver(canvas, squeezed, g.x0, g.y0);
}

QImage ImageQrcodeRenderService::renderImageNow(const QrCodeRenderRequest& request) const {
  if (request.content.isEmpty()) {
    throw ImageToolArgumentError(QStringLiteral("content"), QString(), QStringLiteral("不能为空"));
  }
  if (request.size < 1) {
    throw ImageToolArgumentError(QStringLiteral("size"), QString::number(request.size), QStringLiteral("必须大于 0"));
  }
  const QrCodeGeometry geometry = QrCodeGeometry::forSize(request.size);
  const QString level = effectiveLevel(request.errorCorrectionLevel, request.logoPath.has_value());
  const QRgb background = qrStraightColour(toImageColor(request.backgroundColor));
  const QRgb foreground = qrStraightColour(toImageColor(request.foregroundColor));
  const QImage symbol = qrSymbolImage(request.content, level, geometry.inner, foreground, background);
  QImage canvas = newWorkingImage(request.size, request.size, true);
  // This fill is what forms the quiet zone; the symbol covers only the inner square.
  canvas.fill(background);
  drawImageOver(canvas, symbol, geometry.margin, geometry.margin);
  if (request.logoPath) compositeLogo(canvas, *request.logoPath, request.logoSizeRatio);
  return canvas;
}

QByteArray ImageQrcodeRenderService::renderBytesNow(const QrCodeRenderRequest& request) const {
  const QImage canvas = renderImageNow(request);
  if (request.format == u"jpg" || request.format == u"jpeg") return encodeJpeg(canvas, kQrJpegQuality);
  return encodePng(canvas, kQrPngLevel);
}

QCoro::Task<QByteArray> ImageQrcodeRenderService::renderBytes(QrCodeRenderRequest request) const {
  // The worker's lambda owns the request and reaches the service through instance(), so it depends
  // on neither the caller's data nor `this`.
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return instance().renderBytesNow(request); });
}

QCoro::Task<QString> ImageQrcodeRenderService::renderFile(QrCodeRenderRequest request, QString outputPath) const {
  // Rendering finishes before the output is touched, so a failed render leaves no file behind.
  const QByteArray bytes = co_await renderBytes(std::move(request));
  co_return co_await core::async::runOnWorker(
      [outputPath = std::move(outputPath), bytes] { return core::file::SafeOutputFile::writeBytes(outputPath, bytes); });
}

}  // namespace features::image_tools
