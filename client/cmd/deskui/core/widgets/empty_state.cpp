/*
 * Builds the centred placeholder of an icon, a title, an optional subtitle and an optional action
 * widget, for a view with nothing to show. The constructor decides once which parts exist, and
 * setTexts later changes only the words in them. The static makers each fix an icon and a default
 * wording, and pass the rest to the constructor.
 */
#include "core/widgets/empty_state.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/design_text.h"
#include "core/widgets/elided_text.h"

#include <QBoxLayout>
#include <QLabel>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::theme::withOpacity;

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& subtitle, QWidget* action,
                       QWidget* parent)
    : QWidget(parent), icon_(icon), subtitle_(subtitle) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::all(Spacing::xxxl));
  // This stretch and the equal one at the end share the spare height, which keeps the block in the
  // middle.
  outer->addStretch(1);
  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName(QStringLiteral("empty_state_icon"));
  // The faded colour is worked out from the scheme inside the callback, so the icon is drawn anew
  // when the theme changes.
  core::theme::onThemeChange(iconLabel, [iconLabel, icon] {
    core::theme::MaterialIcons::setOn(iconLabel, icon, 56,
                                      toQColor(withOpacity(ThemeContextX::scheme(iconLabel).onSurfaceVariant, 0.4)));
  });
  outer->addWidget(iconLabel, 0, Qt::AlignHCenter);
  outer->addSpacing(16);
  auto* titleText = new ElidedText(title, this);
  title_ = titleText;
  titleText->setObjectName(QStringLiteral("empty_state_title"));
  titleText->setTextRole(core::theme::TextRole::titleMedium);
  titleText->setAlignment(Qt::AlignHCenter);
  titleText->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  outer->addWidget(titleText);
  // An empty subtitle makes neither a line nor the gap above it, and setTexts cannot add them
  // later.
  if (!subtitle.isEmpty()) {
    outer->addSpacing(8);
    auto* sub = new ElidedText(subtitle, this);
    subtitleText_ = sub;
    sub->setObjectName(QStringLiteral("empty_state_subtitle"));
    sub->setTextRole(core::theme::TextRole::bodySmall);
    sub->setAlignment(Qt::AlignHCenter);
    sub->setColorOf([](const QWidget* w) { return toQColor(withOpacity(ThemeContextX::scheme(w).onSurfaceVariant, 0.7)); });
    outer->addWidget(sub);
  }
  if (action != nullptr) {
    outer->addSpacing(24);
    outer->addWidget(action, 0, Qt::AlignHCenter);
  }
  outer->addStretch(1);
}

// Emptying an existing subtitle leaves its line and the gap above it in the layout.
void EmptyState::setTexts(const QString& title, const QString& subtitle) {
  if (title_->text() != title) title_->setText(title);
  subtitle_ = subtitle;
  // A state made without a subtitle keeps its layout; it has no line to show one in.
  if (subtitleText_ != nullptr && subtitleText_->text() != subtitle) subtitleText_->setText(subtitle);
}

EmptyState* EmptyState::search(const QString& title, const std::optional<QString>& subtitle, QWidget* parent) {
  // Only a subtitle that was not given is replaced by the search hint; an empty string counts as
  // given and shows no subtitle. The wording is looked up through parent because the new widget
  // does not exist yet.
  return new EmptyState(QStringLiteral("search_off"), title,
                        subtitle.value_or(designText(parent, "common.empty.search_hint", QString::fromUtf8("请尝试其他关键词"))),
                        nullptr, parent);
}

EmptyState* EmptyState::error(const QString& title, QWidget* parent) {
  return new EmptyState(QStringLiteral("error_outline"), title,
                        designText(parent, "common.empty.check_network", QString::fromUtf8("请检查网络连接后重试")),
                        nullptr, parent);
}

EmptyState* EmptyState::list(const QString& title, QWidget* action, QWidget* parent) {
  // The one maker that takes an action; its empty subtitle means the state never has a second
  // line.
  return new EmptyState(QStringLiteral("inbox_outlined"), title, {}, action, parent);
}

}  // namespace core::widgets
