#pragma once

// The batch watermark tool: images of one size gathered into a list, one text or image watermark,
// and a run over the list that writes one new file per image, with a status per image, progress,
// cancel and a summary. The frame is built once; a change of the list, the run or a value is
// written into the rows it concerns, and only a change of which settings rows exist builds the
// settings panel again.

#include "core/state/state.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_file_list.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_models.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_settings.h"
#include "features/tools/image/services/image_watermark_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace features::image_tools {

class ActionBottomBar;

// Watermarks one listed image with the values of its turn into the output path (none: beside it).
using BatchWatermarkApply = std::function<QCoro::Task<ImageWatermarkResult>(
    QString inputPath, WatermarkPanelValues values, std::optional<QString> outputPath)>;
// The watermark service; tests hold or fail the call through an override.
extern const core::state::Provider<BatchWatermarkApply> batchWatermarkApplyProvider;

class ImageBatchWatermarkPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageBatchWatermarkPage(QWidget* parent = nullptr);

  [[nodiscard]] const BatchWatermarkFileList& list() const { return list_; }
  [[nodiscard]] const WatermarkPanelValues& values() const { return values_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] int processedCount() const { return processedCount_; }
  [[nodiscard]] int successCount() const { return successCount_; }
  [[nodiscard]] int failedCount() const { return failedCount_; }
  [[nodiscard]] const QStringList& failedItems() const { return failedItems_; }
  [[nodiscard]] bool canProcess() const;
  [[nodiscard]] BatchWatermarkListPanel* listPanel() const { return listPanel_; }
  [[nodiscard]] ActionBottomBar* bottomBar() const { return bar_; }

  QCoro::Task<> selectFiles();
  QCoro::Task<> selectFolder();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  QCoro::Task<> addFiles(QStringList paths);
  void removeFile(qsizetype index);
  void removeInvalidFiles();
  void clearAll();
  QCoro::Task<> selectWatermarkImage();
  QCoro::Task<> selectOutputDir();
  QCoro::Task<> startBatchWatermark();
  void cancelBatchWatermark();
  // A value changed through the panel; `structural` when the panel's rows must change with it.
  void edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural);

 protected:
  ImageToolLayout* buildFrame() override;

 private:
  [[nodiscard]] WatermarkPanelCallbacks panelCallbacks();
  [[nodiscard]] QWidget* buildSettingsPanel();
  void rebuildSettings();
  void refreshList();
  void refreshBar();
  [[nodiscard]] BatchWatermarkApply applier() const;

  BatchWatermarkFileList list_;
  std::uint64_t clearGeneration_ = 0;  // raised by clearAll(): a listing still running adds nothing after it
  WatermarkPanelValues values_;
  bool textInitialized_ = false;
  bool isProcessing_ = false;
  int processedCount_ = 0;
  int successCount_ = 0;
  int failedCount_ = 0;
  QStringList failedItems_;
  bool cancelRequested_ = false;

  QPointer<BatchWatermarkListPanel> listPanel_;
  QPointer<ActionBottomBar> bar_;
  QPointer<QLabel> status_;
  QPointer<QLabel> failedLine_;
  QPointer<QToolButton> clear_;
  QPointer<ImageToolSettingsHolder> settings_;
};

}  // namespace features::image_tools
