/*
 * Shows a conversation as a scrolling column in which every row has a height but only rows near
 * the viewport have a widget. Row heights are summed into offsets_, and the scroll range, the
 * search for rows in view and the bubble positions are derived from those sums. New messages,
 * resizes, scrolling and rows that change size lead to layoutRows(), which recycles, measures and
 * places the bubbles. Scroll input is also reported to follow_, whose answers decide whether the
 * view moves to its end; those moves run on later frames, once the layout is done.
 */
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include "core/async/event_loop.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace features::agent::conversation {
namespace {

// Rows built beyond the viewport on each side, in pixels: scrolling a little shows no gap.
constexpr int kOverscan = 600;
constexpr int kJumpInset = 16;

}  // namespace

ChatTimelineView::ChatTimelineView(QWidget* parent)
    : QAbstractScrollArea(parent), expansions_(std::make_shared<QHash<QString, bool>>()) {
  setObjectName(QStringLiteral("llm-chat-message-list"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(48);
  auto* bar = verticalScrollBar();
  // True marks a drag of the slider; the wheel and the keys pass false.
  connect(bar, &QScrollBar::sliderPressed, this, [this] { follow_.scrollStarted(true); });
  // The value follows the slider only after this signal: measure at the slider's position.
  connect(bar, &QScrollBar::sliderMoved, this, [this](int position) {
    ScrollMetrics at = metrics();
    at.pixels = position;
    follow_.scrollUpdated(at);
    updateJumpButton();
  });
  connect(bar, &QScrollBar::sliderReleased, this, [this] {
    follow_.scrollEnded(metrics());
    userScrolled();
    updateJumpButton();
  });

  jump_ = new QToolButton(this);
  jump_->setObjectName(QStringLiteral("llm_scroll_to_bottom"));
  jump_->setAutoRaise(false);
  jump_->setFixedSize(36, 36);
  jump_->setIconSize(QSize(20, 20));
  jump_->setCursor(Qt::PointingHandCursor);
  jump_->hide();
  connect(jump_, &QToolButton::clicked, this, [this] { jumpToBottomAndFollow(); });
}

ChatTimelineView::~ChatTimelineView() = default;

void ChatTimelineView::setActions(BubbleActions actions) { actions_ = std::move(actions); }

// The context carries the address of actions_ rather than a copy, so setActions() replaces what
// existing contexts point to.
BubbleContext ChatTimelineView::context() const {
  return BubbleContext{.generating = generating_, .expansions = expansions_, .actions = &actions_};
}

void ChatTimelineView::setGenerating(bool generating) {
  if (generating == generating_) return;
  generating_ = generating;
  // Only built rows need the new state now. Other rows receive it through context() when
  // layoutRows() builds them.
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    it.value()->setMessage(messages_.at(it.key()), context());
    rows_[static_cast<size_t>(it.key())].measured = false;
  }
  layoutRows();
}

ScrollMetrics ChatTimelineView::metrics() const {
  const auto* bar = verticalScrollBar();
  return {.pixels = static_cast<double>(bar->value()),
          .minExtent = static_cast<double>(bar->minimum()),
          .maxExtent = static_cast<double>(bar->maximum())};
}

// Guesses the height of a row that has not been measured. At width 800 a line holds (800 - 48) / 8
// = 94 characters, so 200 characters with one newline make 2 + 1 + 1 = 4 lines: 48 + 88 = 136
// pixels for a user message, 176 for others. The lower bounds keep the divisor above zero before
// the view has a width.
int ChatTimelineView::estimateHeight(const ChatMessage& message) const {
  const int width = std::max(200, layoutWidth_ > 0 ? layoutWidth_ : viewport()->width());
  const int charsPerLine = std::max(20, (width - 48) / 8);
  const int lines = static_cast<int>(message.content.size() / charsPerLine) + message.content.count(QLatin1Char('\n')) + 1;
  return 48 + lines * 22 + (message.role == MessageRole::user ? 0 : 40);
}

// Rebuilds the running sums from one row on; offsets_[from] must already be right unless from is
// 0. Heights 100, 50, 70 give 0, 100, 150, 220. If row 1 grows to 80, a call with 1 keeps 0 and
// 100 and writes 180 and 250.
void ChatTimelineView::recomputeOffsets(int from) {
  offsets_.resize(rows_.size() + 1);
  if (from <= 0) {
    offsets_[0] = 0;
    from = 0;
  }
  for (size_t i = static_cast<size_t>(from); i < rows_.size(); ++i) offsets_[i + 1] = offsets_[i] + rows_[i].height;
}

void ChatTimelineView::updateScrollRange() {
  const int total = offsets_.empty() ? 0 : offsets_.back();
  auto* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, total - viewport()->height()));
}

ChatMessageBubble* ChatTimelineView::bubbleAt(int row) const { return live_.value(row, nullptr); }

// A recycled bubble still holds its former message, so the caller must set the new one.
ChatMessageBubble* ChatTimelineView::takeBubble() {
  if (!spare_.isEmpty()) return spare_.takeLast();
  return new ChatMessageBubble(viewport());
}

// Following alone is not enough: it can stay on after a wheel step up, and atEnd_ then tells that
// the reader has left the end.
bool ChatTimelineView::showsEndWhileFollowing() const { return attached_ && follow_.following() && atEnd_; }

// Must run after the bar has moved, since it compares the bar's present value with its maximum.
void ChatTimelineView::userScrolled() {
  const QScrollBar* bar = verticalScrollBar();
  atEnd_ = bar->value() >= bar->maximum();
}

void ChatTimelineView::measure(int row, ChatMessageBubble* bubble, bool keepEnd) {
  Row& r = rows_[static_cast<size_t>(row)];
  const int h = bubble->heightForWidth(layoutWidth_);
  r.measured = true;
  if (h == r.height) return;
  const int delta = h - r.height;
  r.height = h;
  recomputeOffsets(row);
  // A row above the viewport that grows or shrinks keeps the reader's place.
  auto* bar = verticalScrollBar();
  // The left side is the row's top, so a row cut by the upper edge counts too. With its top at
  // 400, the bar at 450 and a height going from 100 to 160, the bar moves to 510 and the rows
  // below stay where they were on screen.
  if (offsets_[static_cast<size_t>(row) + 1] - h < bar->value() && !keepEnd) {
    // The range comes first because setValue() clamps to the maximum; with the old range, a shift
    // near the end would be cut short.
    updateScrollRange();
    // Bubbles are placed at the end of layoutRows(), so this correction needs no scroll handling,
    // and it must not reach follow_ as a drag while the slider is held.
    QSignalBlocker block(bar);
    bar->setValue(bar->value() + delta);
  }
}

void ChatTimelineView::layoutRows() {
  // Changing the bar's range or value can call scrollContentsBy(), which leads back here; the flag
  // stops that recursion.
  if (inLayout_) return;
  inLayout_ = true;
  layoutWidth_ = viewport()->width();
  // offsets_ is empty before the first layout, and the search below needs at least its closing
  // entry.
  if (offsets_.size() != rows_.size() + 1) recomputeOffsets(0);
  auto* bar = verticalScrollBar();
  const bool keepEnd = showsEndWhileFollowing();
  // Rows in view are measured first so that the range below is exact where the reader looks.
  for (int pass = 0; pass < 2; ++pass) {
    // Measuring can move both the offsets and the bar, so the second pass works out the window
    // again and picks up rows the first one missed.
    const int top = bar->value() - kOverscan;
    const int bottom = bar->value() + viewport()->height() + kOverscan;
    // Finds the last row that starts at or above the window's top. With offsets 0, 100, 150, 220
    // and a top of 120, the first larger offset is at index 2, so the result is row 1. The closing
    // total is left out of the search. Without rows the result is -1, which the loop raises to 0
    // before it ends at once.
    const auto first = std::upper_bound(offsets_.begin(), offsets_.end() - 1, std::max(0, top)) - offsets_.begin() - 1;
    QSet<int> wanted;
    for (int i = static_cast<int>(std::max<qsizetype>(0, first)); i < rowCount() && offsets_[static_cast<size_t>(i)] < bottom;
         ++i) {
      wanted.insert(i);
    }
    // Rows that leave are released before new ones are built, so their bubbles can be reused in
    // the same pass.
    for (auto it = live_.begin(); it != live_.end();) {
      if (!wanted.contains(it.key())) {
        it.value()->hide();
        spare_.append(it.value());
        it = live_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i : wanted) {
      ChatMessageBubble* bubble = live_.value(i, nullptr);
      if (!bubble) {
        bubble = takeBubble();
        bubble->setMessage(messages_.at(i), context());
        live_.insert(i, bubble);
        // The height known so far stays in the offsets until measure() replaces it, so nothing
        // shifts if the two agree.
        rows_[static_cast<size_t>(i)].measured = false;
      }
      if (!rows_[static_cast<size_t>(i)].measured) measure(i, bubble, keepEnd);
    }
    updateScrollRange();
  }
  // Placed only after both passes, when offsets and bar are settled. Subtracting the bar's value
  // turns a content position into a viewport one: offset 1200 with the bar at 1000 gives y = 200.
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    const int i = it.key();
    ChatMessageBubble* bubble = it.value();
    bubble->setGeometry(0, offsets_[static_cast<size_t>(i)] - bar->value(), layoutWidth_, rows_[static_cast<size_t>(i)].height);
    bubble->show();
  }
  // Keep a small pool; the rest go.
  while (spare_.size() > 8) delete spare_.takeLast();
  inLayout_ = false;
  // Set only after a layout with messages, so the first list given to setMessages() counts as not
  // attached.
  attached_ = !messages_.isEmpty();
}

void ChatTimelineView::setMessages(const QList<ChatMessage>& messages) {
  // Both values describe the view before the new list changes its range, so they must be taken
  // before the layout below.
  const bool attached = attached_ && isVisible();
  const bool nearBefore = isNearBottom(attached, metrics());
  const int oldCount = static_cast<int>(messages_.size());
  // Messages added after the ones shown (not another thread): a turn the user just sent.
  const bool appended = oldCount > 0 && messages.size() > oldCount && messages[oldCount - 1].id == messages_.constLast().id;
  int firstChanged = static_cast<int>(messages.size());
  rows_.resize(static_cast<size_t>(messages.size()));
  for (int i = 0; i < messages.size(); ++i) {
    const bool same = i < oldCount && messages_.at(i) == messages[i];
    if (same) continue;
    firstChanged = std::min(firstChanged, i);
    // Another message in this slot starts from an estimate. The same message with new content
    // keeps its old height until it is measured, so a streamed answer does not make the offsets
    // jump.
    if (i >= oldCount || messages_.at(i).id != messages[i].id) {
      rows_[static_cast<size_t>(i)] = Row{estimateHeight(messages[i]), false};
    } else {
      rows_[static_cast<size_t>(i)].measured = false;
    }
    if (ChatMessageBubble* bubble = live_.value(i, nullptr)) bubble->setMessage(messages[i], context());
  }
  // Rows past the new end go back to the pool.
  for (auto it = live_.begin(); it != live_.end();) {
    if (it.key() >= messages.size()) {
      it.value()->hide();
      spare_.append(it.value());
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
  // Replaced only after the comparisons with the old list, and before layoutRows(), which reads
  // it.
  messages_ = messages;
  // When a list of 40 grows to 42 with the old rows unchanged, firstChanged is 40 and
  // offsets_[40], the former total, is already the top of the first new row.
  recomputeOffsets(std::min(firstChanged, std::max(0, oldCount)));
  if (messages.size() < oldCount) recomputeOffsets(0);
  layoutRows();

  const bool streaming = !messages_.isEmpty() && messages_.constLast().isStreaming;
  const auto moves = follow_.listChanged(streaming, attached, nearBefore);
  queueBottomMoves(moves.first);
  queueBottomMoves(moves.second);
  // What the user just sent is shown, wherever they had scrolled to, and the answer is followed.
  bool userSent = false;
  // With 200 old messages and a question and its reply added, the scan covers 200 and 201 and
  // finds the user's. For another thread appended is false and nothing is scanned.
  for (int i = oldCount; appended && i < messages_.size(); ++i) {
    userSent = userSent || messages_.at(i).role == MessageRole::user;
  }
  if (userSent) {
    queueBottomMoves(follow_.jumpToBottomAndFollow(attached));
  }
  updateJumpButton();
}

void ChatTimelineView::refreshRows() {
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    it.value()->refresh();
    rows_[static_cast<size_t>(it.key())].measured = false;
  }
  // Pooled bubbles are refreshed as well, because they can come back into use without being built
  // again.
  for (auto* spare : spare_) spare->refresh();
  layoutRows();
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  jump_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_downward"), core::theme::toQColor(scheme.onPrimaryContainer), 20));
  jump_->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:18px;}")
                           .arg(css(scheme.primaryContainer)));
  const QString tip = text(this, "chat.action.scroll_to_bottom", "回到底部");
  jump_->setToolTip(tip);
  jump_->setAccessibleName(tip);
}

void ChatTimelineView::queueBottomMoves(BottomMoveRequest request) {
  if (request.frames <= 0) return;
  moveToBottomAfterFrame(request.frames);
}

// Moves to the end once per frame, framesLeft times, because each move can bring in rows whose
// measured heights change the maximum. The conditions are checked anew on each frame, so a drag
// that stops following also cancels the remaining moves.
void ChatTimelineView::moveToBottomAfterFrame(int framesLeft) {
  core::async::afterFrame(this, [self = QPointer<ChatTimelineView>(this), framesLeft] {
    if (!self || !self->attached_ || !self->follow_.following()) return;
    auto* bar = self->verticalScrollBar();
    bar->setValue(std::max(bar->minimum(), bar->maximum()));
    self->atEnd_ = true;
    if (framesLeft > 1) self->moveToBottomAfterFrame(framesLeft - 1);
  });
}

void ChatTimelineView::jumpToBottomAndFollow() {
  queueBottomMoves(follow_.jumpToBottomAndFollow(attached_));
  updateJumpButton();
}

void ChatTimelineView::updateJumpButton() {
  const bool show = follow_.showsJumpButton();
  if (show) {
    // The button is a child of the view, not of the viewport, so a visible scroll bar's width must
    // be subtracted. In an 800 by 600 view without a bar it sits at 748, 548.
    jump_->move(width() - jump_->width() - kJumpInset - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0),
                height() - jump_->height() - kJumpInset);
    jump_->raise();
  }
  jump_->setVisible(show);
}

void ChatTimelineView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (viewport()->width() != layoutWidth_) {
    // A new width wraps text differently, so measured heights no longer hold; a change of height
    // alone leaves them valid.
    for (auto& row : rows_) row.measured = false;
  }
  layoutRows();
  updateJumpButton();
}

// The distances are not needed, since layoutRows() places each built bubble from the bar's value.
void ChatTimelineView::scrollContentsBy(int, int) { layoutRows(); }

void ChatTimelineView::wheelEvent(QWheelEvent* event) {
  // A wheel step is a scroll that the user did not drag: it starts and ends at once.
  follow_.scrollStarted(false);
  // The bar moves in this call, so the metrics and userScrolled() below see the new position.
  QAbstractScrollArea::wheelEvent(event);
  follow_.scrollUpdated(metrics());
  follow_.scrollEnded(metrics());
  userScrolled();
  updateJumpButton();
}

void ChatTimelineView::keyPressEvent(QKeyEvent* event) {
  auto* bar = verticalScrollBar();
  const int before = bar->value();
  switch (event->key()) {
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  // A key that moves nothing, such as Home at the top, is not reported as a scroll and leaves the
  // follow state alone.
  if (bar->value() != before) {
    follow_.scrollStarted(false);
    follow_.scrollEnded(metrics());
    userScrolled();
    updateJumpButton();
  }
}

bool ChatTimelineView::viewportEvent(QEvent* event) {
  // A row that changed its own size (a section expanded, a text whose read came in) is measured
  // again; a view that follows the end and shows it keeps showing it, one a wheel took up keeps its
  // place (rows coming into view are read and measured as it scrolls).
  if (event->type() == QEvent::LayoutRequest) {
    const bool keepEnd = showsEndWhileFollowing();
    // The event does not say which row changed, so all built rows are measured again; measure()
    // returns early for those whose height is the same.
    for (auto it = live_.begin(); it != live_.end(); ++it) rows_[static_cast<size_t>(it.key())].measured = false;
    layoutRows();
    QScrollBar* bar = verticalScrollBar();
    // With keepEnd set, measure() leaves the bar alone, so the bar has to be brought to the new
    // maximum here.
    if (keepEnd && bar->value() != bar->maximum()) bar->setValue(bar->maximum());
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace features::agent::conversation
