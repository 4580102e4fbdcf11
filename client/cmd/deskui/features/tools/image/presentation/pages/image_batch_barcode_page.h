/*
 * Declares the page for batch barcodes and the settings object it shares with its runs. The
 * setters and the tiles change settings_, inputText_ and outputDir_, and refresh() shows them;
 * runner_ holds the progress state. The accessors return references into the page, its settings or
 * its runner, so they must not be kept beyond the page's life.
 */
#pragma once

// Writes one barcode image per content line into one folder, each named after its content, with
// progress, cancel and a summary that tells an all-failed run apart from success.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/batch_code_runner.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace features::image_tools {

class BarcodePreviewView;
class BatchProgressPanel;
class ColorPickerTile;
class OutputFolderRow;
class SelectSettingTileBase;
class SliderSettingTile;
class SwitchSettingTile;

// The settings a line is rendered with when its turn comes; shared with a run that outlives the page.
struct BatchBarcodeSettings final {
  // One of the option values offered by the type tile; the placeholder, the description, the
  // preview and the renderer go by it.
  QString barcodeType = QStringLiteral("Code128");
  // Pixels of the finished image; the page's slider offers 100 to 600, and 50 to 200 for the
  // height.
  int width = 300;
  int height = 100;
  QColor foreground = Qt::black;
  QColor background = Qt::white;
  bool showText = true;
  // Read once when a run starts, unlike the fields above, which are read again for each line.
  QString outputFormat = QStringLiteral("png");
};

class ImageBatchBarcodePage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageBatchBarcodePage(QWidget* parent = nullptr);
  ~ImageBatchBarcodePage() override;

  [[nodiscard]] QStringList contentLines() const;
  // Live view of the shared object: its values change with the next edit, so copy the struct to
  // keep a state.
  [[nodiscard]] const BatchBarcodeSettings& settings() const { return *settings_; }
  [[nodiscard]] const BatchCodeRunState& runState() const { return runner_->state(); }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }
  [[nodiscard]] const QString& previewContent() const { return previewContent_; }

  void setInput(const QString& text);
  void chooseType(const QString& type);
  void setOutputFormat(const QString& format);
  void selectOutputDir();
  // Returns without a result when there are no lines, a run is already active or no folder gets
  // chosen.
  QCoro::Task<> generateBatchBarcodes();
  void cancelBatch();
  [[nodiscard]] QString hintText() const;

  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] BatchProgressPanel* progressPanel() const { return progress_; }
  [[nodiscard]] QPushButton* generateButton() const { return generate_; }
  [[nodiscard]] BarcodePreviewView* previewView() const { return previewView_; }
  [[nodiscard]] QLabel* previewError() const { return previewError_; }

 protected:
  QWidget* build() override;
  void refresh() override;

 private:
  // Never null: created with the page and not replaced, so a run's copy and the page look at the
  // same values.
  std::shared_ptr<BatchBarcodeSettings> settings_ = std::make_shared<BatchBarcodeSettings>();
  // Its callback points back to this page, so the runner is owned here and not shared.
  std::unique_ptr<BatchCodeRunner> runner_;
  // The raw editor text; contentLines() derives the lines from it.
  QString inputText_;
  // The first content line, or empty when there is none.
  QString previewContent_;
  // Empty until a folder is chosen.
  QString outputDir_;

  // This pointer and those below are null until build() has run. They are for access, not
  // ownership, which lies with the Qt widget tree.
  QPlainTextEdit* input_ = nullptr;
  QLabel* countChip_ = nullptr;
  QPushButton* clear_ = nullptr;
  QWidget* previewBlock_ = nullptr;
  // Created as a QFrame, which the QFrame selector of its style sheet in refresh() relies on.
  QWidget* previewBox_ = nullptr;
  BarcodePreviewView* previewView_ = nullptr;
  QLabel* previewError_ = nullptr;
  BatchProgressPanel* progress_ = nullptr;
  SelectSettingTileBase* typeTile_ = nullptr;
  QLabel* typeDescription_ = nullptr;
  SliderSettingTile* widthTile_ = nullptr;
  SliderSettingTile* heightTile_ = nullptr;
  ColorPickerTile* foregroundTile_ = nullptr;
  ColorPickerTile* backgroundTile_ = nullptr;
  SwitchSettingTile* showTextTile_ = nullptr;
  SelectSettingTileBase* formatTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  QPushButton* generate_ = nullptr;
};

}  // namespace features::image_tools
