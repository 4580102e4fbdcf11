#pragma once

// What the video pages share of texts and looks: the text lookup, the tool accents taken from the
// theme, and a look that is applied again on every theme change and show.

#include "core/i18n/i18n_service.h"

#include <QColor>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace features::video_tools {

// The text of the table in force, else the fallback (UTF-8), with {name} placeholders filled.
[[nodiscard]] QString videoText(const QWidget* context, const char* key, const char* fallback,
                                const core::i18n::I18nArgs& args = {});
// A key without a fallback: the key itself shows where no table provides a text.
[[nodiscard]] QString videoKeyText(const QWidget* context, const QString& key);
// The table in force where the widget stands (none outside a scope).
[[nodiscard]] std::optional<core::i18n::I18nService> videoTable(const QWidget* context);
// What a caught failure tells the user: a local cause in plain words, else its public message.
[[nodiscard]] QString videoFailureText(const QWidget* context, const std::exception_ptr& error);

enum class VideoAccent { primary, secondary, tertiary, success, info, warning, error, neutral };
[[nodiscard]] QColor videoAccentColor(const QWidget* context, VideoAccent accent);
[[nodiscard]] QColor videoMutedColor(const QWidget* context);

// Runs apply now and whenever the theme in effect for the widget may have changed.
void followVideoTheme(QWidget* widget, const std::function<void()>& apply);

// What a screen reader hears for a file name: the name behind a label, so that a dotted name never
// reads like a text key.
[[nodiscard]] QString videoFileAccessibleName(const QWidget* context, const QString& fileName);
// A plain-text label (no markup), wrapping unless asked not to.
[[nodiscard]] QLabel* videoLabel(const QString& text, QWidget* parent, bool wrap = true);

// A titled card of the page's surface colours: the frame and the column its content goes in.
struct VideoCard final {
  QFrame* frame;
  QVBoxLayout* column;
};
[[nodiscard]] VideoCard videoCard(const QString& objectName, const QString& title, QWidget* parent);

// "#rrggbbaa"-free CSS colour text of c.
[[nodiscard]] QString videoCss(const QColor& c);

}  // namespace features::video_tools
