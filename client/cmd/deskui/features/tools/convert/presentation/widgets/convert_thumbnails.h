#pragma once

// Thumbnails of picture files, made on a worker (header first, within the pixel cap, decoded
// scaled) so a page never waits for a decode. Answers come on the Qt thread, on a later turn;
// an answer that a newer request made stale is dropped.

#include "core/async/lifetime.h"
#include "features/tools/convert/services/convert_image_reading.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace features::convert_tools {

// The one thumbnail of a preview: a newer load or a clear wins over every load before it.
class ConvertThumbnailSlot final {
 public:
  explicit ConvertThumbnailSlot(QSize cover) : cover_(cover) {}

  // `ready` gets the thumbnail (null: the file has none) unless a newer load or clear() came first
  // or the slot is gone.
  void load(const QString& path, std::function<void(const QImage&)> ready);
  // The same with why the file has none.
  void loadChecked(const QString& path, std::function<void(const ConvertThumbnailOutcome&)> ready);
  void clear();
  [[nodiscard]] bool isLoading() const { return loading_; }

 private:
  QCoro::Task<> run(QString path, std::function<void(const ConvertThumbnailOutcome&)> ready);

  QSize cover_;
  bool loading_ = false;
  core::async::Generation generation_;
  core::async::Lifetime lifetime_;
};

// The thumbnails of a list of files, made one after another in the order asked.
class ConvertThumbnailQueue final {
 public:
  // `ready` runs with the path of each thumbnail made (also when the file has none).
  ConvertThumbnailQueue(QSize cover, std::function<void(const QString& path)> ready)
      : cover_(cover), ready_(std::move(ready)) {}

  // Forgets the thumbnails and the loads of every other path.
  void keepOnly(const QStringList& paths);
  // Queues the path unless its thumbnail is made or on its way.
  void request(const QString& path);
  // The thumbnail once made (null: the file has none); none while it is on its way.
  [[nodiscard]] std::optional<QImage> thumbnail(const QString& path) const;
  [[nodiscard]] bool isIdle() const { return !draining_; }

 private:
  QCoro::Task<> drain();

  QSize cover_;
  std::function<void(const QString&)> ready_;
  // The number of the request each path was asked under; an answer under another is stale.
  QHash<QString, std::uint64_t> requested_;
  QHash<QString, QImage> made_;
  QStringList queue_;
  std::uint64_t lastNumber_ = 0;
  bool draining_ = false;
  core::async::Lifetime lifetime_;
};

}  // namespace features::convert_tools
