#pragma once

// Renders the pages of one PDF into image files through the node agent: the user picks the PDF,
// the output folder, PNG or JPG, the resolution and optionally which pages; the images the node
// agent wrote are listed afterwards. A run cut off by the node agent's loss is offered again once
// it is back; a run that wrote no image is no success.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QFrame;
class QLineEdit;
class QListView;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace core::services {
class NodeAgentReturnWatch;
}  // namespace core::services
namespace core::widgets {
template <class Item>
class KeyedListModel;
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::document_tools {

class ToolStartButton;

// "1-3, 5" → 1–3, 5–5; blank → empty (all pages); none when the text is not a page selection.
[[nodiscard]] std::optional<QList<PdfPageRange>> parsePdfImagePages(const QString& text);

class PdfToImagesPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit PdfToImagesPage(DocumentOperations& gateway, QWidget* parent = nullptr);
  ~PdfToImagesPage() override;

  void pickPdf();
  void pickOutputDir();
  void setInput(const QString& path);
  void setOutputFolder(const QString& folder);
  void setFormat(const QString& format);
  void setResolution(int dpi);
  void setPageSelection(const QString& text);
  QCoro::Task<> convert();

  [[nodiscard]] const std::optional<QString>& inputPdf() const { return input_; }
  [[nodiscard]] const std::optional<QString>& outputFolder() const { return outputFolder_; }
  [[nodiscard]] const QStringList& outputFiles() const { return outputFiles_; }
  [[nodiscard]] int resolution() const { return dpi_; }
  [[nodiscard]] bool isConverting() const { return converting_; }

  // The last run's failure, kept on the page until the next run: why, and what it ran on.
  struct RunFailure {
    enum class Kind {
      failed,
      // The node agent answered success without an image.
      nothingWritten,
      // Cut off by the node agent's loss, and the node agent is back: the run may be run again.
      interrupted,
    };
    QString reason;
    QString input;
    QString folder;
    Kind kind = Kind::failed;
  };
  [[nodiscard]] const std::optional<RunFailure>& lastFailure() const { return failure_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildResults(QVBoxLayout* list);
  void warn(const QString& message);
  void offerRunAgainWhenBack();
  // The PDF's page count when a range asks for a page beyond it; none when every page is there or
  // the count cannot be read here.
  static QCoro::Task<std::optional<qint64>> pdfPagesWhenBeyond(QString input, QList<PdfPageRange> ranges);

  DocumentOperations& gateway_;
  std::optional<QString> input_;
  std::optional<QString> outputFolder_;
  QString format_ = QStringLiteral("png");
  int dpi_ = 150;
  bool converting_ = false;
  QStringList outputFiles_;
  std::optional<RunFailure> failure_;
  std::unique_ptr<core::services::NodeAgentReturnWatch> returnWatch_;
  QString pageText_;

  QLabel* headerTitle_ = nullptr;
  QLabel* headerDescription_ = nullptr;
  QBoxLayout* columns_ = nullptr;
  QLabel* inputHeading_ = nullptr;
  QPushButton* pickButton_ = nullptr;
  QLabel* inputPath_ = nullptr;
  QLabel* folderHeading_ = nullptr;
  QLabel* folderPath_ = nullptr;
  QPushButton* folderButton_ = nullptr;
  QLabel* formatHeading_ = nullptr;
  QButtonGroup* formats_ = nullptr;
  QLabel* dpiHeading_ = nullptr;
  QLabel* dpiValue_ = nullptr;
  QSlider* dpiSlider_ = nullptr;
  QLabel* pagesHeading_ = nullptr;
  QLineEdit* pagesField_ = nullptr;
  QWidget* results_ = nullptr;
  QFrame* emptyBox_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QFrame* failureBox_ = nullptr;
  QLabel* failureTitle_ = nullptr;
  core::widgets::OutsideTextLabel* failureReason_ = nullptr;
  QLabel* failureSubject_ = nullptr;
  QPushButton* runAgainButton_ = nullptr;
  QLabel* outputsHeading_ = nullptr;
  QListView* outputsView_ = nullptr;
  core::widgets::KeyedListModel<QString>* outputs_ = nullptr;
  ToolStartButton* convertButton_ = nullptr;
};

}  // namespace features::document_tools
