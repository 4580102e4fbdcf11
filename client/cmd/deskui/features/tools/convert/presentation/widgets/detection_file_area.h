#pragma once

// The format detection page's file area: the header, the empty state, the filter banner and the
// grid of files, the drop target around them. Tiles are made as they come into sight and kept,
// each set from its file on every update.

#include "features/tools/convert/domain/format_detection_models.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"

#include <functional>

class QScrollArea;
class QStackedWidget;

namespace features::convert_tools {

class DetectionTile;
class TileGrid;

class DetectionFileListArea final : public CtBox {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> onPickFiles;
    std::function<void()> onPickFolder;
    std::function<void(bool)> onDraggingChanged;
    std::function<void(const QStringList&)> onFilesDropped;
    std::function<void(const DetectionFileRef&)> onSelect;
    std::function<void(int)> onRemove;  // an index into all files
    std::function<void(DetectionFilterType)> onFilterChanged;
  };
  explicit DetectionFileListArea(Callbacks callbacks, QWidget* parent = nullptr);
  void setState(const QList<DetectionFileRef>& files, const QList<DetectionFileRef>& filteredFiles, DetectionFilterType filter,
                const DetectionFileRef& selectedFile, bool isDragging, bool removable);

  [[nodiscard]] TileGrid* grid() const { return grid_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupNoMatch();
  void setupGrid();
  void showGrid(const QList<DetectionFileRef>& filteredFiles);
  void presentTile(DetectionTile& tile, const DetectionFileRef& file);
  void removeFile(const DetectionFileRef& file);
  void showThumbnailOf(const QString& path);

  Callbacks callbacks_;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerSubtitle_ = nullptr;
  QPushButton* headerFolder_ = nullptr;
  QPushButton* headerFiles_ = nullptr;
  QStackedWidget* content_ = nullptr;
  DropPickEmptyState* empty_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QPushButton* clearFilter_ = nullptr;
  CtBox* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* bannerClear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  TileGrid* grid_ = nullptr;
  // What the tiles show: the files in the grid's order, the selected one, whether pending files
  // can be removed, and the remove button's text in the reader's language.
  QList<DetectionFileRef> files_;
  QList<DetectionFileRef> shown_;
  DetectionFileRef selected_;
  bool removable_ = true;
  QString removeText_;
  bool dragging_ = false;
  ConvertThumbnailQueue thumbnails_;
};

}  // namespace features::convert_tools
