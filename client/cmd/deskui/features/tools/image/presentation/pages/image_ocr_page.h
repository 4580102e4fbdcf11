#pragma once

// Text recognition of one picture by the node agent: choose or drop an image, set the engine, the
// languages and three preprocessing switches, read the text with its statistics, copy it, and
// export it as plain text or JSON beside the image or into a chosen folder (never overwriting).

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/image_ocr_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

class ActionBottomBar;
class ImageDropZone;
class OutputFolderRow;
class SelectSettingTileBase;
class SwitchSettingTile;
class FittedImageView;

extern const core::state::Provider<ImageOcrRecognizer> imageOcrRecognizerProvider;

// What an export writes: the text itself, or for "json" the result's keys in their order (with no
// result only "text" and "totalChars"), indented by two spaces.
[[nodiscard]] QByteArray formatImageOcrExportContent(const QString& format, const QString& text,
                                                     const std::optional<ImageOcrResult>& result);
// "same": the image's folder; anything else: the custom folder as it is (possibly empty).
[[nodiscard]] QString imageOcrOutputDirectory(const QString& customFolder, const QString& imagePath,
                                              const QString& location);
// Non-empty lines after trimming; 0 for a blank text.
[[nodiscard]] int imageOcrCountLines(const QString& text);
// (height or 760 when unbounded) − 16, halved, clamped to 280..494.
[[nodiscard]] int imageOcrCompactPanelHeight(std::optional<int> maxHeight);

class ImageOCRPage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageOCRPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& imagePath() const { return imagePath_; }
  [[nodiscard]] const std::optional<QString>& recognizedText() const { return recognizedText_; }
  [[nodiscard]] const QStringList& languages() const { return languages_; }
  [[nodiscard]] bool isRecognizing() const { return isRecognizing_; }
  [[nodiscard]] int lineCount() const { return lineCount_; }
  [[nodiscard]] const QString& outputDirectory() const { return outputDirectory_; }

  void selectFile();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void toggleLanguage(const QString& code, bool on);
  void setOutputFormat(const QString& format);
  void setOutputLocation(const QString& location);
  void reselect();
  QCoro::Task<> startOCR();
  void copyText();
  QCoro::Task<> exportText();
  void selectOutputDir();

  [[nodiscard]] ActionBottomBar* bottomBar() const { return bar_; }
  [[nodiscard]] QLabel* confidenceValue() const { return confidenceValue_; }
  [[nodiscard]] QLabel* linesValue() const { return linesValue_; }

 protected:
  QWidget* build() override;
  void refresh() override;

 private:
  void choose(const QString& path);
  void checkChosenPicture();
  QWidget* buildResultCard();
  QWidget* buildPreviewCard();

  std::optional<QString> imagePath_;
  std::optional<QString> fileName_;
  QString engine_ = QStringLiteral("auto");
  QStringList languages_{QStringLiteral("zh"), QStringLiteral("en")};
  bool detectOrientation_ = true;
  bool layoutAnalysis_ = false;
  bool tableRecognition_ = false;
  QString outputFormat_ = QStringLiteral("text");
  bool isRecognizing_ = false;
  std::optional<QString> recognizedText_;
  std::optional<ImageOcrResult> result_;
  double confidence_ = 0;
  int lineCount_ = 0;
  qint64 processingTimeMs_ = 0;
  QString outputLocation_ = QStringLiteral("same");
  QString outputDirectory_;
  // Drops the answer of a recognition whose image was replaced or cleared meanwhile.
  quint64 run_ = 0;
  // Why the chosen picture cannot be recognised (over the pixel cap), found when it is chosen; the
  // number drops the answer for a picture replaced meanwhile.
  std::exception_ptr unusable_;
  // The chosen picture passed its check (the start is offered only then).
  bool pictureChecked_ = false;
  quint64 pictureCheck_ = 0;

  QStackedWidget* stack_ = nullptr;
  ImageDropZone* dropZone_ = nullptr;
  QLabel* fileNameLabel_ = nullptr;
  FittedImageView* image_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* export_ = nullptr;
  QWidget* stats_ = nullptr;
  QLabel* charsValue_ = nullptr;
  QLabel* linesValue_ = nullptr;
  QLabel* confidenceValue_ = nullptr;
  QLabel* confidenceIcon_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QStackedWidget* resultStack_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  SelectSettingTileBase* engineTile_ = nullptr;
  QList<QPushButton*> languageChips_;
  SwitchSettingTile* orientationTile_ = nullptr;
  SwitchSettingTile* layoutTile_ = nullptr;
  SwitchSettingTile* tableTile_ = nullptr;
  SelectSettingTileBase* formatTile_ = nullptr;
  SelectSettingTileBase* locationTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  ActionBottomBar* bar_ = nullptr;
};

}  // namespace features::image_tools
