#pragma once

// The stitch page's side panel: direction (with the column count for a grid), spacing,
// background, size unification with the statistics of the selected images, and output. It keeps
// no state: it shows the page's values and reports each change through its callback.

#include "core/i18n/i18n_service.h"
#include "features/tools/image/presentation/pages/image_stitch/models.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

namespace features::image_tools {

// A square-ish choice tile: an icon above a one-line label, marked when it is the current value.
class StitchOptionTile final : public QToolButton {
  Q_OBJECT

 public:
  StitchOptionTile(const QString& icon, const QString& label, bool current, int labelPoints, QWidget* parent = nullptr);

 private:
  void applyLook();

  QString icon_;
  int labelPoints_;
};

struct StitchSettingsPanelOptions final {
  const QWidget* context = nullptr;  // where the texts are looked up (the page)
  QString direction;
  int gridColumns = 2;
  int spacing = 10;
  std::optional<QColor> backgroundColor;
  QString widthMode;
  QString heightMode;
  QString outputFormat;
  int quality = 90;
  QString outputDir;
  QString suffix;
  QList<StitchImageItem> selectedImages;
  std::function<void(const QString&)> onDirectionChanged;
  std::function<void(int)> onGridColumnsChanged;
  std::function<void(int)> onSpacingChanged;
  std::function<void(const std::optional<QColor>&)> onBackgroundColorChanged;
  std::function<void(const QString&)> onWidthModeChanged;
  std::function<void(const QString&)> onHeightModeChanged;
  std::function<void(const QString&)> onOutputFormatChanged;
  std::function<void(int)> onQualityChanged;
  std::function<void(const QString&)> onSuffixChanged;
  std::function<void()> onSelectOutputDir;
};

class StitchSettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit StitchSettingsPanel(StitchSettingsPanelOptions options, QWidget* parent = nullptr);

  // "宽: 100 ~ 400 (中位数: 300)" and the like; empty without selected images.
  [[nodiscard]] QStringList sizeInfoLines() const { return sizeInfo_; }
  // "目标尺寸: 300×原始"; empty while both modes are "none".
  [[nodiscard]] const QString& targetText() const { return target_; }
  [[nodiscard]] static QString targetSizeText(const QWidget* context, const QList<StitchImageItem>& selected,
                                              const QString& widthMode, const QString& heightMode);

 private:
  QWidget* buildDirectionSection();
  QWidget* buildSpacingSection();
  QWidget* buildBackgroundSection();
  QWidget* buildSizeSection();
  QWidget* buildOutputSection();
  QWidget* buildSizeInfo();
  QComboBox* sizeDropdown(const QString& label, const QString& value, std::function<void(const QString&)> onChanged);
  [[nodiscard]] QString text(const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) const;

  StitchSettingsPanelOptions options_;
  QStringList sizeInfo_;
  QString target_;
};

}  // namespace features::image_tools
