#pragma once

// The overlay page's file work: picking and gathering layer files, loading one, placing a layer
// and composing the layers into a PNG. Listing, decoding, blending and encoding run on a worker
// thread; the awaits resume on the UI thread.

#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_models.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::image_tools {

struct OverlayRequest final {
  QString decodeFailedMessage;  // looked up before the run: "无法解析图片"
  QString position = QStringLiteral("center");
  // The layers as they were when the run started, base first: edits on the page meanwhile never
  // mix into this output.
  QList<OverlayImage> layers;
  QString outputFolder;
  QString fileSuffix;
};

class OverlayActions final {
 public:
  OverlayActions() = delete;

  // "jpg", "jpeg", "png", "webp", "bmp".
  [[nodiscard]] static const QStringList& acceptedExtensions();

  [[nodiscard]] static QCoro::Task<std::optional<QStringList>> pickFiles(QString dialogTitle);
  // Accepted files and the scans of folders, each path once, in the dropped order. Raises
  // core::file::FileError when a folder cannot be listed.
  [[nodiscard]] static QCoro::Task<QStringList> resolveDroppedPaths(QStringList dropped);
  [[nodiscard]] static QCoro::Task<QStringList> scanFolder(QString folder);
  // A layer sized from the file's header; none with the reason when the file is missing, empty,
  // unreadable, no picture or too large.
  [[nodiscard]] static QCoro::Task<ImageToolItemLoad<OverlayImage>> loadImage(QString path);
  [[nodiscard]] static ImageToolItemLoad<OverlayImage> loadImageNow(const QString& path);

  // The layer's top-left corner on the canvas for the position key, exact halves, unclamped.
  [[nodiscard]] static QPointF calculateOffset(QSize canvas, QSize layer, const QString& position);

  // The composite of the visible layers over the base (hidden base: transparent canvas). Every
  // visible layer counts: one that does not decode whole raises ImagePartUnreadableError naming its
  // number and its cause. Raises ImageToolArgumentError ("layers", "至少需要一个图片图层") for no
  // layers, ImageToolError (format) with the request's message when the base does not decode,
  // ImageTooLargeError for a layer over the pixel cap (checked from its header before decoding) or
  // for the layers whose readers together would pass the memory bound (admitted together before
  // any is read), core::file::FileError when the base's file cannot be read.
  [[nodiscard]] static QImage composeNow(const OverlayRequest& request);
  // composeNow, encoded as PNG (level 6, Paeth rows) and written as "overlay" + suffix + ".png"
  // into the folder without overwriting; answers the path written.
  [[nodiscard]] static QString doOverlayNow(const OverlayRequest& request);
  [[nodiscard]] static QCoro::Task<QString> doOverlay(OverlayRequest request);

  [[nodiscard]] static QString outputFileName(const QString& suffix);
};

}  // namespace features::image_tools
