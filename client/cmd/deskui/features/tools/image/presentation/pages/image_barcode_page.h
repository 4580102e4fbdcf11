#pragma once

// Makes one barcode: content, symbology, size, colours, the readable line and the format, a live
// preview that validates as the user types, and a save into a chosen folder that never overwrites.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QPushButton;

namespace features::image_tools {

class ColorPickerTile;
class ControlledSettingTextField;
class ImageBarcodePreview;
class OutputFolderRow;
class SelectSettingTileBase;
class SliderSettingTile;
class SwitchSettingTile;
class BarcodeSymbology;

// The per-type texts of both barcode pages.
struct BarcodeTypeTexts final {
  const char* descriptionKey;
  const char* descriptionFallback;
  const char* hintKey;
  const char* hintFallback;
  const char* sample;
};
[[nodiscard]] BarcodeTypeTexts barcodeTypeTexts(const QString& type);
// The presets of the two colour rows.
[[nodiscard]] QList<QColor> barcodeForegroundPresets();
[[nodiscard]] QList<QColor> barcodeBackgroundPresets();

class ImageBarcodePage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageBarcodePage(QWidget* parent = nullptr);

  [[nodiscard]] const QString& content() const { return content_; }
  [[nodiscard]] const QString& barcodeType() const { return barcodeType_; }
  [[nodiscard]] int barWidth() const { return width_; }
  [[nodiscard]] const std::optional<QString>& barcodeError() const { return barcodeError_; }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }
  [[nodiscard]] bool isSaving() const { return isSaving_; }
  [[nodiscard]] bool canSave() const;

  // What the controls do.
  void editContent(const QString& text);
  void chooseType(const QString& type);
  void setBarSize(int width, int height);
  void setShowText(bool on);
  void setOutputFormat(const QString& format);
  void selectOutputDir();
  QCoro::Task<> saveBarcode();

  [[nodiscard]] QString helperText() const;
  [[nodiscard]] QString hintText() const;
  // "Invalid" errors read as the page's own text; others unchanged.
  [[nodiscard]] QString errorMessage(const QString& error) const;
  [[nodiscard]] ImageBarcodePreview* preview() const { return preview_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }
  [[nodiscard]] ControlledSettingTextField* contentField() const { return contentField_; }

 protected:
  QWidget* build() override;
  void refresh() override;

 private:
  void setBarcodeError(const QString& error);

  QString content_ = QStringLiteral("1234567890");
  QString barcodeType_ = QStringLiteral("Code128");
  int width_ = 300;
  int height_ = 100;
  QColor foreground_ = Qt::black;
  QColor background_ = Qt::white;
  bool showText_ = true;
  QString outputFormat_ = QStringLiteral("png");
  QString outputDir_;
  bool isSaving_ = false;
  std::optional<QString> barcodeError_;

  ImageBarcodePreview* preview_ = nullptr;
  ControlledSettingTextField* contentField_ = nullptr;
  QLabel* helper_ = nullptr;
  SelectSettingTileBase* typeTile_ = nullptr;
  SliderSettingTile* widthTile_ = nullptr;
  SliderSettingTile* heightTile_ = nullptr;
  ColorPickerTile* foregroundTile_ = nullptr;
  ColorPickerTile* backgroundTile_ = nullptr;
  SwitchSettingTile* showTextTile_ = nullptr;
  SelectSettingTileBase* formatTile_ = nullptr;
  OutputFolderRow* folderRow_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace features::image_tools
