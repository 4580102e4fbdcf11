/*
 * Lays out, updates and paints one conversation entry. setMessage stores a copy of the message,
 * derives the visible text from it and hands the results to the text view, the value-compared
 * blocks and the action row, which are stacked in one inner content widget. That widget is placed
 * by hand: contentRect computes its place for a row width, and measuring, resizing and layout
 * requests go through it so that height and position agree. Painting then works from the geometry
 * the content widget last received, so placement has to come before a repaint.
 */
#include "features/agent/workbench/presentation/conversation/bubble/chat_message_bubble.h"

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/value_slot.h"
#include "features/agent/domain/utils/message_sanitizer.h"
#include "features/agent/workbench/presentation/conversation/bubble/message_action_row.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

// A known usage wins even when its total is 0: with prompt 30 and completion 12 the sum is 42, but
// a usage whose totalTokens is 0 gives 0.
int messageTokenCount(const ChatMessage& message) {
  if (message.usage) return message.usage->totalTokens;
  return message.promptTokens.value_or(0) + message.completionTokens.value_or(0);
}

// With 1 active, pressing 1 gives 0 and pressing -1 gives -1, so switching sides needs one press.
int nextRating(int current, int pressed) { return current == pressed ? 0 : pressed; }

int rowHorizontalPadding(int rowWidth) { return rowWidth >= 1200 ? 24 : 16; }

// The share is chosen by the full row width but applied to the inner width, and the cast drops the
// fraction. A row of 599 has 567 inside and allows 521; a row of 600 has 568 inside and allows
// 443, so the limit drops at the breakpoint.
int userBubbleMaxWidth(int innerWidth, int rowWidth) {
  return static_cast<int>(innerWidth * (rowWidth < 600 ? 0.92 : 0.78));
}

// The cap starts at a row of 1200, where 1152 inside becomes 920; a row of 1199 still uses its
// full 1167.
int answerMaxWidth(int innerWidth, int rowWidth) { return rowWidth >= 1200 ? std::min(innerWidth, 920) : innerWidth; }

namespace {

// The coloured box's padding lies outside content_: contentRect leaves room for it and paintEvent
// grows the content's geometry by the same amounts, so both must use these constants.
constexpr int kUserPaddingH = 14;
constexpr int kUserPaddingV = 10;

int verticalPadding(bool user) { return user ? 8 : 16; }

// The holder belongs to content and starts hidden, so it takes no room in the column until
// something is shown in it.
QWidget* holderIn(QWidget* content) {
  auto* holder = new QWidget(content);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  holder->hide();
  return holder;
}

template <class Value>
using BlockSlot = core::widgets::ValueSlot<Value>;

// These value structs hold what a block is built from, and their equality decides whether it can
// stay. The actions are compared by address, so replacing a function inside the same BubbleActions
// does not make a value differ.
struct ReferencesValue final {
  QList<ReferenceChunk> references;
  const BubbleActions* actions = nullptr;
  bool operator==(const ReferencesValue&) const = default;
};
struct WebValue final {
  WebSearchResult result;
  const BubbleActions* actions = nullptr;
  ExpansionStore expansions;
  bool operator==(const WebValue&) const = default;
};
// The message it belongs to: a decision in flight survives every other update.
struct ChangesValue final {
  QString messageId;
  FileChangeset changeset;
  const BubbleActions* actions = nullptr;
  bool operator==(const ChangesValue&) const = default;
};
// The failure may be empty, since an error status alone is enough to show the block. The message
// id takes part in the comparison because the retry callback is bound to it.
struct FailureValue final {
  std::optional<AgentFailureInfo> failure;
  QString messageId;
  const BubbleActions* actions = nullptr;
  bool operator==(const FailureValue&) const = default;
};

// The value argument is evaluated before the condition is looked at, so callers must pass an
// expression that is valid even when the condition is false.
template <class Value>
std::optional<Value> when(bool condition, Value value) {
  return condition ? std::optional<Value>(std::move(value)) : std::nullopt;
}

}  // namespace

struct ChatMessageBubble::Blocks final {
  explicit Blocks(QWidget* content) : references(content), web(content), changes(content), failure(content), cancellation(content) {}

  BlockSlot<ReferencesValue> references;
  BlockSlot<WebValue> web;
  BlockSlot<ChangesValue> changes;
  BlockSlot<FailureValue> failure;
  BlockSlot<RunCancellationReason> cancellation;
};

ChatMessageBubble::ChatMessageBubble(QWidget* parent) : QWidget(parent) {
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The height depends on the width because the text wraps, so a parent layout has to ask
  // heightForWidth.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  content_ = new QWidget(this);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
  blocks_ = std::make_unique<Blocks>(content_);
  text_ = new MarkdownView(content_);
  text_->setObjectName(QStringLiteral("llm_message_text"));
  below_ = holderIn(content_);
  // This order is the order on screen from top to bottom: the blocks first, then the text, then
  // the action row's holder.
  for (QWidget* w : {blocks_->references.holder(), blocks_->web.holder(), blocks_->changes.holder(),
                     blocks_->failure.holder(), blocks_->cancellation.holder(), static_cast<QWidget*>(text_), below_}) {
    column_->addWidget(w);
  }
}

// Defined here because the unique_ptr needs the complete Blocks type to destroy it, and the header
// only declares that type.
ChatMessageBubble::~ChatMessageBubble() = default;

void ChatMessageBubble::setMessage(const ChatMessage& message, const BubbleContext& context) {
  // Must be worked out before message_ is overwritten. The first message counts as a change, so
  // the style is applied at least once.
  const bool roleChanged = !hasMessage_ || message_.role != message.role;
  message_ = message;
  context_ = context;
  hasMessage_ = true;
  visibleText_ = MessageSanitizer::visibleContent(message.content);
  if (roleChanged) applyTextStyle();
  // Text that is blank once sanitized hides the view, and contentWidthFor reads that hidden state,
  // so this has to be set before the geometry is computed below.
  text_->setVisible(!visibleText_.trimmed().isEmpty());
  text_->setMarkdown(visibleText_);
  showBlocks();
  showActionRow();
  updateGeometry();
  // New content at an unchanged width brings no resize event, so the content widget is placed
  // again directly.
  if (width() > 0) resizeEvent(nullptr);
  update();
}

void ChatMessageBubble::refresh() {
  if (!hasMessage_) return;
  applyTextStyle();
  showActionRow();
  updateGeometry();
  update();
}

// Reads the role from message_, so it must run after the new message is stored.
void ChatMessageBubble::applyTextStyle() {
  text_->setStyleSheetOf(buildChatMarkdownStyleSheet(themeOf(this), isUser(),
                                                     core::theme::ThemeContextX::textScale(this)));
  text_->setContentsMargins(isUser() ? Insets::none : QMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none));
  // One entry of the conversation, named by who speaks; its text is read from the message view.
  switch (message_.role) {
    case MessageRole::user: setAccessibleName(text(this, "llm.message.speaker.user", "你")); break;
    case MessageRole::assistant: setAccessibleName(text(this, "llm.message.speaker.assistant", "AI 助手")); break;
    case MessageRole::system: setAccessibleName(text(this, "llm.message.speaker.system", "系统")); break;
    case MessageRole::tool: setAccessibleName(text(this, "llm.message.speaker.tool", "工具")); break;
  }
}

// Each slot gets either a value or nullopt, and a user turn gives nullopt to every one of them.
// The results are summed into blockBuilds_, which lets a caller see whether an update built
// anything.
void ChatMessageBubble::showBlocks() {
  const ChatMessage& m = message_;
  const bool answer = !isUser();
  const BubbleActions* actions = context_.actions;
  int built = 0;
  // hasReferences is asked again inside the value because that expression runs even for messages
  // without references, where ragResult must not be dereferenced.
  built += blocks_->references.show(
      when(answer && m.hasReferences(), ReferencesValue{m.hasReferences() ? m.ragResult->references : QList<ReferenceChunk>{}, actions}),
      [](const ReferencesValue& v, QWidget* holder) {
        return new RAGReferencesWidget(v.references, v.actions ? v.actions->referenceFileAction : ReferenceFileActionFactory(),
                                       holder);
      });
  built += blocks_->web.show(
      when(answer && m.hasWebSearchResults(), WebValue{m.webSearchResult.value_or(WebSearchResult{}), actions, context_.expansions}),
      [](const WebValue& v, QWidget* holder) {
        return new WebSearchResultsSection(v.result, v.expansions,
                                           v.actions ? v.actions->openUrl : std::function<void(const QUrl&)>(), holder);
      });
  // The condition already requires actions and fileChanges, which is why the builder calls through
  // them without checking again.
  built += blocks_->changes.show(
      when(answer && m.hasFileChanges() && actions && actions->fileChanges,
           ChangesValue{m.id, m.fileChangeset.value_or(FileChangeset{}), actions}),
      [&m](const ChangesValue& v, QWidget* holder) { return v.actions->fileChanges(m, holder); });
  built += blocks_->failure.show(when(answer && m.status == MessageStatus::error, FailureValue{m.failure, m.id, actions}),
                                 [](const FailureValue& v, QWidget* holder) {
                                   std::function<void()> retry;
                                   if (v.actions && v.actions->regenerate) {
                                     // The callback keeps the pointer and looks up regenerate when
                                     // pressed, so the BubbleActions object must outlive the
                                     // block. Without a regenerate function, retry stays empty.
                                     retry = [a = v.actions, id = v.messageId] { a->regenerate(id); };
                                   }
                                   return new ErrorBlock(v.failure, retry, holder);
                                 });
  // The unspecified reason only fills the argument when there is no cancellation; the condition is
  // false then and the value is dropped.
  built += blocks_->cancellation.show(
      when(answer && m.status == MessageStatus::cancelled && m.cancellation.has_value(),
           m.cancellation ? m.cancellation->reason : RunCancellationReason::unspecified),
      [](RunCancellationReason reason, QWidget* holder) { return new CancellationBlock(reason, holder); });
  blockBuilds_ += built;
}

void ChatMessageBubble::showActionRow() {
  bool shown = false;
  if (isUser()) {
    shown = !message_.content.isEmpty();
  } else {
    // The decision is made on a copy that carries the sanitized text, so an answer made up of
    // nothing but tool markup counts as having no text. The row itself still receives the
    // unchanged message.
    ChatMessage visible = message_;
    visible.content = visibleText_;
    shown = LLMMessageViewState::fromMessage(visible).showAssistantActions;
  }
  // A row of the wrong kind is replaced only when one is to be shown; until then it just stays
  // hidden. It is hidden before deleteLater because it lives on until the event loop runs, and
  // would otherwise still take space beside its successor.
  if (shown && actionRow_ && actionRow_->isUserRow() != isUser()) {
    actionRow_->hide();
    actionRow_->deleteLater();  // update-in-place-ok: a user's row and an answer's row hold other actions
    actionRow_ = nullptr;
  }
  if (shown && !actionRow_) {
    actionRow_ = new MessageActionRow(isUser(), below_);
    below_->layout()->addWidget(actionRow_);
    ++blockBuilds_;
  }
  if (actionRow_) {
    actionRow_->setVisible(shown);
    if (shown) actionRow_->present(message_, visibleText_, context_.actions, context_.generating);
  }
  below_->setVisible(shown);
}

// An answer takes the full allowed width, while a user turn shrinks to its text or its action row,
// whichever is wider. A row of 1000 has 968 inside, a box of at most 755 and so 727 for text: an
// ideal width of 300 gives 301, 5 gives 40 and 900 gives 727.
int ChatMessageBubble::contentWidthFor(int rowWidth) const {
  const int inner = std::max(1, rowWidth - 2 * rowHorizontalPadding(rowWidth));
  if (!isUser()) return answerMaxWidth(inner, rowWidth);
  const int maxBox = userBubbleMaxWidth(inner, rowWidth);
  const int maxText = std::max(1, maxBox - 2 * kUserPaddingH);
  // The height is not needed here; the view is measured at the widest allowed text before its
  // ideal width is read.
  static_cast<void>(text_->heightForWidth(maxText));
  // Whether the text is shown at all, not whether the bubble is yet: a bubble measured before it
  // shows is as wide as it will be.
  int want = text_->isHidden() ? 0 : text_->idealWidth();
  if (!below_->isHidden()) want = std::max(want, below_->sizeHint().width());
  return std::clamp(want + 1, 40, maxText);
}

// A user turn is placed from the right edge. In a row of 1000 with content 301 wide, x is 1000 -
// 16 - 14 - 301 = 669, so the coloured box spans 655 to 984 and leaves the row padding of 16 free.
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
  // QRect::bottom is top + height - 1, hence the + 1. User content 20 high starts at 18 and ends
  // at 38; adding 10 and 8 gives 56.
  return r.bottom() + 1 + (isUser() ? kUserPaddingV : 0) + verticalPadding(isUser());
}

QSize ChatMessageBubble::sizeHint() const {
  const int w = width() > 0 ? width() : 800;
  return {w, heightForWidth(w)};
}

bool ChatMessageBubble::event(QEvent* event) {
  // What it stacks changed its size (a text whose read came in, a section opened): the row that
  // holds it measures it again. It sits in no layout, so Qt tells its parent nothing of its own.
  if (event->type() == QEvent::LayoutRequest) {
    // A block that opens changes the content's height without resizing the bubble, so the content
    // is placed here as well.
    if (hasMessage_ && width() > 0) content_->setGeometry(contentRect(width()));
    updateGeometry();
  }
  return QWidget::event(event);
}

// setMessage calls this with a null event, so the event must not be read; the current width is
// enough.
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
    // Growing the content's geometry by the padding gives the coloured box that contentRect left
    // room for.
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
  // Halves whatever opacity the theme's divider has, so a translucent divider becomes fainter
  // still.
  line.setAlphaF(line.alphaF() * 0.5);
  painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

}  // namespace features::agent::conversation
