/*
 * Holds the state of one extraction from a loaded document to its result. The document's path,
 * page count and unreadable pages are set together by a load; selection, range text and range
 * error then have to be changed together, which the private helpers take care of. Loading and
 * extracting are coroutines, and separate fields guard them: load_ lets a newer load replace an
 * older one, while processing_ turns a second extraction away.
 */
#pragma once

// Takes one PDF, lets the user choose pages by thumbnails, quick-select chips or a range text that
// stay in step, and writes them in ascending order into a new PDF through the local PDF engine.

#include "features/tools/document/presentation/pages/pdf_page_tools.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QStackedWidget;

namespace features::document_tools {

class DocumentDropZone;
class OptionCard;
class OutputFolderTile;
class PageThumbnailGrid;
class PdfPagePreviews;
class ProcessProgressIndicator;
class ProcessResultCard;
class ToolStartButton;

class PDFExtractPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit PDFExtractPage(QWidget* parent = nullptr);

  // The first four values double as chip indexes, so their order must match the chips; all and
  // none belong to the select-all button.
  enum class Quick { odd, even, first5, last5, all, none };
  [[nodiscard]] const QList<int>& selectedPages() const { return selected_; }
  [[nodiscard]] const std::optional<QString>& rangeError() const { return rangeError_; }
  [[nodiscard]] const std::optional<ProcessResult>& result() const { return result_; }
  [[nodiscard]] QLineEdit* rangeField() const { return rangeField_; }
  [[nodiscard]] int pageCount() const { return pageCount_; }
  [[nodiscard]] const std::optional<QString>& filePath() const { return filePath_; }
  [[nodiscard]] const std::optional<QString>& outputPath() const { return outputPath_; }
  [[nodiscard]] bool isLoadingThumbnails() const { return thumbnails_.loading(); }

  void parsePageRange(const QString& text);
  void quickSelect(Quick which);
  void togglePage(int page);
  void selectFile();
  QCoro::Task<> loadFile(QString path);
  void clearFile();
  // False means that the dialog was cancelled and the path is unchanged.
  bool selectOutputPath();
  QCoro::Task<> startExtract();
  [[nodiscard]] static QString normalizePdfOutputPath(const QString& path);

 protected:
  void render() override;

 private:
  void updatePageRangeText();
  void setSelection(QList<int> pages);

  std::optional<QString> filePath_;
  // Stays 0 for a document that could not be loaded, which disables the quick choices.
  int pageCount_ = 0;
  // The numbers of the pages that cannot be read: selected, they are not extracted.
  QList<qint64> unreadable_;
  ThumbnailLoad thumbnails_;
  // Raised by each load and reset; a load that finds another number after its wait gives up.
  std::uint64_t load_ = 0;
  // Page numbers from 1, in the order of selection and not necessarily ascending.
  QList<int> selected_;
  std::optional<QString> rangeError_;
  // Empty until chosen; starting an extraction then asks for it.
  std::optional<QString> outputPath_;
  bool processing_ = false;
  std::optional<PdfProblem> loadProblem_;
  std::optional<ProcessResult> result_;
  // True while the code itself writes the range field, so that the change is not parsed as typing.
  bool settingRange_ = false;

  QToolButton* reselect_ = nullptr;
  QStackedWidget* fileSide_ = nullptr;
  DocumentDropZone* dropZone_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* pagesChip_ = nullptr;
  QLabel* selectedChip_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QPushButton* selectAll_ = nullptr;
  QWidget* loadingRow_ = nullptr;
  QProgressBar* loadingBar_ = nullptr;
  QLabel* loadingText_ = nullptr;
  PageThumbnailGrid* grid_ = nullptr;
  ProcessResultCard* resultCard_ = nullptr;
  QLabel* optionsTitle_ = nullptr;
  OptionCard* rangeCard_ = nullptr;
  QLineEdit* rangeField_ = nullptr;
  QLabel* rangeNote_ = nullptr;
  QLabel* rangeErrorLabel_ = nullptr;
  OptionCard* quickCard_ = nullptr;
  QList<QPushButton*> chips_;
  OptionCard* outputCard_ = nullptr;
  OutputFolderTile* outputTile_ = nullptr;
  QFrame* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  ProcessProgressIndicator* progress_ = nullptr;
  ToolStartButton* start_ = nullptr;
};

}  // namespace features::document_tools
