/*
 * Carries the stitch page's work from files to the finished picture: paths are picked, dropped or
 * scanned, each is loaded into an item, and the selected items with the settings become one
 * service request. Functions ending in "Now" do their file work on the calling thread, and the
 * coroutines run them on a worker. The two free functions at the end keep the list's order and its
 * numbering, the order in which stitchRequest hands pictures on.
 */
#include "features/tools/image/presentation/pages/image_stitch/stitch_actions.h"

#include "core/async/worker.h"
#include "core/file/picture_data.h"
#include "core/log/log.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"


namespace features::image_tools {

const QStringList& StitchActions::acceptedExtensions() {
  // Built once, at the first call, so the returned reference stays valid for later callers.
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("bmp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> StitchActions::pickImageFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  // Without an installed picker the answer is the same empty optional a caller must handle anyway.
  // Nothing is awaited here.
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<QStringList> StitchActions::resolveDroppedPaths(QStringList dropped) {
  // The parameter and the capture are copies, so the worker never depends on the caller's list,
  // which may be gone by the time it runs.
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), /*unique=*/true); });
}

QCoro::Task<QStringList> StitchActions::scanFolderForImages(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, acceptedExtensions()); });
}

StitchItemLoad StitchActions::loadImageItemNow(const QString& path) {
  // The header alone gives the size; the stitch decodes the pixels itself.
  StitchItemLoad load = listedImageLoad<StitchImageItem>(path, [&](QSize size) {
    return StitchImageItem{.path = path, .name = imageToolFileName(path), .width = size.width(), .height = size.height()};
  });
  // The one completeness check, so that a cut picture is marked now rather than refused at the start.
  if (load.item && core::file::cutPictureFile(path)) {
    load.item->incomplete = true;
    load.item->selected = false;
  }
  return load;
}

QCoro::Task<StitchItemLoad> StitchActions::loadImageItem(QString path) {
  // The worker gets its own copy of the path; the coroutine keeps the other for the log line after
  // the await.
  const StitchItemLoad load = co_await core::async::runOnWorker([path] { return loadImageItemNow(path); });
  if (!load.error.isEmpty()) {
    // The log is the Qt thread's.
    core::log::debugPrint(QStringLiteral("无法读取图片: ") + path + QStringLiteral(", 错误: ") + load.error);  // visible-text-ok: debug line
  }
  co_return load;
}

ImageStitchRequest StitchActions::stitchRequest(const QList<StitchImageItem>& selected, const StitchSettings& settings) {
  ImageStitchRequest request;
  for (const auto& item : selected) {
    // Each item given is taken without a look at its selected flag, so the caller filters first.
    // List order becomes picture order.
    request.images.append({.path = item.path, .name = item.name});
  }
  request.outputDir = settings.outputDir;
  // The same mapping stands in stitchOutputLayout; change both together, or the preview shows
  // another arrangement than the one written.
  request.direction = settings.direction == QLatin1String("horizontal") ? StitchDirection::horizontal
                      : settings.direction == QLatin1String("vertical") ? StitchDirection::vertical
                                                                         : StitchDirection::grid;
  request.gridColumns = settings.gridColumns;
  request.widthMode = settings.widthMode;
  request.heightMode = settings.heightMode;
  request.spacing = settings.spacing;
  if (settings.backgroundColor) {
    const QColor& c = *settings.backgroundColor;
    // Channels pass as fractions of 1, alpha included. With no colour set the request's field is
    // left as it was created.
    request.backgroundColor = StitchColor{.red = c.redF(), .green = c.greenF(), .blue = c.blueF(), .alpha = c.alphaF()};
  }
  request.outputFormat = settings.outputFormat;
  request.quality = settings.quality;
  request.fileSuffix = settings.fileSuffix;
  return request;
}

QCoro::Task<ImageStitchResult> StitchActions::doStitch(QList<StitchImageItem> selected, StitchSettings settings) {
  co_return co_await ImageStitchService::instance().stitch(stitchRequest(selected, settings));
}

QString StitchActions::effectiveSuffix(const QString& typed) {
  const QString trimmed = typed.trimmed();
  // Only the ends are trimmed: " a b " gives "a b".
  return trimmed.isEmpty() ? QStringLiteral("_stitched") : trimmed;
}

void moveStitchItem(QList<StitchImageItem>& items, qsizetype from, qsizetype to) {
  // A target past the end is let through and means the end; a negative one, or a source outside
  // the list, changes nothing.
  if (from < 0 || from >= items.size() || to < 0 || from == to) {
    return;
  }
  const StitchImageItem moved = items.takeAt(from);
  // The size is read after the item was taken out. For A B C D, moving 3 to 1 leaves A B C and
  // inserts D at 1, giving A D B C; moving 0 to 3 finds a size of 3 and appends.
  items.insert(std::min(to, items.size()), moved);
}

QList<int> stitchSelectionBadges(const QList<StitchImageItem>& items) {
  QList<int> badges;
  int place = 0;
  for (const auto& item : items) {
    // The counter advances on selected items alone, so numbers have no gaps: selected, not,
    // selected gives 1, 0, 2.
    badges.append(item.selected ? ++place : 0);
  }
  return badges;
}

}  // namespace features::image_tools
