#pragma once

// One configurable page that converts one chosen file to one of a few formats through the node
// agent, the route chosen by the input's extension: GIF to video, documents, everything else a
// video container change. The output goes beside the input or into a chosen folder under a name
// the user may edit; the node agent is asked for a free name and the page shows what it wrote.

#include "features/tools/convert/presentation/widgets/convert_page_frame.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

class QComboBox;
class QScrollArea;

namespace features::convert_tools {

class ConvertResultCard;
class OutputDirectoryCard;
class OutputFileNameCard;

struct ConvertToolConfig final {
  QString titleKey;
  QString title;
  QString descriptionKey;
  QString description;
  QString icon;
  QStringList acceptedExtensions;  // lower case, no dot; empty: any file
  QStringList targetFormats;       // upper case; may be empty
  QString defaultFormat;           // empty: the first target format
};

// The input extensions sent to ConvertDocument.
[[nodiscard]] const QStringList& documentInputExtensions();

class ConvertToolPage final : public ConvertPageFrame {
  Q_OBJECT

 public:
  explicit ConvertToolPage(ConvertToolConfig config, ConvertServices services = {}, QWidget* parent = nullptr);

  [[nodiscard]] const ConvertToolConfig& config() const { return config_; }
  [[nodiscard]] const std::optional<QString>& inputPath() const { return inputPath_; }
  [[nodiscard]] const std::optional<QString>& selectedFormat() const { return selectedFormat_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }
  [[nodiscard]] const std::optional<QString>& statusMessage() const { return statusMessage_; }
  [[nodiscard]] std::optional<bool> success() const { return success_; }
  [[nodiscard]] const std::optional<QString>& resultPath() const { return resultPath_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] QString outputFileNameText() const;
  void setOutputFileNameText(const QString& text);

  void pickFile();
  // Takes the file as a pick would.
  void selectFile(const QString& path);
  void pickOutputDirectory();
  void updateOutputFormat(const QString& format);
  [[nodiscard]] QString defaultOutputFileName(const QString& inputPath) const;
  [[nodiscard]] QString normalizedOutputFileName() const;
  QCoro::Task<> process();

 protected:
  void render() override;

 private:
  struct Result {
    std::optional<QString> error;
    std::optional<QString> outputFile;
    // The page's own refusal before any request is local; an answer's error is the service's
    // public text, which names its id and guidance.
    core::feedback::AppFeedbackFailureOrigin origin = core::feedback::AppFeedbackFailureOrigin::service;
    core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::explainsItself;
  };
  QCoro::Task<Result> convertFile(QString extension, QString outputPath, QString target);
  void showConversionResult(const Result& result);
  void showConversionFailure(const QString& message, core::feedback::AppFeedbackFailureOrigin origin,
                             core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::bare);

  ConvertToolConfig config_;
  std::optional<QString> inputPath_;
  std::optional<QString> inputName_;
  std::optional<QString> selectedFormat_;
  bool processing_ = false;
  std::optional<QString> statusMessage_;
  std::optional<bool> success_;
  std::optional<QString> resultPath_;
  std::optional<QString> outputDirectory_;
  QString runFolder_;

  QLabel* headerIcon_ = nullptr;
  QLabel* headerText_ = nullptr;
  CtBox* pickArea_ = nullptr;
  QLabel* pickIcon_ = nullptr;
  QLabel* pickTitle_ = nullptr;
  QLabel* pickHint_ = nullptr;
  QPushButton* changeFile_ = nullptr;
  OutputDirectoryCard* folderCard_ = nullptr;
  OutputFileNameCard* nameCard_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* formatLabel_ = nullptr;
  QComboBox* formats_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* ring_ = nullptr;
  CtBox* resultBox_ = nullptr;
  QLabel* resultIcon_ = nullptr;
  QLabel* resultText_ = nullptr;
  QPushButton* view_ = nullptr;
};

}  // namespace features::convert_tools
