#include "features/tools/image/presentation/pages/image_overlay/overlay_actions.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace features::image_tools {
namespace {

// Canvas rows composed at a time; a few bands are in flight between composing and encoding.
constexpr int kOverlayBandRows = 32;

double overlayFactor(double opacity) { return std::clamp(opacity, 0.0, 1.0); }

// An alpha times the opacity factor, rounded halves away from zero.
int overlayAlpha(int alpha, double factor) { return static_cast<int>(roundHalfAway(alpha * factor)); }

// One layer's file as its header says, checked before any reader starts on its rows.
struct OverlayInput {
  qsizetype index = 0;
  core::file::PictureSource source;
  QByteArray format;
  QSize size;
};

OverlayInput overlayInputOf(qsizetype index, const QString& path) {
  core::file::PictureSource source = openImageFile(path);
  const ImageHeader header = readImageHeader(source, path);
  if (header.tooLarge()) {
    throw ImageTooLargeError(path, header.canvas, kMaxImagePixels);
  }
  return {index, std::move(source), header.format, header.size};
}

// A layer counts when it decoded whole: one that does not stops the run naming it, never an output
// without it called a success.
[[noreturn]] void layerUnreadable(qsizetype index, const QString& path) {
  throw ImagePartUnreadableError(path, QStringLiteral("image_tools.overlay.layer_unreadable"),
                                 QString::fromUtf8("图层 {index} 无法读取：{cause}"), static_cast<int>(index),
                                 std::current_exception());
}

// A layer over the canvas, as drawImageOver draws it: squeezed to the canvas by nearest rows and
// columns where it is larger, at its offset, its alpha times its opacity below 1.
class OverlayLayerRows final {
 public:
  OverlayLayerRows(qsizetype index, QString path, std::unique_ptr<ImageRowStream> rows, QSize canvas,
                   const QString& position, double opacity)
      : index_(index), path_(std::move(path)), rows_(std::move(rows)), source_(rows_->sourceSize()), canvasWidth_(canvas.width()),
        factor_(overlayFactor(opacity)), fade_(opacity < 1) {
    const QPointF offset = OverlayActions::calculateOffset(canvas, source_, position);
    at_ = QPoint(static_cast<int>(std::trunc(offset.x())), static_cast<int>(std::trunc(offset.y())));
    drawn_ = source_.boundedTo(canvas);
    columns_.resize(static_cast<size_t>(drawn_.width()));
    for (int x = 0; x < drawn_.width(); ++x) {
      columns_[static_cast<size_t>(x)] = static_cast<int>(static_cast<qint64>(x) * source_.width() / drawn_.width());
    }
    row_.resize(static_cast<size_t>(source_.width()));
  }

  void draw(int y, QRgb* out, bool opaqueCanvas) {
    const int drawnRow = y - at_.y();
    if (drawnRow < 0 || drawnRow >= drawn_.height()) {
      return;
    }
    const int sourceRow = static_cast<int>(static_cast<qint64>(drawnRow) * source_.height() / drawn_.height());
    try {
      for (; nextSource_ <= sourceRow; ++nextSource_) {
        rows_->readRows(reinterpret_cast<uchar*>(row_.data()), 0, 1);
      }
    } catch (const ImageToolError&) {
      layerUnreadable(index_, path_);
    }
    const int left = std::max(0, at_.x());
    const int right = std::min(canvasWidth_, at_.x() + drawn_.width());
    for (int col = left; col < right; ++col) {
      const QRgb s = row_[static_cast<size_t>(columns_[static_cast<size_t>(col - at_.x())])];
      const int alpha = fade_ ? overlayAlpha(qAlpha(s), factor_) : qAlpha(s);
      QRgb blended = blendOver(out[col], qRed(s), qGreen(s), qBlue(s), alpha);
      if (opaqueCanvas) {
        blended |= 0xff000000u;
      }
      out[col] = blended;
    }
  }

 private:
  qsizetype index_;
  QString path_;
  std::unique_ptr<ImageRowStream> rows_;
  QSize source_;
  QSize drawn_;
  QPoint at_;
  int canvasWidth_;
  double factor_;
  bool fade_;
  std::vector<int> columns_;
  std::vector<QRgb> row_;
  int nextSource_ = 0;
};

// Learns the canvas before the first band and gives the consumer of the bands.
using OverlayStart = std::function<BandFn(QSize canvas, bool alpha)>;

// Bands the compose and encode stages hold between them (image_bands.h pipes a few in flight).
constexpr qint64 kOverlayBandsHeld = 4;

// The composition of the visible layers, a band of canvas rows at a time; the base's and each
// layer's rows are read as the bands reach them. Every layer read is admitted with the others
// against the memory bound before the first reader starts on its rows.
void composeOverlay(const OverlayRequest& request, const OverlayStart& start) {
  if (request.layers.isEmpty()) {
    // visible-text-ok: an argument failure the page never causes (it offers no run without layers)
    throw ImageToolArgumentError(QStringLiteral("layers"), QString(), QStringLiteral("至少需要一个图片图层"));
  }
  const OverlayImage& base = request.layers.first();
  std::vector<OverlayInput> inputs;
  try {
    inputs.push_back(overlayInputOf(0, base.path));
  } catch (const ImageUnreadableError&) {
    throw ImageToolError(ImageToolErrorKind::format, request.decodeFailedMessage);
  }
  for (qsizetype i = 1; i < request.layers.size(); ++i) {
    const OverlayImage& layer = request.layers.at(i);
    if (!layer.isVisible || layer.opacity <= 0) {
      continue;  // not read at all
    }
    try {
      inputs.push_back(overlayInputOf(i, layer.path));
    } catch (const ImageTooLargeError&) {
      throw;
    } catch (const ImageToolError&) {
      layerUnreadable(i, layer.path);
    } catch (const core::file::LocalFileError&) {
      layerUnreadable(i, layer.path);
    }
  }
  const QSize canvas = inputs.front().size;
  {
    std::vector<ConcurrentPicture> together;
    for (const OverlayInput& input : inputs) {
      together.push_back({input.source, request.layers.at(input.index).path, input.format, input.size});
    }
    admitConcurrentPictures(together, qint64(canvas.width()) * 4 * kOverlayBandRows * kOverlayBandsHeld);
  }
  std::unique_ptr<ImageRowStream> baseRows;
  try {
    baseRows = ImageRowStream::openChecked(inputs.front().source, inputs.front().format, canvas, base.path);
  } catch (const ImageTooLargeError&) {
    throw;
  } catch (const ImageUnreadableError&) {
    throw ImageToolError(ImageToolErrorKind::format, request.decodeFailedMessage);
  }
  const bool alpha = !base.isVisible || base.opacity < 1 || baseRows->hasAlpha();
  std::vector<OverlayLayerRows> layers;
  for (size_t k = 1; k < inputs.size(); ++k) {
    const OverlayInput& input = inputs[k];
    const OverlayImage& layer = request.layers.at(input.index);
    std::unique_ptr<ImageRowStream> rows;
    try {
      rows = ImageRowStream::openChecked(input.source, input.format, input.size, layer.path);
    } catch (const ImageTooLargeError&) {
      throw;
    } catch (const ImageToolError&) {
      layerUnreadable(input.index, layer.path);
    }
    layers.emplace_back(input.index, layer.path, std::move(rows), canvas, request.position, layer.opacity);
  }
  const double baseFactor = overlayFactor(base.opacity);
  const BandFn consume = start(canvas, alpha);
  const auto compose = [&](int top, int rows, uchar* band, qsizetype stride) {
    for (int i = 0; i < rows; ++i) {
      auto* out = reinterpret_cast<QRgb*>(band + stride * i);
      try {
        // A hidden base is read all the same: one that does not decode fails the run as before.
        baseRows->readRows(reinterpret_cast<uchar*>(out), 0, 1);
      } catch (const ImageReadInterruptedError&) {
        throw;  // its reader ended: nothing is known against the file
      } catch (const ImageToolError&) {
        throw ImageToolError(ImageToolErrorKind::format, request.decodeFailedMessage);
      }
      if (!base.isVisible) {
        std::fill(out, out + canvas.width(), qRgba(0, 0, 0, 0));
      } else if (base.opacity < 1) {
        for (int x = 0; x < canvas.width(); ++x) {
          out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), overlayAlpha(qAlpha(out[x]), baseFactor));
        }
      }
      for (OverlayLayerRows& layer : layers) {
        layer.draw(top + i, out, !alpha);
      }
    }
  };
  pipeBands(canvas.height(), canvas.width(), kOverlayBandRows, compose, consume);
}

}  // namespace

const QStringList& OverlayActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("bmp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> OverlayActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<QStringList> OverlayActions::resolveDroppedPaths(QStringList dropped) {
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), true); });
}

QCoro::Task<QStringList> OverlayActions::scanFolder(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, acceptedExtensions()); });
}

ImageToolItemLoad<OverlayImage> OverlayActions::loadImageNow(const QString& path) {
  return listedImageLoad<OverlayImage>(path, [&](QSize size) {
    return OverlayImage{.path = path, .name = imageToolFileName(path), .width = size.width(), .height = size.height()};
  });
}

QCoro::Task<ImageToolItemLoad<OverlayImage>> OverlayActions::loadImage(QString path) {
  co_return co_await core::async::runOnWorker([path] { return loadImageNow(path); });
}

QPointF OverlayActions::calculateOffset(QSize canvas, QSize layer, const QString& position) {
  const double right = canvas.width() - layer.width();
  const double bottom = canvas.height() - layer.height();
  const Qt::Alignment alignment = overlayDirectionToAlignment(position);
  const double x = alignment & Qt::AlignLeft ? 0.0 : alignment & Qt::AlignRight ? right : right / 2;
  const double y = alignment & Qt::AlignTop ? 0.0 : alignment & Qt::AlignBottom ? bottom : bottom / 2;
  return {x, y};
}

QImage OverlayActions::composeNow(const OverlayRequest& request) {
  QImage canvas;
  composeOverlay(request, [&canvas](QSize size, bool alpha) -> BandFn {
    canvas = newWorkingImage(size.width(), size.height(), alpha);
    return [&canvas](int top, int rows, uchar* band, qsizetype stride) {
      for (int i = 0; i < rows; ++i) {
        std::memcpy(canvas.scanLine(top + i), band + stride * i, static_cast<size_t>(canvas.width()) * 4);
      }
    };
  });
  return canvas;
}

QString OverlayActions::outputFileName(const QString& suffix) {
  return core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("png"), QStringLiteral("overlay"),
                                                             QStringLiteral("overlay") + suffix + ".png");
}

QString OverlayActions::doOverlayNow(const OverlayRequest& request) {
  // Encoded and written as the bands are composed: neither the canvas nor its file is held whole.
  return core::file::SafeOutputFile::writeWith(
      QDir(request.outputFolder).filePath(outputFileName(request.fileSuffix)), [&](QIODevice& file) {
        std::optional<PngRowEncoder> encoder;
        composeOverlay(request, [&](QSize size, bool alpha) -> BandFn {
          encoder.emplace(size.width(), size.height(), alpha, 6, PngRowFilter::paeth);
          return [&](int, int rows, uchar* band, qsizetype stride) {
            encoder->writeRows(band, stride, rows);
            writeImageOutput(file, encoder->takeWritten());
          };
        });
        writeImageOutput(file, encoder->finish());
      });
}

QCoro::Task<QString> OverlayActions::doOverlay(OverlayRequest request) {
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return doOverlayNow(request); });
}

}  // namespace features::image_tools
