#pragma once

// The frame of the one-file node-agent pages (audio, video, video to GIF, HEIC, SVG, ICO): the
// offline card, the header, the drop zone, the output folder, a page's own preview, progress and
// the result card in the main column; the page's settings beside or below; clear and start at the
// bottom. Each run proposes a free output name to the node agent and shows the path it reports.

#include "features/tools/convert/domain/convert_answer.h"
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::convert_tools {

class ConvertActionBottomBar;
class ConvertProgressIndicator;
class ConvertResultCard;
class FileDropZone;
class OutputDirectoryCard;

struct KeyedText final {
  const char* key;
  QString fallback;
};

struct SingleConvertLook final {
  QString prefix;
  KeyedText title;
  QString headerIcon;
  KeyedText headerDescription;
  KeyedText offlineBanner;
  KeyedText offlineOnStart;
  QString dropIcon;
  KeyedText dropTitle;
  KeyedText dropSubtitle;
  KeyedText pickerTitle;
  QStringList acceptedExtensions;
  bool showPreview = false;
  int dropHeight = 280;
  double progress = -1;  // the fixed value the card shows; the node agent reports none
  KeyedText progressText;
  // HEIC, SVG and ICO: app feedback besides the card, the requested path when none comes back,
  // and the offline answer as a warning.
  bool postsFeedback = false;
  bool folderInMain = true;  // audio and video: the output folder card under the drop zone
  bool hasOutputFolder = true;
};

class SingleConvertPage : public ConvertPageFrame {
  Q_OBJECT

 public:
  SingleConvertPage(SingleConvertLook look, ConvertServices services, QWidget* parent);

  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }
  [[nodiscard]] const std::optional<QString>& outputPath() const { return outputPath_; }
  [[nodiscard]] const std::optional<QString>& errorMessage() const { return errorMessage_; }
  [[nodiscard]] std::optional<qint64> outputSize() const { return outputSize_; }
  [[nodiscard]] bool isConverting() const { return converting_; }
  [[nodiscard]] bool succeeded() const { return succeeded_; }
  [[nodiscard]] FileDropZone* dropZone() const { return dropZone_; }

  void pickFile();
  void pickOutputDir();
  // Takes the file as a pick would (its size read, the result cleared).
  QCoro::Task<> chooseFile(QString path);
  void clearFile();
  QCoro::Task<> startConvert();

  using RunOutcome = ConvertAnswer;

 protected:

  // The page's parts.
  [[nodiscard]] virtual QWidget* buildSettingsPane() = 0;
  virtual void renderSettings() = 0;
  [[nodiscard]] virtual QWidget* buildPreview() { return nullptr; }
  virtual void renderPreview() {}
  // The output path wanted for the input (before it is made free).
  [[nodiscard]] virtual QString wantedOutputPath(const QString& input) const = 0;
  virtual QCoro::Task<RunOutcome> send(QString input, QString output) = 0;
  // Extra work when a file is chosen (the video length); runs before the state changes.
  virtual QCoro::Task<> prepareFile(QString) { co_return; }
  virtual void fileChosen() {}
  [[nodiscard]] virtual QString successText() const = 0;
  [[nodiscard]] virtual QString failureText(const QString& error) const = 0;
  [[nodiscard]] virtual QString refusedWithoutError() const;
  [[nodiscard]] virtual QString successFeedback() const { return successText(); }

  [[nodiscard]] const SingleConvertLook& look() const { return look_; }
  [[nodiscard]] QString lookText(const KeyedText& text) const;
  [[nodiscard]] QString outputFolder() const;
  [[nodiscard]] bool resultShown() const { return succeeded_ || errorMessage_.has_value(); }
  [[nodiscard]] std::optional<qint64> inputSize() const { return inputSize_; }
  void setBottom(ConvertActionBottomBar* bar);
  void render() final;

 private:
  SingleConvertLook look_;
  std::optional<QString> inputPath_;
  std::uint64_t pick_ = 0;  // raised by each file chosen and by clearFile()
  std::optional<qint64> inputSize_;
  std::optional<QString> outputDirectory_;
  bool converting_ = false;
  bool succeeded_ = false;
  std::optional<QString> outputPath_;
  std::optional<QString> errorMessage_;
  std::optional<qint64> outputSize_;
  QString runFolder_;

  ConvertResultCard* offline_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerText_ = nullptr;
  FileDropZone* dropZone_ = nullptr;
  OutputDirectoryCard* folderCard_ = nullptr;
  QWidget* preview_ = nullptr;
  ConvertProgressIndicator* progress_ = nullptr;
  ConvertResultCard* failure_ = nullptr;
  ConvertResultCard* success_ = nullptr;
  ConvertActionBottomBar* bottom_ = nullptr;
};

}  // namespace features::convert_tools
