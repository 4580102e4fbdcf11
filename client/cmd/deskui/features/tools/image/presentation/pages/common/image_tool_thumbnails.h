#pragma once

// Small pictures of the files a page lists, decoded off the UI thread once per path (the size cap
// read from the header first) and kept while the page lists the path, so that rebuilding a page's
// frame never decodes a file again. Painted tiles ask for a path and repaint when `ready` names
// it. A decode still running for a path that was forgotten is dropped when it answers.

#include "core/async/lifetime.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QSet>
#include <QString>

namespace features::image_tools {

class ImageToolThumbnails final : public QObject {
  Q_OBJECT

 public:
  explicit ImageToolThumbnails(int maxSide = 320, QObject* parent = nullptr);

  // The picture when decoded; null while it loads (a decode starts) or when the file shows none.
  [[nodiscard]] QImage get(const QString& path);
  [[nodiscard]] bool isBroken(const QString& path) const { return broken_.contains(path); }
  // Drops what is kept of paths no longer listed.
  void keepOnly(const QSet<QString>& paths);
  // Drops what is kept of one path.
  void forget(const QString& path);
  // Whether anything of the path is kept: its picture, its failure or its decode.
  [[nodiscard]] bool holds(const QString& path) const {
    return images_.contains(path) || broken_.contains(path) || loading_.contains(path);
  }

 signals:
  void ready(const QString& path);

 private:
  int maxSide_;
  QHash<QString, QImage> images_;
  QHash<QString, quint64> loading_;  // the load number of each decode under way
  quint64 loads_ = 0;
  QSet<QString> broken_;
  core::async::Lifetime lifetime_;
};

// Draws the image to fill the box (cropped about its centre) or to fit inside it, clipped to
// the box's rounded corners.
void paintImageToolThumbnail(QPainter& painter, const QRectF& box, const QImage& image, bool cover, double radius);

}  // namespace features::image_tools
