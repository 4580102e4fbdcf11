#pragma once

// Collects PDF files into an ordered list, each with an optional page range, and merges them into
// one file through the local PDF engine.

#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace features::document_tools {

class DocumentDropZone;
class EntryListView;
class OutputFolderTile;
class StatisticsBox;
class ToolStartButton;
class OptionCard;
struct PdfToolPanes;

struct PDFFile final {
  quint64 id = 0;
  QString name;
  QString path;
  qint64 size = 0;
  qint64 pageCount = 0;
  std::optional<QString> pageRange;
  // What keeps it out of a merge (unreadable, locked, damaged, no pages), found when it was added.
  std::optional<PdfProblem> problem;
  [[nodiscard]] QString formattedSize() const;
};

class PDFMergePage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit PDFMergePage(QWidget* parent = nullptr);

  [[nodiscard]] const QList<PDFFile>& files() const { return files_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] QLineEdit* outputName() const { return outputName_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }

  QCoro::Task<> selectFiles();
  QCoro::Task<> addFilesFromPaths(QStringList paths);
  void removeFile(quint64 id);
  void clearFiles();
  void reorder(int oldIndex, int newIndex);
  // The range dialog's OK: a blank text means all pages.
  void setPageRange(quint64 id, const QString& text);
  void selectOutputDirectory();
  QCoro::Task<> startMerge();
  [[nodiscard]] qint64 totalPages() const;
  [[nodiscard]] QString totalSizeFormatted() const;

 protected:
  void render() override;

 private:
  void setupSettings(const PdfToolPanes& panes);
  QWidget* buildCard(const PDFFile& file);
  void openRangeDialog(quint64 id);
  QCoro::Task<> appendFile(QString path, QString name, qint64 size);

  QList<PDFFile> files_;
  quint64 nextId_ = 1;
  bool processing_ = false;
  bool cardsDirty_ = true;
  std::optional<QString> outputDirectory_;

  QToolButton* clear_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* bannerTitle_ = nullptr;
  QLabel* bannerDesc_ = nullptr;
  DocumentDropZone* dropZone_ = nullptr;
  QLabel* countBadge_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QLabel* hint_ = nullptr;
  EntryListView* list_ = nullptr;
  QLabel* settingsTitle_ = nullptr;
  OptionCard* nameCard_ = nullptr;
  OptionCard* dirCard_ = nullptr;
  QLineEdit* outputName_ = nullptr;
  QLabel* nameNote_ = nullptr;
  OutputFolderTile* folderTile_ = nullptr;
  StatisticsBox* stats_ = nullptr;
  ToolStartButton* start_ = nullptr;
};

}  // namespace features::document_tools
