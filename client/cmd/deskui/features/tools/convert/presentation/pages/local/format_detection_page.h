#pragma once

// Many files checked for their real format by their first bytes; wrong extensions are listed,
// filtered and fixed after a preview, never replacing a file.

#include "features/tools/convert/domain/format_detection_models.h"
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"
#include "features/tools/convert/services/format_detection_service.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace features::convert_tools {

class DetectionBottomBar;
class DetectionDetailPanel;
class DetectionFileListArea;
class DetectionSummaryCard;

// Asks to confirm the previews; the page's tests answer it without a dialog.
using FixConfirmation = std::function<QCoro::Task<bool>(QWidget* parent, const QList<ExtensionFixPreview>& previews)>;

class FormatDetectionPage final : public ConvertPageFrame {
  Q_OBJECT

 public:
  explicit FormatDetectionPage(ConvertServices services = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QList<DetectionFileRef>& files() const { return files_; }
  [[nodiscard]] bool isAnalyzing() const { return analyzing_; }
  [[nodiscard]] bool isAnalyzed() const { return analyzed_; }
  [[nodiscard]] bool isFixing() const { return fixing_; }
  [[nodiscard]] DetectionFilterType filter() const { return filter_; }
  [[nodiscard]] const DetectionFileRef& selectedFile() const { return selected_; }
  [[nodiscard]] DetectionConfig& config() { return config_; }
  [[nodiscard]] QList<DetectionFileRef> filteredFiles() const;
  void setFixConfirmation(FixConfirmation confirm) { confirm_ = std::move(confirm); }

  void pickFiles();
  QCoro::Task<> pickFolder();
  QCoro::Task<> scanDirectory(QString folder);
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void addFiles(const QStringList& paths);
  void removeFile(int index);
  void clearFiles();
  void setFilter(DetectionFilterType filter);
  void select(const DetectionFileRef& file);
  void reset();
  QCoro::Task<> startAnalyze();
  QCoro::Task<> fixAllExtensions();
  void showConfigDialog();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Analyses one file into its record: its result and completed, or failed with the public message.
  QCoro::Task<> analyzeInto(DetectionFileRef file);
  QCoro::Task<bool> showFixPreviewDialog(QList<ExtensionFixPreview> previews);

  QList<DetectionFileRef> files_;
  bool analyzing_ = false;
  std::uint64_t clearGeneration_ = 0;  // raised by clearFiles(): a folder still listed adds nothing after it
  bool analyzed_ = false;
  bool fixing_ = false;
  bool dragging_ = false;
  DetectionFileRef selected_;
  DetectionConfig config_;
  DetectionFilterType filter_ = DetectionFilterType::all;
  FixConfirmation confirm_;

  QPushButton* configButton_ = nullptr;
  QPushButton* clearAll_ = nullptr;
  DetectionFileListArea* area_ = nullptr;
  CtBox* side_ = nullptr;
  DetectionSummaryCard* summary_ = nullptr;
  DetectionDetailPanel* detail_ = nullptr;
  QBoxLayout* split_ = nullptr;
  DetectionBottomBar* bottom_ = nullptr;
};

}  // namespace features::convert_tools
