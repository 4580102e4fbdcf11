#pragma once

// The batch compression tool: files gathered by picker, folder or drop, one quality with optional
// size bounds and an output place, a run that compresses them one after another (cancellable
// between files) and a results view with the summed sizes and the failures.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_compress/compress_models.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace features::image_tools {

class ActionBottomBar;
class ImageGridPreview;
class ProcessResultCard;
class SliderSettingTile;
class SwitchSettingTile;

// The bar above the file grid: the count pill, Add and, with files, Clear.
class FileListHeader final : public QWidget {
  Q_OBJECT

 public:
  FileListHeader(int count, std::function<void()> onAdd, std::function<void()> onClear, QWidget* parent = nullptr);
  void setCount(int count);

 private:
  QLabel* count_ = nullptr;
  QPushButton* clear_ = nullptr;
};

class ImageCompressPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageCompressPage(QWidget* parent = nullptr);

  [[nodiscard]] const QList<CompressFile>& files() const { return files_; }
  [[nodiscard]] bool isCompressing() const { return isCompressing_; }
  [[nodiscard]] bool showsResults() const { return showResults_; }
  [[nodiscard]] const QStringList& failedItems() const { return failedItems_; }
  [[nodiscard]] int quality() const { return quality_; }
  [[nodiscard]] int maxWidth() const { return maxWidth_; }
  [[nodiscard]] int maxHeight() const { return maxHeight_; }

  QCoro::Task<> pickFiles();
  QCoro::Task<> pickFolder();
  QCoro::Task<> dropPaths(QStringList paths);
  QCoro::Task<> startCompress();
  void cancelCompress();
  // Empties the list; during a run it ends the run after the file in flight.
  void clearFiles();
  void removeFile(quint64 id);
  void continueCompress();

  void setQuality(double quality);
  void setLimitMaxSize(bool on);
  void setMaxWidthText(const QString& text);
  void setMaxHeightText(const QString& text);
  void setOutputDirMode(const QString& mode);
  void setSuffix(const QString& suffix);
  void selectOutputDir();

  // "-20%" and the estimate of the summary: quality × total ÷ 100, truncated.
  [[nodiscard]] static qint64 estimatedSize(qint64 total, int quality) { return quality * total / 100; }
  // "a.jpg: x, b.jpg: y, c.jpg: z..." of the first three entries.
  [[nodiscard]] static QString failedItemsText(const QStringList& items);

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  void addPaths(const QStringList& paths);
  // Reads which new files are animations (off the Qt thread) and marks them.
  QCoro::Task<> markAnimations(QList<quint64> ids);
  QWidget* buildDropZone();
  QWidget* buildFileList();
  void showResultsView();
  QWidget* buildResultsView();
  QWidget* buildStatsSummary();
  QWidget* buildSettingsPanel();
  // Keyed tiles: one per listed file, made when it joins and dropped when it goes.
  void syncTiles();
  void syncGrid(QWidget* grid, QList<QPair<quint64, QPointer<ImageGridPreview>>>& tiles, bool results);
  [[nodiscard]] ImageGridPreview::State tileState(const CompressFile& file, bool results);
  void refreshRun();
  qsizetype indexOf(quint64 id) const;

  QList<CompressFile> files_;
  std::uint64_t clearGeneration_ = 0;  // raised by clearFiles(): a listing still running adds nothing after it
  quint64 nextId_ = 1;
  int quality_ = 80;
  bool limitMaxSize_ = false;
  int maxWidth_ = 1920;
  int maxHeight_ = 1080;
  QString maxWidthText_ = QStringLiteral("1920");
  QString maxHeightText_ = QStringLiteral("1080");
  bool isCompressing_ = false;
  bool showResults_ = false;
  bool cancelRequested_ = false;
  QStringList failedItems_;
  QString outputDirMode_ = QStringLiteral("same");
  QString customOutputDir_;
  QString suffix_ = QStringLiteral("_compressed");

  QList<QPair<quint64, QPointer<ImageGridPreview>>> tiles_;
  QPointer<QStackedWidget> content_;
  QPointer<QWidget> grid_;
  QPointer<QWidget> resultsHolder_;
  QPointer<QWidget> results_;
  QPointer<ProcessResultCard> resultCard_;
  QPointer<QLabel> failedLine_;
  QPointer<QWidget> resultGrid_;
  QList<QPair<quint64, QPointer<ImageGridPreview>>> resultTiles_;
  QPointer<FileListHeader> header_;
  QPointer<ActionBottomBar> bar_;
  QPointer<SwitchSettingTile> limitTile_;
  QPointer<QWidget> limitFields_;
  QPointer<OutputLocationSetting> output_;
  QPointer<QLabel> framesNote_;
  QPointer<QLabel> totalValue_;
  QPointer<QLabel> estimateValue_;
  QPointer<QLabel> savingBadge_;
  QPointer<SliderSettingTile> qualityTile_;
};

}  // namespace features::image_tools
