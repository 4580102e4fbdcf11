/*
 * Keeps one state per path: a decoded picture, a recorded failure, or a numbered decode under way.
 * A request answers from that state or starts a coroutine that decodes on a worker and signals
 * when its result is stored. Dropping a path also drops its load number, which is how a late
 * answer is recognised as stale. The painting function is separate and takes any image.
 */
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"

#include "core/async/worker.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"

#include <QCoro/QCoroTask>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace features::image_tools {

ImageToolThumbnails::ImageToolThumbnails(int maxSide, QObject* parent) : QObject(parent), maxSide_(maxSide) {}

// Cheap enough to call on each repaint: a path that is loading or has failed returns null without
// a second decode. A failed path is tried again only after forget or keepOnly has dropped it.
QImage ImageToolThumbnails::get(const QString& path) {
  if (const auto found = images_.constFind(path); found != images_.constEnd()) {
    return *found;
  }
  if (broken_.contains(path) || loading_.contains(path)) {
    return {};
  }
  const quint64 load = ++loads_;
  loading_.insert(path, load);
  // The lambda captures nothing because the closure dies at the end of this statement, while its
  // parameters are copied into the coroutine frame and survive the suspension.
  [](QPointer<ImageToolThumbnails> self, core::async::LifetimeToken alive, QString path, int side,
     quint64 load) -> QCoro::Task<> {
    QImage image;
    // A throwing decode leaves the image null, so it is recorded as broken just like an unreadable
    // file.
    try {
      image = co_await core::async::runOnWorker([path, side] { return loadCheckedThumbnail(path, side); });
    } catch (...) {
    }
    // A path forgotten meanwhile (and perhaps asked for again) takes no stale answer.
    if (!alive || !self || self->loading_.value(path) != load) {
      co_return;
    }
    self->loading_.remove(path);
    if (image.isNull()) {
      self->broken_.insert(path);
    } else {
      self->images_.insert(path, image);
    }
    // Emitted for failures too, and last, so a slot calling get or isBroken sees the final state.
    emit self->ready(path);
  }(QPointer<ImageToolThumbnails>(this), lifetime_.token(), path, maxSide_, load);
  return {};
}

// erase returns the following iterator, so each loop advances either by std::next or by the erase,
// not both.
void ImageToolThumbnails::keepOnly(const QSet<QString>& paths) {
  for (auto it = images_.begin(); it != images_.end();) {
    it = paths.contains(it.key()) ? std::next(it) : images_.erase(it);
  }
  for (auto it = broken_.begin(); it != broken_.end();) {
    it = paths.contains(*it) ? std::next(it) : broken_.erase(it);
  }
  for (auto it = loading_.begin(); it != loading_.end();) {
    it = paths.contains(it.key()) ? std::next(it) : loading_.erase(it);
  }
}

void ImageToolThumbnails::forget(const QString& path) {
  images_.remove(path);
  broken_.remove(path);
  loading_.remove(path);
}

void paintImageToolThumbnail(QPainter& painter, const QRectF& box, const QImage& image, bool cover, double radius) {
  // A null image has zero width and height, which would make the divisions below meaningless.
  if (image.isNull() || box.isEmpty()) {
    return;
  }
  const double sx = box.width() / image.width();
  const double sy = box.height() / image.height();
  // For a 200×100 image in a 100×100 box the ratios are 0.5 and 1. Cover takes 1 and draws
  // 200×100, overflowing 50 on each side; fitting takes 0.5 and draws 100×50 with 25 free above
  // and below.
  const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF shown(image.width() * scale, image.height() * scale);
  const QRectF target(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  // When fitting, the corners are rounded on the picture itself, because the box's corners may lie
  // in the empty margin.
  clip.addRoundedRect(cover ? box : target, radius, radius);
  // Intersecting keeps a clip the caller has already set, and restore brings it back afterwards.
  painter.setClipPath(clip, Qt::IntersectClip);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace features::image_tools
