#pragma once

// Removes the metadata of a batch of JPEG, PNG and WebP images: files from the picker or dropped
// (folders searched through all their subfolders), a grid with a marker for files that carry EXIF,
// a selection of what to process, orientation, quality, output folder and suffix; each selected
// file is written anew without metadata, never over its input.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::image_tools {

class ControlledSettingTextField;
class MetadataFileTile;
class OutputFolderRow;
class SelectSettingTileBase;
class SliderSettingTile;
class SwitchSettingTile;

enum class MetadataProcessStatus { pending, processing, success, failed };

struct MetadataFileInfo final {
  QString path;
  QString name;
  qint64 size = 0;
  bool hasExif = false;
  QByteArray thumbnail;  // a small JPEG; empty when none could be made
  MetadataProcessStatus status = MetadataProcessStatus::pending;
  std::optional<QString> outputPath;
  // Why the last run failed on it, or what its output lost; shown on its tile.
  QString note;
  bool noteIsError = false;
  // "1023 B", "1.0 KB", "2.4 MB".
  [[nodiscard]] QString formattedSize() const;
};

// What adding a file reads: size, the EXIF marker and the thumbnail (off the Qt thread). Raises
// core::file::LocalFileError when the file cannot be read.
[[nodiscard]] QCoro::Task<MetadataFileInfo> readMetadataFileInfo(QString path);

class ImageMetadataRemovePage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageMetadataRemovePage(QWidget* parent = nullptr);
  ~ImageMetadataRemovePage() override;

  [[nodiscard]] const QList<MetadataFileInfo>& files() const { return files_; }
  [[nodiscard]] const QStringList& selection() const { return selection_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] bool isScanning() const { return scanning_; }
  [[nodiscard]] int succeeded() const { return succeeded_; }
  [[nodiscard]] int failed() const { return failed_; }
  [[nodiscard]] int finished() const { return finished_; }

  QCoro::Task<> selectFiles();
  // Answers why the file was not added (empty when it was or is already listed).
  QCoro::Task<QString> addFile(QString path);
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  void toggleSelection(const QString& path);
  void toggleSelectAll();
  void removeFile(const QString& path);
  void clearAll();
  void setKeepOrientation(bool on);
  void setQuality(int quality);
  void setOutputLocation(const QString& location);
  void setSuffix(const QString& suffix);
  void selectOutputDir();
  QCoro::Task<> processFiles();

  [[nodiscard]] QPushButton* startButton() const { return start_; }
  // The tiles in the grid's order: one per file, kept while its file stays.
  [[nodiscard]] QList<MetadataFileTile*> tiles() const;

 protected:
  QWidget* build() override;
  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MetadataFileInfo* find(const QString& path);
  void showTiles();
  // One warning for the inputs of a pick or drop that were not added, with their reasons.
  void reportSkipped(const QStringList& reasons);

  QList<MetadataFileInfo> files_;
  QStringList selection_;
  QSet<QString> adding_;  // paths being read: a second add of the same path waits for none
  bool dragging_ = false;
  bool scanning_ = false;
  bool keepOrientation_ = true;
  int quality_ = 95;
  QString outputLocation_ = QStringLiteral("same");
  QString customFolder_;
  QString suffix_ = QStringLiteral("_clean");
  bool processing_ = false;
  int finished_ = 0;
  int succeeded_ = 0;
  int failed_ = 0;
  bool hadRun_ = false;
  QStringList failures_;  // "name: reason" of the last run

  QToolButton* selectAll_ = nullptr;
  QToolButton* clear_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QWidget* mainContent_ = nullptr;
  QWidget* dragOverlay_ = nullptr;
  QWidget* scanOverlay_ = nullptr;
  QLabel* countChip_ = nullptr;
  QLabel* selectedChip_ = nullptr;
  QWidget* grid_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<MetadataFileTile>> tiles_;
  BatchProgressPanel* progress_ = nullptr;
  SwitchSettingTile* keepTile_ = nullptr;
  SliderSettingTile* qualityTile_ = nullptr;
  SelectSettingTileBase* locationTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  ControlledSettingTextField* suffixField_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace features::image_tools
