#pragma once

// Stamps a text watermark on one PDF through the node agent, into a new file beside the input or
// in a chosen folder: text, one of three positions, font size, opacity and rotation.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace features::document_tools {

class DocumentDropZone;
class ProcessResultCard;
class ToolStartButton;

class PdfWatermarkPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit PdfWatermarkPage(DocumentOperations& gateway, QWidget* parent = nullptr);

  void pickFile();
  void pickOutputDir();
  void setInput(const QString& path);
  void setOutputFolder(const QString& folder);
  void setWatermarkText(const QString& text);
  void setPosition(WatermarkPlace position);
  void setFontSize(int size);
  void setOpacity(double opacity);
  void setRotation(double degrees);
  QCoro::Task<> process();

  // The request's watermark as the page would send it now.
  [[nodiscard]] PdfTextWatermark watermarkConfig() const;
  // <folder>/<input name without its last extension>_watermark.pdf, made free so nothing is replaced.
  [[nodiscard]] QString proposedOutputPath() const;
  [[nodiscard]] const std::optional<QString>& resultPath() const { return resultPath_; }
  [[nodiscard]] bool resultOpenable() const;
  [[nodiscard]] bool isProcessing() const { return processing_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DocumentOperations& gateway_;
  std::optional<QString> input_;
  std::optional<QString> outputFolder_;
  std::optional<QString> runFolder_;
  QString text_ = QStringLiteral("CONFIDENTIAL");
  WatermarkPlace position_ = WatermarkPlace::center;
  double opacity_ = 0.3;
  double rotation_ = 0;
  int fontSize_ = 36;
  bool processing_ = false;
  std::optional<QString> resultPath_;

  QBoxLayout* columns_ = nullptr;
  QWidget* optionsPanel_ = nullptr;
  QStackedWidget* fileSide_ = nullptr;
  DocumentDropZone* dropZone_ = nullptr;
  QLabel* fileName_ = nullptr;
  QPushButton* changeButton_ = nullptr;
  QPushButton* folderButton_ = nullptr;
  ProcessResultCard* resultCard_ = nullptr;
  QLabel* optionsTitle_ = nullptr;
  QLineEdit* textField_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QButtonGroup* positions_ = nullptr;
  struct SliderRow {
    QLabel* name;
    QLabel* value;
    QSlider* slider;
  };
  SliderRow fontRow_{};
  SliderRow opacityRow_{};
  SliderRow rotationRow_{};
  ToolStartButton* applyButton_ = nullptr;
};

}  // namespace features::document_tools
