#include "features/settings/presentation/network/network_visuals.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QLabel>
#include <QToolButton>
#include <QVariant>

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
  return toQColor(scheme.primary);
}

NetworkColorOf networkColor(NetworkTone tone) {
  return [tone](const QWidget* w) { return networkToneColor(w, tone); };
}

void setNetworkIcon(QLabel* label, const QString& name, int size, NetworkColorOf color) {
  label->setFixedSize(size, size);
  label->setProperty("networkIconName", name);
  auto apply = [label, name, size, color] {
    if (label->property("networkIconName").toString() != name) return;
    label->setPixmap(core::theme::MaterialIcons::pixmap(name, size, color(label), label->devicePixelRatioF()));
  };
  apply();
  core::theme::onThemeChange(label, apply);
}

QLabel* networkIcon(QWidget* parent, const QString& name, int size, NetworkColorOf color) {
  auto* label = new QLabel(parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  setNetworkIcon(label, name, size, std::move(color));
  return label;
}

QToolButton* networkIconButton(QWidget* parent, const QString& objectName, const QString& icon, const QString& tip,
                               int iconSize) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAccessibleName(tip);
  core::widgets::setPlainToolTip(button, tip);
  core::theme::setVariant(button, "variant", "icon");
  button->setIconSize(QSize(iconSize, iconSize));
  core::theme::onThemeChange(button, [button, icon, iconSize] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, networkToneColor(button, NetworkTone::primary), iconSize));
  });
  return button;
}

void setNetworkLabelTone(QLabel* label, std::optional<NetworkTone> tone) {
  const int wanted = tone ? static_cast<int>(*tone) : -1;
  const QVariant had = label->property("networkTone");
  label->setProperty("networkTone", wanted);
  auto apply = [label] {
    const int t = label->property("networkTone").toInt();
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
  if (box->objectName().isEmpty()) box->setObjectName(QStringLiteral("network_box"));
  box->setAttribute(Qt::WA_StyledBackground);
  core::theme::onThemeChange(box, [box, tone, radius] {
    const auto& s = ThemeContextX::statusVisual(box);
    core::theme::Argb background = s.infoBackground;
    core::theme::Argb border = s.infoBorder;
    if (tone == NetworkTone::warning) {
      background = s.warningBackground;
      border = s.warningBorder;
    } else if (tone == NetworkTone::error) {
      background = s.errorBackground;
      border = s.errorBorder;
    } else if (tone == NetworkTone::success) {
      background = s.successBackground;
      border = s.successBorder;
    } else if (tone == NetworkTone::neutral) {
      background = s.neutralBackground;
      border = s.neutralBackground;
    }
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                           .arg(box->objectName(), toQColor(background).name(QColor::HexArgb),
                                toQColor(border).name(QColor::HexArgb))
                           .arg(radius));
  });
}

}  // namespace features::settings
