#pragma once

// The QR code tool: a generate tab (content, templates, colours, error correction, a centre logo,
// size and format, a live preview and a save that never overwrites) and a decode tab (pick or
// drop an image, read its QR code, copy the text, open it only when it is a web address).

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_actions.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace features::image_tools {

class ColorPickerTile;
class OutputFolderRow;
class QrCodePreviewView;
class QrDecodeResultPanel;
class QrDecodeUploadPanel;
class SelectSettingTileBase;
class SettingsSection;
class SliderSettingTile;


class ImageQRCodePage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  // 0: generate, 1: decode; other values are bounded to 0 or 1.
  explicit ImageQRCodePage(int initialTab = 0, QWidget* parent = nullptr);

  [[nodiscard]] int currentTab() const { return tab_; }
  [[nodiscard]] const QString& content() const { return content_; }
  [[nodiscard]] QString errorCorrectionLevel() const { return qrShownLevel(level_, logoPath_.has_value()); }
  [[nodiscard]] const std::optional<QString>& logoPath() const { return logoPath_; }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }
  [[nodiscard]] bool isSaving() const { return isSaving_; }
  [[nodiscard]] const std::optional<QString>& decodeImagePath() const { return decodeImagePath_; }
  [[nodiscard]] const std::optional<QString>& decodedContent() const { return decodedContent_; }
  [[nodiscard]] bool isDecoding() const { return isDecoding_; }

  void setTab(int tab);
  void editContent(const QString& text);
  void applyTemplate(const QString& text);
  void chooseLevel(const QString& level);
  void setSize(int size);
  void setOutputFormat(const QString& format);
  void selectLogo();
  void removeLogo();
  void selectOutputDir();
  QCoro::Task<> saveQRCode();
  void selectImageToDecode();
  QCoro::Task<> handleDroppedFilesForDecode(QStringList paths);
  QCoro::Task<> decodeImageFile(QString path);
  void reselectDecodeImage();
  void copyDecodedContent();
  void openDecodedUrl();

  [[nodiscard]] QrCodePreviewView* preview() const { return preview_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] QrDecodeResultPanel* resultPanel() const { return result_; }
  [[nodiscard]] SelectSettingTileBase* levelTile() const { return levelTile_; }

 protected:
  QWidget* build() override;
  void refresh() override;

 private:
  QWidget* buildGeneratePage();
  QWidget* buildDecodePage();

  int tab_ = 0;
  QString content_ = QStringLiteral("https://example.com");
  int size_ = 300;
  QString level_ = QStringLiteral("M");
  QColor foreground_ = Qt::black;
  QColor background_ = Qt::white;
  std::optional<QString> logoPath_;
  double logoSizeRatio_ = 0.2;
  QString outputFormat_ = QStringLiteral("png");
  QString outputDir_;
  bool isSaving_ = false;
  std::optional<QString> decodeImagePath_;
  std::optional<QString> decodedContent_;
  std::optional<QString> decodeFailure_;  // why the last decode found no text
  bool isDecoding_ = false;
  // Drops the answer of a decode that a later pick, drop or reselect replaced.
  quint64 decodeRun_ = 0;
  bool logoSectionOpen_ = false;

  QTabBar* tabBar_ = nullptr;
  QStackedWidget* tabStack_ = nullptr;
  QrCodePreviewView* preview_ = nullptr;
  QPlainTextEdit* contentField_ = nullptr;
  ColorPickerTile* foregroundTile_ = nullptr;
  ColorPickerTile* backgroundTile_ = nullptr;
  QLabel* levelSubtitle_ = nullptr;
  SelectSettingTileBase* levelTile_ = nullptr;
  QLabel* levelNote_ = nullptr;
  SettingsSection* logoSection_ = nullptr;
  QPushButton* logoTile_ = nullptr;
  QrLogoThumbnail* logoThumbnail_ = nullptr;  // decodes the logo off the UI thread
  SliderSettingTile* logoSizeTile_ = nullptr;
  SliderSettingTile* sizeTile_ = nullptr;
  SelectSettingTileBase* formatTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  QPushButton* save_ = nullptr;
  QrDecodeUploadPanel* upload_ = nullptr;
  QrDecodeResultPanel* result_ = nullptr;
};

}  // namespace features::image_tools
