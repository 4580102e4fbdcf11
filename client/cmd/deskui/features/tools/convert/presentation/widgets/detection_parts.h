#pragma once

// The screen parts of the format detection page: the file area (header, empty state, filter
// banner, grid), the summary card, the detail panel and the bottom bar. They read the page's
// shared file records and call back into it.

#include "core/widgets/responsive_dialog.h"
#include "features/tools/convert/domain/format_detection_models.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/detection_file_area.h"
#include "features/tools/convert/presentation/widgets/detection_looks.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
class ProgressRing;
}

namespace features::convert_tools {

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
