#pragma once

// Many videos, audio files or documents converted to one format, one after the other, through
// the node agent. Each run proposes names that are free within the run and on disk (no output
// replaces an input or an earlier output); a cancel stops after the current file and puts the
// files the loop never reached back to pending.

#include "core/widgets/file_drop.h"
#include "features/tools/convert/domain/batch_convert_models.h"
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"

#include <QCoro/QCoroTask>

#include <cstdint>

#include <optional>

class QStackedWidget;

namespace features::convert_tools {

class BatchConvertBottomBar;
class BatchConvertEmptyState;
class BatchConvertHeaderCard;
class BatchFileGrid;

class BatchConvertToolPage final : public ConvertPageFrame {
  Q_OBJECT

 public:
  explicit BatchConvertToolPage(BatchConvertKind kind, ConvertServices services = {}, QWidget* parent = nullptr);

  [[nodiscard]] BatchConvertKind kind() const { return config_.kind; }
  [[nodiscard]] const QList<BatchFile>& files() const { return files_; }
  [[nodiscard]] const std::optional<QString>& targetFormat() const { return targetFormat_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] bool resultsShown() const { return resultsShown_; }
  [[nodiscard]] bool cancelRequested() const { return cancelRequested_; }
  [[nodiscard]] const std::optional<QString>& outputFolder() const { return outputFolder_; }
  [[nodiscard]] BatchConvertBottomBar* bottomBar() const { return bottomBar_; }

  void setTargetFormat(const QString& format);
  void setCopyStreams(bool on);
  void setStripMetadata(bool on);
  void setTargetBitrate(bool on);
  void setQuality(int quality);

  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void addFiles(const QStringList& paths);
  void removeFile(int index);
  void clearFiles();
  void pickFiles();
  QCoro::Task<> pickFolder();
  QCoro::Task<> process();
  void cancelProcessing();
  void resetResults();

  [[nodiscard]] bool isServiceAvailable() const;
  [[nodiscard]] QString serviceUnavailableMessage() const;

 protected:
  void render() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QCoro::Task<> convertOneFile(int index, QString outputPath, QString format);
  void applyResult(int index, const QString& path, bool success, const QString& writtenPath, const QString& failure);
  void showCompletionFeedback();
  // A folder that could not be listed: shown and logged, nothing added.
  void reportListingFailure(const std::exception_ptr& error);
  [[nodiscard]] int indexOfPath(const QString& path) const;
  [[nodiscard]] bool passesExtension(const QString& path) const;

  BatchConvertConfig config_;
  QList<BatchFile> files_;
  std::uint64_t clearGeneration_ = 0;  // raised by clearFiles(): a listing still running adds nothing after it
  std::optional<QString> targetFormat_;
  bool processing_ = false;
  bool cancelRequested_ = false;
  bool resultsShown_ = false;
  std::optional<QString> outputFolder_;
  core::widgets::FileDragTracker drag_;
  bool copyStreams_ = false;
  bool stripMetadata_ = true;
  bool targetBitrate_ = false;
  int quality_ = 85;

  CtBox* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* clearAll_ = nullptr;
  BatchConvertHeaderCard* header_ = nullptr;
  CtBox* dropArea_ = nullptr;
  QStackedWidget* area_ = nullptr;
  BatchConvertEmptyState* empty_ = nullptr;
  BatchFileGrid* grid_ = nullptr;
  BatchConvertBottomBar* bottomBar_ = nullptr;
};

}  // namespace features::convert_tools
