/*
 * Gathers the text lookups, theme colours and small widget builders that the video pages share.
 * Texts are looked up through the widget passed as context, and a failure is worded locally before
 * the public message is used. Colours are read from the theme at each call, so a widget that keeps
 * one has to fetch it again after a theme change, which followVideoTheme() arranges.
 */
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/themed_parts.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::video_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

}  // namespace

QString videoText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QString videoKeyText(const QWidget* context, const QString& key) { return core::i18n::tr(context, key); }

// A null context, a widget outside a scope and a provider that throws all end in nullopt, so
// looking up a text for an error cannot raise another one.
std::optional<core::i18n::I18nService> videoTable(const QWidget* context) {
  try {
    if (auto* container = context != nullptr ? core::state::findScope(context) : nullptr) {
      return container->read(core::i18n::effectiveI18nProvider);
    }
  } catch (...) {
  }
  return std::nullopt;
}

QString videoFailureText(const QWidget* context, const std::exception_ptr& error) {
  if (auto local = core::feedback::localFailureText(videoTable(context), error)) return *std::move(local);
  return core::services::publicErrorMessage(error);
}

QColor videoAccentColor(const QWidget* context, VideoAccent accent) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (accent) {
    case VideoAccent::primary: return toQColor(s.primary);
    case VideoAccent::secondary: return toQColor(s.secondary);
    case VideoAccent::tertiary: return toQColor(s.tertiary);
    case VideoAccent::success: return toQColor(status.success);
    case VideoAccent::info: return toQColor(status.info);
    case VideoAccent::warning: return toQColor(status.warning);
    case VideoAccent::error: return toQColor(status.error);
    case VideoAccent::neutral: return toQColor(status.neutral);
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new accent is not handled.
  return toQColor(s.primary);
}

QColor videoMutedColor(const QWidget* context) { return toQColor(ThemeContextX::scheme(context).onSurfaceVariant); }

// The callback is kept for later theme changes, so what it captures must live as long as the
// widget does.
void followVideoTheme(QWidget* widget, const std::function<void()>& apply) {
  core::theme::onThemeChange(widget, apply);
  apply();
}

QString videoFileAccessibleName(const QWidget* context, const QString& fileName) {
  return videoText(context, "video_tools.file_selector.selected_file", "Selected file: {name}",
                   {{QStringLiteral("name"), fileName}});
}

QLabel* videoLabel(const QString& text, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  // Without this Qt guesses the format, and a file named "<b>a</b>" would show as a bold a.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

// The caller adds its content to the returned column, below the heading; an empty title adds no
// heading and no gap.
VideoCard videoCard(const QString& objectName, const QString& title, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::lgPlus, Spacing::lgPlus);
  column->setSpacing(Spacing::mdPlus);
  if (!title.isEmpty()) {
    auto* heading = videoLabel(title, card);
    core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
    column->addWidget(heading);
  }
  // The colours are passed as functions of the widget, so they can be read again from the theme
  // then in force.
  core::widgets::styleBox(
      card, objectName, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 14);
  return {card, column};
}

// Alpha comes first, as Qt style sheets expect: #3366cc at an alpha of 0.08 gives "#143366cc".
QString videoCss(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace features::video_tools
