#pragma once

// The screen parts of the format detection page: the file area (header, empty state, filter
// banner, grid), the summary card, the detail panel and the bottom bar. They read the page's
// shared file records and call back into it.

#include "core/widgets/responsive_dialog.h"
#include "features/tools/convert/domain/format_detection_models.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"

#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
class ProgressRing;
}

namespace features::convert_tools {

struct CategoryIconInfo final {
  QString icon;
  Tone color;
};
[[nodiscard]] CategoryIconInfo getCategoryIcon(const QString& category);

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

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutTiles();
  void showThumbnailOf(const QString& path);

  Callbacks callbacks_;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerSubtitle_ = nullptr;
  QPushButton* headerFolder_ = nullptr;
  QPushButton* headerFiles_ = nullptr;
  QStackedWidget* content_ = nullptr;
  // empty state
  DropPickEmptyState* empty_ = nullptr;
  // no match
  QLabel* noMatch_ = nullptr;
  QPushButton* clearFilter_ = nullptr;
  // grid
  CtBox* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* bannerClear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  QList<QWidget*> tiles_;
  QStringList tilePaths_;
  ConvertThumbnailQueue thumbnails_;
};

class DetectionSummaryCard final : public QWidget {
  Q_OBJECT

 public:
  explicit DetectionSummaryCard(std::function<void(DetectionFilterType)> onFilterChanged, QWidget* parent = nullptr);
  ~DetectionSummaryCard() override;
  // onFixAll absent: no fix button. The card's controls are made once and set from each summary.
  void setState(const DetectionSummary& summary, DetectionFilterType filter, std::function<void()> onFixAll);

 private:
  std::function<void(DetectionFilterType)> onFilterChanged_;
  std::function<void()> onFixAll_;
  QVBoxLayout* column_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* clear_ = nullptr;
  QList<QPushButton*> stats_;  // all, matched, mismatch, unknown, failed
  QWidget* divider_ = nullptr;
  QLabel* caption_ = nullptr;
  QWidget* categories_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> categoryChips_;  // one chip per category
  QPushButton* fix_ = nullptr;
};

class DetectionDetailPanel final : public QWidget {
  Q_OBJECT

 public:
  DetectionDetailPanel(std::function<void()> onClose, std::function<void(const QString&)> onOpenFolder,
                       std::function<void(const QString&)> onOpenFile, QWidget* parent = nullptr);
  ~DetectionDetailPanel() override;
  void setFile(const DetectionFileRef& file);

 private:
  struct Parts;
  std::function<void()> onClose_;
  std::function<void(const QString&)> onOpenFolder_;
  std::function<void(const QString&)> onOpenFile_;
  QVBoxLayout* column_ = nullptr;
  std::unique_ptr<Parts> parts_;
};

class DetectionBottomBar final : public QWidget {
  Q_OBJECT

 public:
  explicit DetectionBottomBar(QWidget* parent = nullptr);
  void setState(const QList<DetectionFileRef>& files, const std::optional<DetectionSummary>& summary, bool isAnalyzing,
                bool hasAnalyzed, std::function<void()> onStart, std::function<void()> onReset);

 private:
  CtBox* chip_ = nullptr;
  QLabel* chipText_ = nullptr;
  QLabel* mismatch_ = nullptr;
  QLabel* unknown_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* start_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  std::function<void()> onStart_;
  std::function<void()> onReset_;
};

// The confirmation of the extension fixes: the list of renames, cancel or confirm.
class DetectionFixPreviewDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  DetectionFixPreviewDialog(QWidget* parent, const QList<ExtensionFixPreview>& previews);
};

// The detection settings: hidden files skipped or not, stored by the page on "确定".
class DetectionConfigDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  DetectionConfigDialog(QWidget* parent, bool excludeHidden);
  [[nodiscard]] bool excludeHidden() const;
};

}  // namespace features::convert_tools
