#pragma once

// Many pictures converted to one format into one folder, one after the other, each through the
// image conversion coordinator (never replacing a file: two inputs of one stem get two names).

#include "core/widgets/file_drop.h"
#include "features/tools/convert/domain/batch_convert_models.h"
#include "features/tools/convert/domain/convert_capability_policy.h"
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"
#include "features/tools/convert/services/image_convert_service.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace features::convert_tools {

class BatchImageFileGrid;
class BatchImageHeaderCard;
class ImageConvertSettingsPanel;

class BatchImageConvertPage final : public ConvertPageFrame {
  Q_OBJECT

 public:
  explicit BatchImageConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QList<BatchImageFile>& files() const { return files_; }
  [[nodiscard]] bool isConverting() const { return converting_; }
  [[nodiscard]] bool isFinished() const { return finished_; }
  [[nodiscard]] bool cancelRequested() const { return cancelRequested_; }
  // From the pick of a folder until its listing is in; no run starts meanwhile.
  [[nodiscard]] bool isScanning() const { return scanning_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }
  [[nodiscard]] QString summaryLine() const;

  void setTargetFormat(const QString& format);
  void setQuality(int quality);
  void setLossless(bool lossless);
  void setOutputDirectory(const QString& folder);
  void pickFiles();
  QCoro::Task<> pickFolder();
  void addDroppedFiles(const QStringList& paths);
  void addPaths(const QStringList& paths);
  void pickOutputDir();
  void clear();
  QCoro::Task<> startConvert();
  void cancelConvert();

 protected:
  void render() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ConvertCapabilityPolicy policy_;
  std::unique_ptr<ImageConvertCoordinator> coordinator_;
  QList<BatchImageFile> files_;
  QString format_ = QStringLiteral("PNG");
  int quality_ = 85;
  bool lossless_ = false;
  bool converting_ = false;
  bool cancelRequested_ = false;
  bool finished_ = false;
  bool scanning_ = false;
  // Raised by each pick of files, folder or 清空: a folder listing that a newer one overtook is dropped.
  std::uint64_t listGeneration_ = 0;
  std::optional<QString> outputDirectory_;
  core::widgets::FileDragTracker drag_;

  QPushButton* clearAll_ = nullptr;
  BatchImageHeaderCard* header_ = nullptr;
  CtBox* dropArea_ = nullptr;
  QLabel* dropHint_ = nullptr;
  BatchImageFileGrid* grid_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* ring_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* summary_ = nullptr;
  ImageConvertSettingsPanel* panel_ = nullptr;
};

}  // namespace features::convert_tools
