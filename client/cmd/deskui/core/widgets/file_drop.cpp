/*
 * Turns what a drag carries into local paths, sorts paths by a rule and keeps one zone's drag-over
 * flag. FileDragTracker reads the paths through localDropPaths, and the list its drop returns is
 * in the form sortDrop takes. The last two functions are plain arithmetic for the highlight and
 * share no state with the rest.
 */
#include "core/widgets/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace core::widgets {

QStringList localDropPaths(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr) {
    return paths;
  }
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      paths << url.toLocalFile();
    }
  }
  return paths;
}

QString dropExtension(const QString& path, ExtensionOf from) {
  if (from == ExtensionOf::path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot < 0 ? path : path.mid(dot + 1)).toLower();
  }
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the last dot counts: "a.tar.gz" gives "gz", and ".profile" gives "profile".
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

SortedDrop sortDrop(const QStringList& paths, const DropRule& rule) {
  const QStringList& candidates = rule.take == DropTake::firstDropped ? paths.mid(0, 1) : paths;
  SortedDrop out;
  for (const QString& path : candidates) {
    // The disk is asked only when the rule takes folders and names extensions.
    if (rule.extensions.isEmpty() || (rule.folders && QFileInfo(path).isDir())) {
      out.accepted << path;
      continue;
    }
    const QString extension = dropExtension(path, rule.extensionOf);
    if (rule.extensions.contains(extension, Qt::CaseInsensitive)) {
      out.accepted << path;
    } else if (!out.rejectedExtensions.contains(extension)) {
      out.rejectedExtensions << extension;
    }
  }
  // Cut after the loop, so rejections behind the accepted path are still reported: a.txt, b.png,
  // c.doc with png allowed gives b.png, and txt and doc as rejected.
  if (rule.take == DropTake::firstAccepted && out.accepted.size() > 1) {
    out.accepted = out.accepted.mid(0, 1);
  }
  return out;
}

FileDragTracker::FileDragTracker(DragCarries carries, std::function<void(bool)> onDragging)
    : carries_(carries), onDragging_(std::move(onDragging)) {}

bool FileDragTracker::enter(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  const bool takes = carries_ == DragCarries::anything ||
                     (carries_ == DragCarries::urls && mime != nullptr && mime->hasUrls()) ||
                     (carries_ == DragCarries::localPaths && !localDropPaths(mime).isEmpty());
  if (!takes) {
    return false;
  }
  event->acceptProposedAction();
  setDragging(true);
  return true;
}

void FileDragTracker::leave() { setDragging(false); }

QStringList FileDragTracker::drop(QDropEvent* event) {
  const QStringList paths = localDropPaths(event->mimeData());
  event->acceptProposedAction();
  setDragging(false);
  return paths;
}

void FileDragTracker::setDragging(bool dragging) {
  if (dragging == dragging_) {
    return;
  }
  // Set before the call, so a listener that asks dragging() gets the new state.
  dragging_ = dragging;
  if (onDragging_) {
    onDragging_(dragging);
  }
}

QMargins growthInset(QSize size, double scale, double fullScale) {
  // fullScale must not be 0. For 1050 × 210 at 1.0 of 1.05 the share is 0.05 / 1.05, about 50 by
  // 10 pixels, so 25 and 5 on each side.
  const double inset = (fullScale - scale) / fullScale;
  const int dx = static_cast<int>(std::lround(size.width() * inset / 2));
  const int dy = static_cast<int>(std::lround(size.height() * inset / 2));
  return {dx, dy, dx, dy};
}

QColor mixDragColors(const QColor& idle, const QColor& active, double t) {
  // t is used as it comes, without clamping; alpha is blended like the colours.
  return QColor::fromRgbF(idle.redF() + (active.redF() - idle.redF()) * t,
                          idle.greenF() + (active.greenF() - idle.greenF()) * t,
                          idle.blueF() + (active.blueF() - idle.blueF()) * t,
                          idle.alphaF() + (active.alphaF() - idle.alphaF()) * t);
}

}  // namespace core::widgets
