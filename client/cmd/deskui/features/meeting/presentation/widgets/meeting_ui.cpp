/*
 * Builds the small themed controls shared by the meeting screens and paints their icons in colours
 * of the current theme. A button or icon factory stores the icon's name and tone as dynamic
 * properties on the widget and registers a callback with onThemeChange. That callback reads both
 * properties back and hands them to the matching setter, which stores them again and draws. So a
 * setter called later decides what the next theme change redraws, and a caller needs no theme
 * handling of its own.
 */
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include "core/theme/app_style.h"
#include "core/theme/visual_tokens.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace features::meeting {

// Two palettes feed the tones: error, success, warning, neutral and info come from the status
// visuals, the rest from the colour scheme.
QColor meetingToneColor(const QWidget* context, MeetingTone tone) {
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  switch (tone) {
    case MeetingTone::primary:
      return core::theme::toQColor(scheme.primary);
    case MeetingTone::onPrimary:
      return core::theme::toQColor(scheme.onPrimary);
    case MeetingTone::onError:
      return core::theme::toQColor(scheme.onError);
    case MeetingTone::error:
      return core::theme::toQColor(status.error);
    case MeetingTone::success:
      return core::theme::toQColor(status.success);
    case MeetingTone::warning:
      return core::theme::toQColor(status.warning);
    case MeetingTone::neutral:
      return core::theme::toQColor(status.neutral);
    case MeetingTone::info:
      return core::theme::toQColor(status.info);
    case MeetingTone::hint:
      return core::theme::toQColor(scheme.onSurfaceVariant);
  }
  // Reached by a value outside the enumerators, for instance one cast from a stored integer; the
  // switch has no default.
  return core::theme::toQColor(scheme.primary);
}

void setMeetingButtonIcon(QPushButton* button, const QString& icon, MeetingTone tone) {
  button->setProperty("meetingIcon", icon);
  button->setProperty("meetingTone", static_cast<int>(tone));
  // An empty name clears the icon. The properties are already stored by then, so a theme change
  // keeps the button without one.
  if (icon.isEmpty()) {
    button->setIcon(QIcon());
    return;
  }
  button->setIcon(core::theme::MaterialIcons::icon(icon, meetingToneColor(button, tone), 18));
}

QPushButton* meetingButton(QWidget* parent, const QString& key, const char* variant, const QString& icon,
                           MeetingTone iconTone) {
  auto* button = new QPushButton(parent);
  button->setObjectName(key);
  // An outlined button is the one without a variant property; qstrcmp gives 0 on equal strings.
  if (qstrcmp(variant, "outlined") != 0) {
    button->setProperty("variant", QString::fromLatin1(variant));
  }
  // Inside a QDialog a push button is auto-default unless told otherwise, and could then take an
  // Enter pressed in a field.
  button->setAutoDefault(false);
  button->setProperty("meetingIcon", icon);
  button->setProperty("meetingTone", static_cast<int>(iconTone));
  core::theme::onThemeChange(button, [button] {
    setMeetingButtonIcon(button, button->property("meetingIcon").toString(),
                         static_cast<MeetingTone>(button->property("meetingTone").toInt()));
  });
  return button;
}

void setMeetingToolIcon(QToolButton* button, const QString& icon, MeetingTone tone, int iconSize) {
  button->setProperty("meetingIcon", icon);
  button->setProperty("meetingTone", static_cast<int>(tone));
  button->setIcon(core::theme::MaterialIcons::icon(icon, meetingToneColor(button, tone), iconSize));
  button->setIconSize(QSize(iconSize, iconSize));
}

QToolButton* meetingIconButton(QWidget* parent, const QString& key, const QString& icon, MeetingTone tone, int iconSize) {
  auto* button = new QToolButton(parent);
  button->setObjectName(key);
  button->setAutoRaise(true);
  core::theme::setVariant(button, "variant", "icon");
  // A menu opens from the whole button; no arrow beside the icon.
  button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
  button->setProperty("meetingIcon", icon);
  button->setProperty("meetingTone", static_cast<int>(tone));
  // The size is captured at creation, while name and tone are read from the properties at each
  // theme change.
  core::theme::onThemeChange(button, [button, iconSize] {
    setMeetingToolIcon(button, button->property("meetingIcon").toString(),
                       static_cast<MeetingTone>(button->property("meetingTone").toInt()), iconSize);
  });
  return button;
}

void setMeetingIcon(QLabel* label, const QString& icon, int size, MeetingTone tone) {
  label->setProperty("meetingIcon", icon);
  label->setProperty("meetingTone", static_cast<int>(tone));
  // Drawn for the label's device pixel ratio, so that the icon stays sharp on a scaled screen.
  label->setPixmap(core::theme::MaterialIcons::pixmap(icon, size, meetingToneColor(label, tone), label->devicePixelRatioF()));
}

QLabel* meetingIcon(QWidget* parent, const QString& icon, int size, MeetingTone tone) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setProperty("meetingIcon", icon);
  label->setProperty("meetingTone", static_cast<int>(tone));
  core::theme::onThemeChange(label, [label, size] {
    setMeetingIcon(label, label->property("meetingIcon").toString(), size,
                   static_cast<MeetingTone>(label->property("meetingTone").toInt()));
  });
  return label;
}

core::widgets::ElidedText* meetingElidedLine(QWidget* parent, const QString& text, core::theme::TextRole role) {
  auto* line = new core::widgets::ElidedText(text, parent);
  line->setMaxLines(1);
  line->setTextRole(role);
  // Ignored makes the layout disregard the text's own width, so a long title cannot widen its
  // parent. setSizePolicy replaces the whole policy, which is why height-for-width is set on the
  // new one.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  line->setSizePolicy(policy);
  line->setMinimumWidth(24);
  return line;
}

QWidget* meetingDivider(QWidget* parent, bool vertical) {
  auto* line = new QWidget(parent);
  // Has the style sheet's background painted on a bare widget; the line is nothing but that
  // background.
  line->setAttribute(Qt::WA_StyledBackground, true);
  if (vertical) {
    line->setFixedWidth(1);
  } else {
    line->setFixedHeight(1);
  }
  core::theme::onThemeChange(line, [line] {
    const auto& scheme = core::theme::ThemeContextX::scheme(line);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(core::theme::cssColor(scheme.outlineVariant)));
  });
  return line;
}

}  // namespace features::meeting
