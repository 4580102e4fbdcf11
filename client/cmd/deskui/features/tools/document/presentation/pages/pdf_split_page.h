/*
 * Declares a page whose state is kept apart from its widgets. The setters and the two coroutines,
 * loadFile() and startSplit(), change the state fields, and render() carries them over to the
 * widget pointers that the setup methods fill in. The getters expose that state without going
 * through the widgets.
 */
#pragma once

// Loads one PDF, shows its pages, and splits it by a fixed number of pages, by listed ranges or
// into one file per page, through the local PDF engine, with progress and a result card.

#include "features/tools/document/presentation/pages/pdf_page_tools.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <QSet>

#include <optional>

class QHBoxLayout;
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

// The order is relied on: tile indexes are cast to this type, and render() lists its texts in the
// same order.
enum class SplitMode { byPageCount, byRange, eachPage };

class PDFSplitPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit PDFSplitPage(QWidget* parent = nullptr);

  [[nodiscard]] int pageCount() const { return pageCount_; }
  // Returns a reference to the member, so after a wait its value may be that of another file or
  // empty.
  [[nodiscard]] const std::optional<QString>& filePath() const { return filePath_; }
  [[nodiscard]] bool isLoadingThumbnails() const { return thumbnails_.loading(); }
  [[nodiscard]] const std::optional<ProcessResult>& result() const { return result_; }
  [[nodiscard]] bool isSplitting() const { return splitting_; }
  [[nodiscard]] QList<int> selectedPages() const;
  [[nodiscard]] qint64 calculateOutputFileCount() const;

  void setSplitMode(SplitMode mode);
  void setPagesPerFile(qint64 n);
  void setCustomPagesText(const QString& text);
  void setRangeText(const QString& text);
  void setOutputFolder(std::optional<QString> folder);
  void togglePage(int page);

  void selectFile();
  QCoro::Task<> loadFile(QString path);
  void clearFile();
  QCoro::Task<> startSplit();

 protected:
  void render() override;

 private:
  void setupPreview(QWidget* primary);
  void setupOptions(QVBoxLayout* settings, QVBoxLayout* bottom);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void placeCustomField(bool compact);
  // Why the range text gives no page of the loaded file to write, or nothing when it gives one.
  [[nodiscard]] std::optional<QString> rangeProblem() const;

  std::optional<QString> filePath_;
  std::optional<QString> fileName_;
  std::optional<qint64> fileSize_;
  // 0 means no file is loaded or the load failed. Otherwise it is the number of leaves, unreadable
  // ones included.
  int pageCount_ = 0;
  // The numbers of the pages that cannot be read, ascending.
  QList<qint64> unreadable_;
  ThumbnailLoad thumbnails_;
  // Raised by each load and by clearFile(). A load that finds another number after its wait gives
  // up.
  std::uint64_t load_ = 0;
  SplitMode mode_ = SplitMode::byPageCount;
  // At least 1, since it is used as a divisor; setPagesPerFile() guards this.
  qint64 pagesPerFile_ = 1;
  QString rangeText_;
  // Page numbers from 1; an empty set stands for all pages.
  QSet<int> selected_;
  std::optional<QString> outputFolder_;
  bool splitting_ = false;
  // Fraction from 0 to 1, set to 0 at the start of each run.
  double splitProgress_ = 0;
  std::optional<ProcessResult> result_;
  // Set when the loaded file had a problem; filePath_ is set in that case too.
  std::optional<PdfProblem> loadProblem_;

  QToolButton* reselect_ = nullptr;
  QStackedWidget* fileSide_ = nullptr;
  DocumentDropZone* dropZone_ = nullptr;
  // The label that shows fileName_; the two names differ by one underscore.
  QLabel* fileName__ = nullptr;
  QLabel* pagesChip_ = nullptr;
  QLabel* sizeChip_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QLabel* previewHint_ = nullptr;
  QWidget* loadingRow_ = nullptr;
  QProgressBar* loadingBar_ = nullptr;
  QLabel* loadingText_ = nullptr;
  PageThumbnailGrid* grid_ = nullptr;
  ProcessResultCard* resultCard_ = nullptr;
  QLabel* optionsTitle_ = nullptr;
  OptionCard* modeCard_ = nullptr;
  // The parts of one mode tile that render() updates; the labels are children of the button.
  struct ModeTile {
    QPushButton* button;
    QLabel* title;
    QLabel* description;
    QLabel* check;
  };
  QList<ModeTile> modeTiles_;
  OptionCard* countCard_ = nullptr;
  QList<QPushButton*> countButtons_;
  QLineEdit* custom_ = nullptr;
  QWidget* countsBox_ = nullptr;
  // custom_ sits in either this row or the compact one, moved by placeCustomField().
  QHBoxLayout* countRow_ = nullptr;
  QHBoxLayout* compactCountRow_ = nullptr;
  OptionCard* rangeCard_ = nullptr;
  QLabel* rangeInfo_ = nullptr;
  QLineEdit* rangeField_ = nullptr;
  OptionCard* outputCard_ = nullptr;
  QLabel* outputNote_ = nullptr;
  OutputFolderTile* folderTile_ = nullptr;
  QFrame* estimateBox_ = nullptr;
  QLabel* estimate_ = nullptr;
  ProcessProgressIndicator* progress_ = nullptr;
  ToolStartButton* start_ = nullptr;
};

}  // namespace features::document_tools
