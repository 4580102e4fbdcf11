#pragma once

// The stitch page's file work: picking and gathering images, reading one's size, and turning the
// page's settings into one call of the stitch service. Listing and decoding run on a worker
// thread; the awaits resume on the UI thread.

#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_stitch/models.h"
#include "features/tools/image/services/image_stitch_service.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::image_tools {

// What one stitch takes from the page, read when the run starts.
struct StitchSettings final {
  QString direction = QStringLiteral("horizontal");  // "horizontal", "vertical", anything else: grid
  int gridColumns = 2;
  int spacing = 10;
  std::optional<QColor> backgroundColor = QColor(Qt::white);  // none: no background
  QString widthMode = QStringLiteral("none");
  QString heightMode = QStringLiteral("none");
  QString outputDir;
  QString outputFormat = QStringLiteral("jpg");
  int quality = 90;
  QString fileSuffix = QStringLiteral("_stitched");
};

// Why a picked, dropped or scanned file was left out.
using StitchSkipReason = ImageToolSkipReason;
using StitchItemLoad = ImageToolItemLoad<StitchImageItem>;

class StitchActions final {
 public:
  StitchActions() = delete;

  // "jpg", "jpeg", "png", "webp", "bmp".
  [[nodiscard]] static const QStringList& acceptedExtensions();

  [[nodiscard]] static QCoro::Task<std::optional<QStringList>> pickImageFiles(QString dialogTitle);
  // Accepted files and the scans of folders, first occurrences only, in the dropped order.
  // Raises core::file::FileError when a folder cannot be listed.
  [[nodiscard]] static QCoro::Task<QStringList> resolveDroppedPaths(QStringList dropped);
  [[nodiscard]] static QCoro::Task<QStringList> scanFolderForImages(QString folder);
  // No item when the file is missing, empty, unreadable, no picture or too large, with the reason
  // (a debug line names a read error). Only the header is read.
  [[nodiscard]] static QCoro::Task<StitchItemLoad> loadImageItem(QString path);
  [[nodiscard]] static StitchItemLoad loadImageItemNow(const QString& path);

  // The service request of the selected images: "horizontal" and "vertical" map to theirs, any
  // other key to the grid.
  [[nodiscard]] static ImageStitchRequest stitchRequest(const QList<StitchImageItem>& selected,
                                                        const StitchSettings& settings);
  [[nodiscard]] static QCoro::Task<ImageStitchResult> doStitch(QList<StitchImageItem> selected, StitchSettings settings);
  // The suffix the run uses: the trimmed text, "_stitched" when that is empty.
  [[nodiscard]] static QString effectiveSuffix(const QString& typed);
};

// Moves the item at `from` to `to` of the list shortened by it (A B C D, A onto C: B C A D).
void moveStitchItem(QList<StitchImageItem>& items, qsizetype from, qsizetype to);
// The 1-based places of the items among the selected ones (0 for an unselected item).
[[nodiscard]] QList<int> stitchSelectionBadges(const QList<StitchImageItem>& items);

}  // namespace features::image_tools
