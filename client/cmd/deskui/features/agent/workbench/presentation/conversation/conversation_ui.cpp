/*
 * Turns translation keys, theme colours and icon names into ready strings and Qt widgets.
 * Translations and theme data are looked up from the widget passed in, while the label and button
 * builders take finished strings and colours, so a caller resolves those first and builds
 * afterwards. A text label gets its colour as a fixed style-sheet value, so it does not follow a
 * later theme change by itself.
 */
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"

#include <QLabel>
#include <QToolButton>

namespace features::agent::conversation {

QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  // Keys are read as Latin-1, the fallbacks as UTF-8 because they may hold Chinese text.
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

const core::theme::ThemeData& themeOf(const QWidget* context) { return core::theme::ThemeContextX::theme(context); }

QString css(core::theme::Argb argb) { return css(core::theme::toQColor(argb)); }

QString css(const QColor& color) {
  // Channels are written as integers and alpha as a fraction with three decimals and a point in
  // any locale: black at alpha 0.12 becomes rgba(0,0,0,0.120).
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 3));
}

QLabel* textLabel(const QString& content, int px, const QColor& color, int weight, QWidget* parent) {
  auto* label = new QLabel(content, parent);
  label->setWordWrap(true);
  // Content with tags in it is shown literally; a QLabel would otherwise guess the format from the
  // text.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(px);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(css(color)));
  return label;
}

QLabel* iconLabel(const char* icon, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  core::theme::MaterialIcons::setOn(label, QString::fromLatin1(icon), size, color);
  return label;
}

QToolButton* iconButton(const char* icon, const QString& tooltip, const QColor& color, int iconSize, int minSize,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(core::theme::MaterialIcons::icon(QString::fromLatin1(icon), color, iconSize));
  button->setIconSize(QSize(iconSize, iconSize));
  button->setMinimumSize(minSize, minSize);
  button->setAutoRaise(true);
  core::widgets::setPlainToolTip(button, tooltip);
  // The button has no text of its own, so without this name a screen reader would have nothing to
  // announce.
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace features::agent::conversation
