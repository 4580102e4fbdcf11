#pragma once

// What every offscreen render gallery shares: its looks (Simplified Chinese and English, light
// and dark, each with its text table and reading rules), a host that paints the surface colour,
// and the save step that writes the PNG and checks it for content and for what a screen reader
// meets.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_theme.h"
#include "testing/accessibility_walk.h"

#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QImage;

namespace deskui_testing {

struct RenderLook final {
  QString tag;  // "zh_CN" or "en_US"
  core::i18n::Language language;
  QLocale locale;
  bool dark = false;
  QString suffix;  // "<tag>_light" or "<tag>_dark"
  core::i18n::I18nService table;
  AccessibilityRules rules;
  std::shared_ptr<const core::theme::ThemeData> theme;
};

// Each language in light, then in dark. Set the look's locale as the default while drawing it, and
// the C locale again afterwards.
[[nodiscard]] std::vector<RenderLook> renderLooks();

// A host that paints its theme's surface colour.
class RenderPanel final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// More than a dozen colours on a 4 px grid: something was drawn, not just a plain fill.
[[nodiscard]] bool looksDrawn(const QImage& image);

// Draws host with dialog (if any) over it into <dir>/<name>.png and checks the image and the
// accessibility walk of the dialog, else of the host.
void saveRender(QWidget& host, QWidget* dialog, const QString& dir, const QString& name, const AccessibilityRules& rules);

}  // namespace deskui_testing
