#pragma once

// Writes one QR code image per content line into one folder, each named after its content, with
// one style, level, logo, size and format for all, progress, cancel and a summary that tells an
// all-failed run apart from success.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/batch_code_runner.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace features::image_tools {

class ActionBottomBar;
class BatchProgressPanel;
class ColorPickerTile;
class OutputFolderRow;
class QrLogoThumbnail;
class SelectSettingTileBase;
class SliderSettingTile;

// What each line is rendered with when its turn comes; shared with a run that outlives the page.
struct BatchQrcodeSettings final {
  int size = 300;
  QString level = QStringLiteral("M");
  QColor foreground = Qt::black;
  QColor background = Qt::white;
  QString outputFormat = QStringLiteral("png");
  std::optional<QString> logoPath;
  double logoSizeRatio = 0.2;
};

class ImageBatchQrcodePage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageBatchQrcodePage(QWidget* parent = nullptr);
  ~ImageBatchQrcodePage() override;

  [[nodiscard]] QStringList contentLines() const;
  [[nodiscard]] const BatchQrcodeSettings& settings() const { return *settings_; }
  [[nodiscard]] const BatchCodeRunState& runState() const { return runner_->state(); }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }

  void setInput(const QString& text);
  void chooseLevel(const QString& level);
  void setOutputFormat(const QString& format);
  void selectLogo();
  void removeLogo();
  void selectOutputDir();
  QCoro::Task<> generateBatchQRCodes();
  void cancelBatch();

  [[nodiscard]] QPlainTextEdit* input() const { return input_; }
  [[nodiscard]] BatchProgressPanel* progressPanel() const { return progress_; }
  [[nodiscard]] ActionBottomBar* bottomBar() const { return bar_; }

 protected:
  QWidget* build() override;
  void refresh() override;

 private:
  std::shared_ptr<BatchQrcodeSettings> settings_ = std::make_shared<BatchQrcodeSettings>();
  std::unique_ptr<BatchCodeRunner> runner_;
  QString inputText_;
  QString outputDir_;
  bool logoSectionOpen_ = false;

  QPlainTextEdit* input_ = nullptr;
  QLabel* countChip_ = nullptr;
  QPushButton* clear_ = nullptr;
  BatchProgressPanel* progress_ = nullptr;
  ColorPickerTile* foregroundTile_ = nullptr;
  ColorPickerTile* backgroundTile_ = nullptr;
  QLabel* levelSubtitle_ = nullptr;
  SelectSettingTileBase* levelTile_ = nullptr;
  QLabel* levelNote_ = nullptr;
  QPushButton* logoTile_ = nullptr;
  QrLogoThumbnail* logoThumbnail_ = nullptr;  // decodes the logo off the UI thread
  SliderSettingTile* logoSizeTile_ = nullptr;
  SliderSettingTile* sizeTile_ = nullptr;
  SelectSettingTileBase* formatTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  ActionBottomBar* bar_ = nullptr;
  QLabel* barStatus_ = nullptr;
};

}  // namespace features::image_tools
