#pragma once

// What the meeting widgets share: the text lookup (called mtr so that it never meets QObject::tr),
// buttons and icons that follow the theme, and the colours of the status visuals.

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/visual_tokens.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
namespace core::widgets {
class ElidedText;
}
class QToolButton;
class QWidget;

namespace features::meeting {

using MeetingTable = std::optional<core::i18n::I18nService>;

[[nodiscard]] inline QString mtr(const MeetingTable& table, const char* key, const char* fallback,
                                 const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}
[[nodiscard]] inline QString mtr(const QWidget* context, const char* key, const char* fallback,
                                 const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Which colour of the theme a control takes.
enum class MeetingTone { primary, onPrimary, onError, error, success, warning, neutral, info, hint };
[[nodiscard]] QColor meetingToneColor(const QWidget* context, MeetingTone tone);

// variant: "filled", "tonal", "text", "outlined" (plain) or "danger".
[[nodiscard]] QPushButton* meetingButton(QWidget* parent, const QString& key, const char* variant, const QString& icon,
                                         MeetingTone iconTone = MeetingTone::primary);
// The icon of a button, again, in another tone or shape (follows theme changes).
void setMeetingButtonIcon(QPushButton* button, const QString& icon, MeetingTone tone);
[[nodiscard]] QToolButton* meetingIconButton(QWidget* parent, const QString& key, const QString& icon,
                                             MeetingTone tone = MeetingTone::primary, int iconSize = 18);
void setMeetingToolIcon(QToolButton* button, const QString& icon, MeetingTone tone, int iconSize = 18);
[[nodiscard]] QLabel* meetingIcon(QWidget* parent, const QString& icon, int size, MeetingTone tone = MeetingTone::primary);
void setMeetingIcon(QLabel* label, const QString& icon, int size, MeetingTone tone);
// One line of outside text in a text role, cut with an ellipsis where the room ends; it takes the
// width it is given, never more.
[[nodiscard]] core::widgets::ElidedText* meetingElidedLine(QWidget* parent, const QString& text,
                                                           core::theme::TextRole role);
// A thin line in the theme's divider colour.
[[nodiscard]] QWidget* meetingDivider(QWidget* parent, bool vertical = false);

}  // namespace features::meeting
