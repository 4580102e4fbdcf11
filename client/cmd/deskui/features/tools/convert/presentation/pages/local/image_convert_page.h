/*
 * Declares a page that holds one input picture, its target settings and the outcome of the last
 * attempt. The public methods change the private state and ask for an update, and render() shows
 * that state. startConvert() needs an input, runs one conversion at a time and leaves its outcome
 * in result() until a new input, clearFile() or the next run resets it.
 */
#pragma once

// One picture converted to another format: PNG, JPG, BMP, TIFF and GIF in the client (decoded and
// encoded off the Qt thread), WEBP through the node agent; the name the user edits, a free name
// on disk, the result card with the path actually written.

#include "features/tools/convert/domain/convert_capability_policy.h"
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"
#include "features/tools/convert/services/image_convert_service.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace features::convert_tools {

class ConvertProgressIndicator;
class ConvertResultCard;
class FileDropZone;
class ImageConvertFilePreview;
class ImageConvertSettingsPanel;
class OutputDirectoryCard;
class OutputFileNameCard;

class ImageConvertPage final : public ConvertPageFrame {
  Q_OBJECT

 public:
  explicit ImageConvertPage(ConvertServices services = {}, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  [[nodiscard]] const QString& targetFormat() const { return format_; }
  [[nodiscard]] const std::optional<ImageConvertResult>& result() const { return result_; }
  [[nodiscard]] bool isConverting() const { return converting_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }
  [[nodiscard]] QString outputFileNameText() const;
  void setOutputFileNameText(const QString& text);

  void pickFile();
  void dropFile(const QString& path);
  // Accepts the path without a format check; dropFile() makes that check before it calls this.
  void selectInput(const QString& path);
  void clearFile();
  void pickOutputDir();
  void updateTargetFormat(const QString& format);
  void setQuality(int quality);
  void setLossless(bool lossless);
  // Returns at once without an input or while a run is on. A local output problem ends it with a
  // failed result before the coordinator is called.
  QCoro::Task<> startConvert();

 protected:
  void render() override;

 private:
  [[nodiscard]] QString defaultOutputFileName(const QString& input) const;
  [[nodiscard]] QString normalizedOutputFileName() const;

  // Must stay above coordinator_: members are initialised in the order of declaration, and the
  // coordinator is built from this one.
  ConvertCapabilityPolicy policy_;
  std::unique_ptr<ImageConvertCoordinator> coordinator_;
  std::optional<QString> inputPath_;
  QString format_ = QStringLiteral("PNG");
  int quality_ = 85;
  bool lossless_ = false;
  bool converting_ = false;
  std::optional<ImageConvertResult> result_;
  // Empty means that the next chosen input sets it to its own folder.
  std::optional<QString> outputDirectory_;
  // Path asked for by the latest run that passed the local check; render() offers to open or
  // reveal a result only inside its folder.
  QString runOutput_;

  // The widgets below belong to their Qt parents and are set once in the constructor, so render()
  // uses them without a null check.
  QLabel* headerTitle_ = nullptr;
  QLabel* headerText_ = nullptr;
  FileDropZone* dropZone_ = nullptr;
  ImageConvertFilePreview* preview_ = nullptr;
  OutputDirectoryCard* folder_ = nullptr;
  OutputFileNameCard* name_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* ring_ = nullptr;
  ConvertProgressIndicator* progress_ = nullptr;
  ConvertResultCard* resultCard_ = nullptr;
  QWidget* snackRoom_ = nullptr;
  ImageConvertSettingsPanel* panel_ = nullptr;
};

}  // namespace features::convert_tools
