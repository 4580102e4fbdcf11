#include "features/agent/workbench/presentation/conversation/bubble/chat_message_bubble.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/utils/message_sanitizer.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;
using core::theme::withOpacity;

int messageTokenCount(const ChatMessage& message) {
  if (message.usage) return message.usage->totalTokens;
  return message.promptTokens.value_or(0) + message.completionTokens.value_or(0);
}

int nextRating(int current, int pressed) { return current == pressed ? 0 : pressed; }

int rowHorizontalPadding(int rowWidth) { return rowWidth >= 1200 ? 24 : 16; }

int userBubbleMaxWidth(int innerWidth, int rowWidth) {
  return static_cast<int>(innerWidth * (rowWidth < 600 ? 0.92 : 0.78));
}

int answerMaxWidth(int innerWidth, int rowWidth) { return rowWidth >= 1200 ? std::min(innerWidth, 920) : innerWidth; }

namespace {

constexpr int kUserPaddingH = 14;
constexpr int kUserPaddingV = 10;

int verticalPadding(bool user) { return user ? 8 : 16; }

QToolButton* actionButton(QWidget* parent, const char* icon, const QString& tooltip, const QColor& color,
                          std::function<void()> action) {
  auto* button = iconButton(icon, tooltip, color, 16, 32, parent);
  if (action) {
    QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
  } else {
    button->setEnabled(false);
  }
  return button;
}

// The copy and fork buttons that both rows share.
void addCopy(QWidget* row, QLayout* layout, const QWidget* context, const QColor& color, const QString& id,
             const QString& visible, const BubbleActions* actions) {
  auto* copy = actionButton(row, "content_copy", text(context, "common.copy", "复制"), color,
                            actions && actions->copy ? std::function<void()>([actions, visible] { actions->copy(visible); })
                                                     : std::function<void()>());
  copy->setObjectName(QStringLiteral("llm_copy_message_") + core::debug::MCPDebugKeys::slug(id));
  layout->addWidget(copy);
}

// Only while no run is generating and the message has an id to fork at.
void addFork(QWidget* row, QLayout* layout, const QWidget* context, const QColor& color, const QString& id,
             const BubbleActions* actions, bool generating) {
  if (generating || id.isEmpty() || !actions || !actions->fork) return;
  auto* fork = actionButton(row, "call_split", text(context, "llm.thread_branch.action", "从这里创建分支"), color,
                            [actions, id] { actions->fork(id); });
  fork->setObjectName(core::debug::MCPDebugKeys::llmForkFromMessage(id));
  layout->addWidget(fork);
}

}  // namespace

ChatMessageBubble::ChatMessageBubble(QWidget* parent) : QWidget(parent) {
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  content_ = new QWidget(this);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
  above_ = new QWidget(content_);
  auto* aboveLayout = new QVBoxLayout(above_);
  aboveLayout->setContentsMargins(Insets::none);
  aboveLayout->setSpacing(Spacing::none);
  const auto holder = [this] {
    auto* w = new QWidget(content_);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(Insets::none);
    l->setSpacing(Spacing::none);
    return w;
  };
  changes_ = holder();
  notes_ = holder();
  text_ = new MarkdownView(content_);
  text_->setObjectName(QStringLiteral("llm_message_text"));
  below_ = new QWidget(content_);
  auto* belowLayout = new QVBoxLayout(below_);
  belowLayout->setContentsMargins(Insets::none);
  belowLayout->setSpacing(Spacing::none);
  column_->addWidget(above_);
  column_->addWidget(changes_);
  column_->addWidget(notes_);
  column_->addWidget(text_);
  column_->addWidget(below_);
}

ChatMessageBubble::~ChatMessageBubble() = default;

bool ChatMessageBubble::blocksDiffer(const ChatMessage& next, const BubbleContext& context) const {
  if (!hasMessage_) return true;
  const ChatMessage& m = message_;
  return m.id != next.id || m.role != next.role || m.status != next.status || m.isStreaming != next.isStreaming ||
         m.failure != next.failure || m.cancellation != next.cancellation || m.ragResult != next.ragResult ||
         m.webSearchResult != next.webSearchResult || m.fileChangeset != next.fileChangeset ||
         m.rating != next.rating || m.usage != next.usage || m.promptTokens != next.promptTokens ||
         m.completionTokens != next.completionTokens || m.artifacts.size() != next.artifacts.size() ||
         m.currentPhase != next.currentPhase || m.content.isEmpty() != next.content.isEmpty() ||
         context_.generating != context.generating;
}

void ChatMessageBubble::setMessage(const ChatMessage& message, const BubbleContext& context) {
  const bool rebuild = blocksDiffer(message, context);
  const bool roleChanged = !hasMessage_ || message_.role != message.role;
  message_ = message;
  context_ = context;
  hasMessage_ = true;
  visibleText_ = MessageSanitizer::visibleContent(message.content);
  if (roleChanged) applyTextStyle();
  text_->setVisible(!visibleText_.trimmed().isEmpty());
  text_->setMarkdown(visibleText_);
  if (rebuild) rebuildBlocks();
  updateGeometry();
  if (width() > 0) resizeEvent(nullptr);
  update();
}

void ChatMessageBubble::refresh() {
  if (!hasMessage_) return;
  changesFor_.clear();
  applyTextStyle();
  rebuildBlocks();
  updateGeometry();
  update();
}

void ChatMessageBubble::applyTextStyle() {
  text_->setStyleSheetOf(buildChatMarkdownStyleSheet(themeOf(this), isUser(),
                                                     core::theme::ThemeContextX::textScale(this)));
  // One entry of the conversation, named by who speaks; its text is read from the message view.
  switch (message_.role) {
    case MessageRole::user: setAccessibleName(text(this, "llm.message.speaker.user", "你")); break;
    case MessageRole::assistant: setAccessibleName(text(this, "llm.message.speaker.assistant", "AI 助手")); break;
    case MessageRole::system: setAccessibleName(text(this, "llm.message.speaker.system", "系统")); break;
    case MessageRole::tool: setAccessibleName(text(this, "llm.message.speaker.tool", "工具")); break;
  }
}

void ChatMessageBubble::rebuildBlocks() {
  ++blockBuilds_;
  const auto clear = [](QWidget* holder) {
    for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      child->hide();
      child->deleteLater();
    }
  };
  clear(above_);
  clear(notes_);
  clear(below_);
  const bool keepChanges = !isUser() && changesFor_ == message_.id && changesetShown_ == message_.fileChangeset;
  if (!keepChanges) {
    clear(changes_);
    changesFor_.clear();
    changesetShown_.reset();
  }
  auto* above = static_cast<QVBoxLayout*>(above_->layout());
  auto* notes = static_cast<QVBoxLayout*>(notes_->layout());
  auto* below = static_cast<QVBoxLayout*>(below_->layout());
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const BubbleActions* actions = context_.actions;
  const ChatMessage& m = message_;
  const QString id = m.id;

  if (isUser()) {
    text_->setContentsMargins(Insets::none);
    if (m.content.isEmpty()) return;
    auto* row = new QWidget(below_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
    layout->setSpacing(Spacing::xs);
    layout->addStretch(1);
    addCopy(row, layout, this, toQColor(scheme.onPrimary), id, visibleText_, actions);
    addFork(row, layout, this, toQColor(scheme.onPrimary), id, actions, context_.generating);
    below->addWidget(row);
    return;
  }

  if (m.hasReferences()) {
    above->addWidget(new RAGReferencesWidget(m.ragResult->references,
                                             actions ? actions->referenceFileAction : ReferenceFileActionFactory(), above_));
  }
  if (m.hasWebSearchResults()) {
    above->addWidget(new WebSearchResultsSection(*m.webSearchResult, context_.expansions,
                                                 actions ? actions->openUrl : std::function<void(const QUrl&)>(),
                                                 above_));
  }
  if (!keepChanges && m.hasFileChanges() && actions && actions->fileChanges) {
    changesFor_ = m.id;
    changesetShown_ = m.fileChangeset;
    if (QWidget* section = actions->fileChanges(m, changes_)) changes_->layout()->addWidget(section);
  }
  if (m.status == MessageStatus::error) {
    std::function<void()> retry;
    if (actions && actions->regenerate) retry = [a = actions, id] { a->regenerate(id); };
    notes->addWidget(new ErrorBlock(m.failure, retry, notes_));
  }
  if (m.status == MessageStatus::cancelled && m.cancellation) {
    notes->addWidget(new CancellationBlock(m.cancellation->reason, notes_));
  }
  text_->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);

  ChatMessage visible = m;
  visible.content = visibleText_;
  if (!LLMMessageViewState::fromMessage(visible).showAssistantActions) return;
  auto* row = new QWidget(below_);
  auto* wrap = new core::widgets::WrapLayout(row, 8, 4);
  wrap->setContentsMargins(Spacing::none, Spacing::sm, Spacing::none, Spacing::none);
  const QColor muted = toQColor(scheme.onSurfaceVariant);
  const int tokens = messageTokenCount(m);
  if (tokens > 0) {
    auto* count = textLabel(text(this, "llm.message.token_count", "{count} tokens", {{"count", QString::number(tokens)}}),
                            11, muted, 400, row);
    count->setWordWrap(false);
    count->setMinimumHeight(32);
    wrap->addWidget(count);
  }
  addCopy(row, wrap, this, muted, id, visibleText_, actions);
  auto* regenerate = actionButton(row, "refresh", text(this, "chat.action.regenerate", "重新生成"), muted,
                                  actions && actions->regenerate
                                      ? std::function<void()>([a = actions, id] { a->regenerate(id); })
                                      : std::function<void()>());
  regenerate->setObjectName(QStringLiteral("llm_regenerate_message_") + core::debug::MCPDebugKeys::slug(id));
  wrap->addWidget(regenerate);
  addFork(row, wrap, this, muted, id, actions, context_.generating);
  const int rating = m.rating.value_or(0);
  const auto rate = [a = actions, id, rating](int pressed) -> std::function<void()> {
    if (!a || !a->rate) return {};
    return [a, id, rating, pressed] { a->rate(id, nextRating(rating, pressed)); };
  };
  auto* like = actionButton(row, rating == 1 ? "thumb_up" : "thumb_up_outlined", text(this, "chat.action.like", "点赞"),
                            rating == 1 ? toQColor(scheme.primary) : muted, rate(1));
  like->setCheckable(true);
  like->setChecked(rating == 1);
  wrap->addWidget(like);
  auto* dislike = actionButton(row, rating == -1 ? "thumb_down" : "thumb_down_outlined",
                               text(this, "chat.action.dislike", "点踩"),
                               rating == -1 ? toQColor(status.error) : muted, rate(-1));
  dislike->setCheckable(true);
  dislike->setChecked(rating == -1);
  wrap->addWidget(dislike);
  below->addWidget(row);
}

int ChatMessageBubble::contentWidthFor(int rowWidth) const {
  const int inner = std::max(1, rowWidth - 2 * rowHorizontalPadding(rowWidth));
  if (!isUser()) return answerMaxWidth(inner, rowWidth);
  const int maxBox = userBubbleMaxWidth(inner, rowWidth);
  const int maxText = std::max(1, maxBox - 2 * kUserPaddingH);
  static_cast<void>(text_->heightForWidth(maxText));
  int want = text_->isVisible() ? text_->idealWidth() : 0;
  if (below_->layout()->count() > 0) want = std::max(want, below_->sizeHint().width());
  return std::clamp(want + 1, 40, maxText);
}

QRect ChatMessageBubble::contentRect(int rowWidth) const {
  const int pad = rowHorizontalPadding(rowWidth);
  const int cw = contentWidthFor(rowWidth);
  const int ch = content_->layout()->heightForWidth(cw);
  const int top = verticalPadding(isUser()) + (isUser() ? kUserPaddingV : 0);
  const int x = isUser() ? rowWidth - pad - kUserPaddingH - cw : pad;
  return {x, top, cw, ch};
}

int ChatMessageBubble::heightForWidth(int width) const {
  const QRect r = contentRect(width);
  return r.bottom() + 1 + (isUser() ? kUserPaddingV : 0) + verticalPadding(isUser());
}

QSize ChatMessageBubble::sizeHint() const {
  const int w = width() > 0 ? width() : 800;
  return {w, heightForWidth(w)};
}

void ChatMessageBubble::resizeEvent(QResizeEvent*) {
  if (!hasMessage_) return;
  content_->setGeometry(contentRect(width()));
}

void ChatMessageBubble::paintEvent(QPaintEvent*) {
  if (!hasMessage_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  if (isUser()) {
    const QRect r = content_->geometry().adjusted(-kUserPaddingH, -kUserPaddingV, kUserPaddingH, kUserPaddingV);
    // Rounded 12 everywhere but the bottom right corner (3): the bubble points at its sender.
    QPainterPath path;
    const QRectF f(r);
    const double big = 12;
    const double small = 3;
    path.moveTo(f.left() + big, f.top());
    path.lineTo(f.right() - big, f.top());
    path.quadTo(f.right(), f.top(), f.right(), f.top() + big);
    path.lineTo(f.right(), f.bottom() - small);
    path.quadTo(f.right(), f.bottom(), f.right() - small, f.bottom());
    path.lineTo(f.left() + big, f.bottom());
    path.quadTo(f.left(), f.bottom(), f.left(), f.bottom() - big);
    path.lineTo(f.left(), f.top() + big);
    path.quadTo(f.left(), f.top(), f.left() + big, f.top());
    painter.fillPath(path, toQColor(scheme.primary));
    return;
  }
  QColor line = toQColor(core::theme::ThemeContextX::semantic(this).divider);
  line.setAlphaF(line.alphaF() * 0.5);
  painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

}  // namespace features::agent::conversation
