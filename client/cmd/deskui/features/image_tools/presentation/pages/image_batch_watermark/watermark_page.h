#pragma once

// The batch watermark tool: images of one size gathered into a list, one text or image watermark,
// and a run over the list that writes one new file per image, with a status per image, progress,
// cancel and a summary.

#include "features/image_tools/presentation/pages/common/image_tool_page_kit.h"
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_models.h"
#include "features/image_tools/presentation/pages/image_batch_watermark/watermark_settings.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace features::image_tools {

// One listed image: the picture, its name and size, a border and badge by its state.
class WatermarkFileCard final : public QFrame {
  Q_OBJECT

 public:
  WatermarkFileCard(const BatchWatermarkFile& file, bool mismatched, bool isProcessing, std::function<void()> onRemove,
                    QWidget* parent = nullptr);
};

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
  void edit(const std::function<void(WatermarkPanelValues&)>& change, bool structural);

 protected:
  ImageToolLayout* buildFrame() override;

 private:
  QWidget* buildListPanel();
  QWidget* buildStatus();

  BatchWatermarkFileList list_;
  WatermarkPanelValues values_;
  bool textInitialized_ = false;
  bool isProcessing_ = false;
  int processedCount_ = 0;
  int successCount_ = 0;
  int failedCount_ = 0;
  QStringList failedItems_;
  bool cancelRequested_ = false;
};

}  // namespace features::image_tools
