/*
 * Turns the network settings' tone values into theme colours for icons, labels and boxes. Colours
 * are looked up from the theme of the widget passed in at the time of painting or styling, not
 * stored, so icon and box getters can be asked again later. Labels work differently: their tone is
 * kept as a property on the label, and a theme handler reads it back.
 */
#include "features/settings/presentation/network/network_visuals.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/themed_parts.h"

#include <QLabel>
#include <QVariant>

#include <utility>

namespace features::settings {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor networkToneColor(const QWidget* context, NetworkTone tone) {
  const auto& status = ThemeContextX::statusVisual(context);
  const auto& scheme = ThemeContextX::scheme(context);
  switch (tone) {
    case NetworkTone::primary:
      return toQColor(scheme.primary);
    case NetworkTone::secondary:
      return toQColor(scheme.secondary);
    case NetworkTone::success:
      return toQColor(status.success);
    case NetworkTone::warning:
      return toQColor(status.warning);
    case NetworkTone::error:
      return toQColor(status.error);
    case NetworkTone::neutral:
      return toQColor(status.neutral);
  }
  // Reached only by a value outside the enumerators, such as one cast from a bad integer; it then
  // takes the primary colour.
  return toQColor(scheme.primary);
}

NetworkColorOf networkColor(NetworkTone tone) {
  return [tone](const QWidget* w) { return networkToneColor(w, tone); };
}

core::widgets::ThemedIcon* networkIcon(QWidget* parent, const QString& name, int size, NetworkColorOf color) {
  auto* icon = new core::widgets::ThemedIcon(parent, name, size, std::move(color));
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  return icon;
}

void setNetworkLabelTone(QLabel* label, std::optional<NetworkTone> tone) {
  const int wanted = tone ? static_cast<int>(*tone) : -1;
  // Read before the property is overwritten: an invalid value means that this label has no theme
  // handler yet. Later calls just change the property, so handlers do not pile up.
  const QVariant had = label->property("networkTone");
  label->setProperty("networkTone", wanted);
  auto apply = [label] {
    const int t = label->property("networkTone").toInt();
    // Tones count from 0, so -1 is free to mean none: warning is stored as 3, while an empty tone
    // stores -1 and clears the style sheet.
    if (t < 0) {
      label->setStyleSheet(QString());
      return;
    }
    const auto& s = ThemeContextX::statusVisual(label);
    const auto tone = static_cast<NetworkTone>(t);
    const QColor color = tone == NetworkTone::warning ? toQColor(s.warningText)
                         : tone == NetworkTone::error ? toQColor(s.errorText)
                                                      : networkToneColor(label, tone);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  };
  if (!had.isValid()) core::theme::onThemeChange(label, apply);
  apply();
}

void styleNetworkBox(QWidget* box, NetworkTone tone, int radius) {
  // Primary and secondary boxes take the info colours; a neutral box has no border of its own.
  const auto colours = [tone](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    switch (tone) {
      case NetworkTone::warning:
        return std::pair{s.warningBackground, s.warningBorder};
      case NetworkTone::error:
        return std::pair{s.errorBackground, s.errorBorder};
      case NetworkTone::success:
        return std::pair{s.successBackground, s.successBorder};
      case NetworkTone::neutral:
        return std::pair{s.neutralBackground, s.neutralBackground};
      case NetworkTone::primary:
      case NetworkTone::secondary:
        break;
    }
    return std::pair{s.infoBackground, s.infoBorder};
  };
  // Both getters copy the lookup, so neither depends on this call's stack.
  core::widgets::styleBox(
      box, QStringLiteral("network_box"), [colours](const QWidget* w) { return toQColor(colours(w).first); },
      [colours](const QWidget* w) { return toQColor(colours(w).second); }, 1, radius);
}

}  // namespace features::settings
