/*
 * Builds the widgets that settings-style dialogs share, as free functions that keep no state of
 * their own. Some take a parent, while the action button and the title are made without one, so
 * the caller has to put those into a layout or under a parent that will own them. Colours and text
 * roles come from the theme, and text() looks wording up by key for a context widget.
 */
#include "core/widgets/dialog_parts.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;

namespace core::widgets::dialog_parts {

QString text(const QWidget* context, const char* key, const char* fallback) {
  // The key is read as Latin-1 and the fallback as UTF-8, so only the fallback may hold characters
  // beyond Latin-1.
  return core::i18n::tr(context, QString::fromLatin1(key),
                        fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt);
}

QPushButton* actionButton(const char* variant, const QString& objectName, const QString& label) {
  auto* button = core::widgets::settings_parts::button(nullptr, variant);
  button->setObjectName(objectName);
  // Qt takes a single "&" in a button's text as the mark of a shortcut letter, so the label is
  // escaped before it is set.
  button->setText(core::widgets::escapeMnemonics(label));
  return button;
}

QLabel* title(const QString& text, bool wrap) {
  auto* label = plainLabel(text);
  core::theme::setTextRole(label, core::theme::TextRole::titleLarge);
  if (wrap) label->setWordWrap(true);
  return label;
}

QLabel* fieldCaption(QWidget* parent, const QString& text, QWidget* field) {
  auto* label = core::widgets::settings_parts::textLabel(parent, core::theme::TextRole::labelLarge, "secondary");
  // With a buddy set, a label also reads "&" as a shortcut mark. Only the visible caption is
  // escaped; the field's name below gets the text as passed. The field must not be null.
  label->setText(escapeMnemonics(text));
  label->setBuddy(field);
  if (auto* box = qobject_cast<QComboBox*>(field)) {
    setComboBoxTitle(box, text);  // else read by its choice alone
  } else {
    field->setAccessibleName(text);
  }
  return label;
}

QPlainTextEdit* multiLineField(QWidget* parent, const QString& objectName, int minLines, int maxLines) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(objectName);
  edit->setTabChangesFocus(true);
  // Both limits come from the font at creation: a line spacing of 18 with 3 to 6 lines gives
  // heights from 70 to 124.
  const int line = edit->fontMetrics().lineSpacing();
  edit->setMinimumHeight(line * minLines + 16);
  edit->setMaximumHeight(line * maxLines + 16);
  return edit;
}

QFrame* outlineRule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFixedHeight(1);
  core::theme::onThemeChange(rule, [rule] {
    // Looked up inside the callback, so each theme change brings its own colour; a value captured
    // outside would stay the first one.
    const auto colour = core::theme::toQColor(core::theme::ThemeContextX::scheme(rule).outlineVariant);
    rule->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(colour.name()));
  });
  return rule;
}

QScrollArea* scrolledRows(QWidget* parent, int spacing,
                          const std::function<void(QWidget* list, QVBoxLayout* rows)>& fill) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(spacing);
  // Runs before this function returns, so the callback may use the caller's locals by reference.
  // The stretch has to follow it, to keep a short list's rows at the top.
  fill(list, rows);
  rows->addStretch(1);
  scroll->setWidget(list);
  return scroll;
}

}  // namespace core::widgets::dialog_parts
