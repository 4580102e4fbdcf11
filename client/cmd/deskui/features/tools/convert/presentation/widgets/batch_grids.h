#pragma once

// The file grids of the two batch pages. A tile per file, found by its path: made once, set from
// its file on every update, gone when its file goes.

#include "features/tools/convert/domain/batch_convert_models.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace features::convert_tools {

class TileGrid;

// Tiles at most 140 wide, 12 apart, width ÷ height 0.85; only pending files can be removed.
class BatchFileGrid final : public QWidget {
  Q_OBJECT

 public:
  explicit BatchFileGrid(std::function<void(int)> onRemove, QWidget* parent = nullptr);
  void setFiles(const QList<BatchFile>& files);
  [[nodiscard]] TileGrid* grid() const { return grid_; }

 private:
  void showThumbnailOf(const QString& path);

  std::function<void(int)> onRemove_;
  TileGrid* grid_ = nullptr;
  QList<BatchFile> files_;
  QString removeText_;
  ConvertThumbnailQueue thumbnails_;
};

// Tiles at most 320 wide, width ÷ height 2.8; "暂无文件" without files.
class BatchImageFileGrid final : public QWidget {
  Q_OBJECT

 public:
  explicit BatchImageFileGrid(std::function<void(const BatchImageFile&)> onOpenOutput, QWidget* parent = nullptr);
  void setState(const QList<BatchImageFile>& files, bool isFinished);
  [[nodiscard]] TileGrid* grid() const { return grid_; }

 private:
  std::function<void(const BatchImageFile&)> onOpenOutput_;
  TileGrid* grid_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QList<BatchImageFile> files_;
  bool finished_ = false;
  QStringList statusTexts_;  // by status
  QString openText_;
};

}  // namespace features::convert_tools
