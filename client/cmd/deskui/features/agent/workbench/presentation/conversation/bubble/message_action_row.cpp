/*
 * Creates a message's action buttons once, then refills them from the latest message. The
 * constructor builds blank widgets and connects their clicks; present() supplies ids, icons, tips
 * and enabled states, so it has to run before the row is of use. Click handlers capture no
 * message: they read id_, visibleText_, rating_ and actions_ at click time and so act on whatever
 * present() stored last. setTip and setIcon skip values already shown, which keeps repeated calls
 * cheap.
 */
#include "features/agent/workbench/presentation/conversation/bubble/message_action_row.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/workbench/presentation/conversation/bubble/chat_message_bubble.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

namespace {

// The accessible name doubles as the record of the last tip, so tooltip and name must be changed
// together, through here.
void setTip(QToolButton* button, const QString& tip) {
  if (button->accessibleName() == tip) return;
  core::widgets::setPlainToolTip(button, tip);
  button->setAccessibleName(tip);
}

}  // namespace

// The user flag decides for good which children exist. A user row returns early and leaves
// tokens_, regenerate_, like_ and dislike_ null, so code that touches them must first rule out
// user_.
MessageActionRow::MessageActionRow(bool user, QWidget* parent) : QWidget(parent), user_(user) {
  const auto button = [this] { return iconButton("content_copy", QString(), QColor(), 16, 32, this); };
  copy_ = button();
  connect(copy_, &QToolButton::clicked, this, [this] {
    if (actions_ && actions_->copy) actions_->copy(visibleText_);
  });
  fork_ = button();
  connect(fork_, &QToolButton::clicked, this, [this] {
    if (actions_ && actions_->fork) actions_->fork(id_);
  });
  if (user_) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
    layout->setSpacing(Spacing::xs);
    layout->addStretch(1);
    layout->addWidget(copy_);
    layout->addWidget(fork_);
    return;
  }
  tokens_ = textLabel(QString(), 11, QColor(), 400, this);
  tokens_->setWordWrap(false);
  tokens_->setMinimumHeight(32);
  regenerate_ = button();
  connect(regenerate_, &QToolButton::clicked, this, [this] {
    if (actions_ && actions_->regenerate) actions_->regenerate(id_);
  });
  // Passes on the rating that follows from the current one and the pressed thumb, 1 or -1. rating_
  // itself stays unchanged here; it moves only when present() brings a message with the new value.
  const auto rate = [this](int pressed) {
    if (actions_ && actions_->rate) actions_->rate(id_, nextRating(rating_, pressed));
  };
  like_ = button();
  like_->setCheckable(true);
  connect(like_, &QToolButton::clicked, this, [rate] { rate(1); });
  dislike_ = button();
  dislike_->setCheckable(true);
  connect(dislike_, &QToolButton::clicked, this, [rate] { rate(-1); });
  auto* wrap = new core::widgets::WrapLayout(this, 8, 4);
  wrap->setContentsMargins(Spacing::none, Spacing::sm, Spacing::none, Spacing::none);
  for (QWidget* w : std::initializer_list<QWidget*>{tokens_, copy_, regenerate_, fork_, like_, dislike_}) wrap->addWidget(w);
}

void MessageActionRow::setIcon(QToolButton* button, const char* icon, const QColor& color) {
  // Keyed by what it shows, so an update that changes neither paints no new icon.
  const QString key = QString::fromLatin1(icon) + color.name(QColor::HexArgb);
  if (button->property("shownIcon").toString() == key) return;
  button->setProperty("shownIcon", key);
  button->setIcon(core::theme::MaterialIcons::icon(QString::fromLatin1(icon), color, 16));
}

void MessageActionRow::present(const ChatMessage& message, const QString& visibleText, const BubbleActions* actions,
                               bool generating) {
  id_ = message.id;
  visibleText_ = visibleText;
  // Kept as a bare pointer that the row does not own. Clicks read it later, so the object must
  // stay alive until the next present() or the end of the row.
  actions_ = actions;
  // A message without a rating counts as 0, which leaves both thumbs outlined and unchecked.
  rating_ = message.rating.value_or(0);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QColor ink = toQColor(user_ ? scheme.onPrimary : scheme.onSurfaceVariant);
  const QString slug = core::debug::MCPDebugKeys::slug(id_);

  copy_->setObjectName(QStringLiteral("llm_copy_message_") + slug);
  setTip(copy_, text(this, "common.copy", "复制"));
  setIcon(copy_, "content_copy", ink);
  copy_->setEnabled(actions && actions->copy);
  // Only while no run is generating and the message has an id to fork at.
  fork_->setObjectName(core::debug::MCPDebugKeys::llmForkFromMessage(id_));
  setTip(fork_, text(this, "llm.thread_branch.action", "从这里创建分支"));
  setIcon(fork_, "call_split", ink);
  fork_->setVisible(!generating && !id_.isEmpty() && actions && actions->fork);
  if (user_) return;

  const int tokens = messageTokenCount(message);
  tokens_->setVisible(tokens > 0);
  if (tokens > 0) {
    tokens_->setText(text(this, "llm.message.token_count", "{count} tokens", {{"count", QString::number(tokens)}}));
  }
  const QString tokenStyle = QStringLiteral("color:%1;background:transparent;").arg(css(ink));
  // Setting a style sheet makes Qt style the widget again even when the text is equal, hence the
  // comparison.
  if (tokens_->styleSheet() != tokenStyle) tokens_->setStyleSheet(tokenStyle);
  regenerate_->setObjectName(QStringLiteral("llm_regenerate_message_") + slug);
  setTip(regenerate_, text(this, "chat.action.regenerate", "重新生成"));
  setIcon(regenerate_, "refresh", ink);
  regenerate_->setEnabled(actions && actions->regenerate);
  const bool canRate = actions && actions->rate;
  setTip(like_, text(this, "chat.action.like", "点赞"));
  setIcon(like_, rating_ == 1 ? "thumb_up" : "thumb_up_outlined", rating_ == 1 ? toQColor(scheme.primary) : ink);
  // A checkable button flips itself when clicked, so the state is set from rating_ again here.
  // With rating 1 the like button is checked and the other is not; setChecked does not emit
  // clicked, so this sends no rating.
  like_->setChecked(rating_ == 1);
  like_->setEnabled(canRate);
  setTip(dislike_, text(this, "chat.action.dislike", "点踩"));
  setIcon(dislike_, rating_ == -1 ? "thumb_down" : "thumb_down_outlined",
          rating_ == -1 ? toQColor(core::theme::ThemeContextX::statusVisual(this).error) : ink);
  dislike_->setChecked(rating_ == -1);
  dislike_->setEnabled(canRate);
}

}  // namespace features::agent::conversation
