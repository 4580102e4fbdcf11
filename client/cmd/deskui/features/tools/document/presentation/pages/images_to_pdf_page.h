#pragma once

// Collects PNG and JPEG images into an ordered list and turns them into one PDF, one page per
// image, with the chosen page size and placement, through the local PDF engine.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/pdf_types.h"

#include <QHash>
#include <QImage>
#include <QSet>

#include <optional>

class QComboBox;
class QCheckBox;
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

// One image of the list; entries are told apart by id, so one file may be added twice.
struct ImageFile final {
  quint64 id = 0;
  QString name;
  QString path;
  qint64 size = 0;
  // "1023 B", "2.9 KB", "1.0 MB".
  [[nodiscard]] QString formattedSize() const;
  [[nodiscard]] static QString formatSize(qint64 bytes);
};

// Whether a path is an existing PNG or JPEG file (extension case ignored).
[[nodiscard]] bool isSupportedImagePath(const QString& path);

class ImagesToPdfPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit ImagesToPdfPage(QWidget* parent = nullptr);

  [[nodiscard]] const QList<ImageFile>& imageFiles() const { return imageFiles_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] const std::optional<QString>& outputDirectory() const { return outputDirectory_; }
  [[nodiscard]] QLineEdit* outputName() const { return outputName_; }
  void setPageSize(PdfImagePageSize size);
  void setFitToPage(bool on);

  void selectFiles();
  void addFiles(const QStringList& paths);
  void removeFile(quint64 id);
  void clearFiles();
  void reorder(int oldIndex, int newIndex);
  void selectOutputDirectory();
  QCoro::Task<> startConvert();
  [[nodiscard]] QString totalSizeFormatted() const;
  // What keeps the entry's file out of a PDF, found when it was added (none while that look runs).
  [[nodiscard]] std::optional<PdfProblem> problemOf(const ImageFile& file) const;
  // Files added whose look has not ended yet.
  [[nodiscard]] bool isInspecting() const { return !inspecting_.isEmpty(); }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupSettings(const PdfToolPanes& panes);
  QWidget* buildCard(const ImageFile& file);
  // Reads each file off the Qt thread once: its thumbnail, or what refuses it.
  QCoro::Task<> inspect(QStringList paths);

  QList<ImageFile> imageFiles_;
  quint64 nextId_ = 1;
  bool processing_ = false;
  std::optional<QString> outputDirectory_;
  PdfImagePageSize pageSize_ = PdfImagePageSize::a4;
  bool fitToPage_ = true;
  bool cardsDirty_ = true;
  struct Inspection final {
    QImage thumbnail;
    std::optional<PdfProblem> problem;
  };
  QHash<QString, Inspection> inspections_;
  // The look in flight per path; an older one that ends later is dropped.
  QHash<QString, quint64> inspecting_;
  quint64 inspectionRun_ = 0;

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
  OptionCard* sizeCard_ = nullptr;
  OptionCard* scaleCard_ = nullptr;
  QLineEdit* outputName_ = nullptr;
  QLabel* nameNote_ = nullptr;
  OutputFolderTile* folderTile_ = nullptr;
  QComboBox* pageSizeBox_ = nullptr;
  QCheckBox* fitSwitch_ = nullptr;
  QLabel* fitSubtitle_ = nullptr;
  StatisticsBox* stats_ = nullptr;
  ToolStartButton* start_ = nullptr;
};

}  // namespace features::document_tools
