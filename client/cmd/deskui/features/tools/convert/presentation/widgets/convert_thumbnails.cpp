/*
 * Decodes thumbnails on a worker through coroutines and hands on only the answers still wanted.
 * The slot numbers its loads with a generation that a later load or clear() moves on; the queue
 * gives each path a request number and lets one drain() loop take the paths in turn. Both test a
 * lifetime token after the wait, before touching their members.
 */
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"

#include "core/async/worker.h"
#include "features/tools/convert/services/convert_image_reading.h"

#include <QSet>

namespace features::convert_tools {

void ConvertThumbnailSlot::load(const QString& path, std::function<void(const QImage&)> ready) {
  (void)run(path, [ready = std::move(ready)](const ConvertThumbnailOutcome& made) { ready(made.image); });
}

void ConvertThumbnailSlot::loadChecked(const QString& path, std::function<void(const ConvertThumbnailOutcome&)> ready) {
  (void)run(path, std::move(ready));
}

void ConvertThumbnailSlot::clear() {
  generation_.next();
  loading_ = false;
}

QCoro::Task<> ConvertThumbnailSlot::run(QString path, std::function<void(const ConvertThumbnailOutcome&)> ready) {
  // Taken before the wait: a file chosen meanwhile takes a newer number.
  const auto number = generation_.next();
  loading_ = true;
  const auto alive = lifetime_.token();
  const QSize cover = cover_;
  const ConvertThumbnailOutcome made =
      co_await core::async::runOnWorker([path, cover] { return checkedConvertThumbnail(path, cover); });
  // The token is tested first, since generation_ is gone with the slot. A stale run leaves
  // loading_ alone: the newer load or clear() has already set it.
  if (!alive || !generation_.isCurrent(number)) co_return;
  loading_ = false;
  ready(made);
}

void ConvertThumbnailQueue::keepOnly(const QStringList& paths) {
  const QSet<QString> kept(paths.begin(), paths.end());
  for (auto it = requested_.begin(); it != requested_.end();) {
    if (kept.contains(it.key())) {
      ++it;
    } else {
      made_.remove(it.key());
      it = requested_.erase(it);
    }
  }
  queue_.removeIf([&kept](const QString& path) { return !kept.contains(path); });
}

void ConvertThumbnailQueue::request(const QString& path) {
  if (requested_.contains(path)) return;
  // Numbers start at 1, so the 0 that value() gives for a forgotten path never matches a request.
  requested_.insert(path, ++lastNumber_);
  queue_.append(path);
  // drain() runs up to its first wait inside this call, so draining_ is set before another request
  // could start a second loop.
  if (!draining_) (void)drain();
}

std::optional<QImage> ConvertThumbnailQueue::thumbnail(const QString& path) const {
  const auto at = made_.constFind(path);
  if (at == made_.constEnd()) return std::nullopt;
  return *at;
}

QCoro::Task<> ConvertThumbnailQueue::drain() {
  draining_ = true;
  const auto alive = lifetime_.token();
  while (!queue_.isEmpty()) {
    const QString path = queue_.takeFirst();
    const std::uint64_t number = requested_.value(path);
    const QSize cover = cover_;
    QImage image = co_await core::async::runOnWorker([path, cover] { return loadConvertThumbnail(path, cover); });
    if (!alive) co_return;
    // Forgotten, or forgotten and asked again, while it was made.
    if (requested_.value(path) != number) continue;
    made_.insert(path, std::move(image));
    // Runs after the insert, so the callback can already read thumbnail(path).
    if (ready_) ready_(path);
  }
  draining_ = false;
}

}  // namespace features::convert_tools
