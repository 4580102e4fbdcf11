/*
 * Draws a meeting's transcript as a virtual list and switches between the loading, error, empty
 * and content pages. UtteranceList watches the store and hands rows and texts to
 * UtteranceListView, which keeps a height per row, guessed at first and measured once a tile shows
 * the row. Running offsets built from those heights give the scroll range and the rows near the
 * viewport, and tiles are recycled between rows while the state of each utterance stays in the
 * view. Tiles report edits, copies and size changes back through callbacks that the list installs,
 * and they take these when they are constructed, so setActions has to come before the first rows.
 */
#include "features/meeting/presentation/widgets/utterance_list.h"

#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include <QApplication>
#include <QClipboard>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <unordered_map>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

// Pixels above and below the viewport in which rows also get a tile. With a viewport of 600 at
// scroll value 1000, rows touching 600 to 2000 are built.
constexpr int kOverscan = 400;
// Distance from the bottom, in pixels, that still counts as reading the newest line. With a
// maximum of 4400, value 4301 follows and value 4300 does not.
constexpr int kFollowDistance = 100;
constexpr int kNearTop = 80;

QWidget* transcriptSkeleton(QWidget* parent) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  layout->setSpacing(Spacing::lg);
  for (int i = 0; i < 5; ++i) {
    layout->addWidget(new core::widgets::ShimmerListTile(40, 160, 240));
  }
  layout->addStretch(1);
  auto* shimmer = new core::widgets::ShimmerLoading(column, parent);
  // Placeholder rows fill what room there is; they never make the page taller.
  shimmer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  return shimmer;
}

}  // namespace

// --- The view ---

UtteranceListView::UtteranceListView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("meeting_utterance_list"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(40);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
}

UtteranceListView::~UtteranceListView() = default;

// The flag lets the first table through even when it equals the default one. Spare tiles get the
// texts too, because layoutRows reuses them without applying texts again.
void UtteranceListView::setTexts(const MeetingTable& table) {
  // Every publication of the store rebuilds the list's view; the lines take texts only when the
  // table changed.
  if (textsSet_ && table_ == table) return;
  textsSet_ = true;
  table_ = table;
  for (auto* tile : live_) tile->applyTexts(table);
  for (auto* tile : spare_) tile->applyTexts(table);
}

// A cheap guess that gives unbuilt rows a place in the scroll range until measure replaces it. At
// width 720 a line holds (720 - 160) / 14 = 40 characters, so 100 characters make 3 lines and 40 +
// 60 = 100 pixels, or 120 with a translation. The lower bounds keep the division sensible before
// the view has a real width.
int UtteranceListView::estimateHeight(const UtteranceItem& item) const {
  const int width = std::max(240, layoutWidth_ > 0 ? layoutWidth_ : viewport()->width());
  const int perLine = std::max(12, (width - 160) / 14);
  const int lines = static_cast<int>(item.text.size()) / perLine + 1;
  return 40 + lines * 20 + (item.translatedText.isEmpty() ? 0 : 20);
}

// The state belongs to the utterance and not to the tile, so typing progress and an open edit
// survive when the line scrolls away and its tile goes to another row. The lookup inserts an empty
// pointer for a new id, which is filled at once, so the result is never null.
std::shared_ptr<UtteranceTileState> UtteranceListView::stateOf(const QString& utteranceId) {
  auto& state = states_[utteranceId];
  if (!state) state = std::make_shared<UtteranceTileState>();
  return state;
}

// Swaps in a new list while reusing what is known of the old one. Heights of the shared first and
// last chunks are copied as they are, and rows between them are matched by utterance id. With
// chunks of 50, 50 and 10 rows becoming 50, 50 and 11, the prefix is 100 and just rows 100 to 110
// are looked at.
void UtteranceListView::setRows(const UtteranceRows& next) {
  if (next == rows_) return;
  const auto& before = rows_.chunks();
  const auto& after = next.chunks();
  // What changed lies between the chunks both lists share at their start and at their end.
  std::size_t p = 0;
  int prefix = 0;
  while (p < before.size() && p < after.size() && before[p] == after[p]) {
    prefix += static_cast<int>(after[p]->size());
    ++p;
  }
  std::size_t s = 0;
  int suffix = 0;
  // The bounds leave out the chunks already counted in the prefix. Without them a list that grew
  // from one chunk to two equal ones would count the same chunk at both ends.
  while (s < before.size() - p && s < after.size() - p && before[before.size() - 1 - s] == after[after.size() - 1 - s]) {
    suffix += static_cast<int>(after[after.size() - 1 - s]->size());
    ++s;
  }
  const int oldEnd = rows_.size() - suffix;
  const int newEnd = next.size() - suffix;
  // Holds pointers into rows_, so it must not be used after rows_ is replaced below. For a
  // repeated id the first row is the one kept.
  std::unordered_map<QString, std::pair<Row, const UtteranceItem*>> previous;
  for (int i = prefix; i < oldEnd; ++i) {
    previous.emplace(rows_.at(i).utteranceId, std::make_pair(heights_[static_cast<std::size_t>(i)], &rows_.at(i)));
  }
  std::vector<Row> heights;
  heights.reserve(static_cast<std::size_t>(next.size()));
  heights.insert(heights.end(), heights_.begin(), heights_.begin() + prefix);
  for (int i = prefix; i < newEnd; ++i) {
    const auto& item = next.at(i);
    const auto found = previous.find(item.utteranceId);
    if (found != previous.end()) {
      Row row = found->second.first;
      // A changed line keeps its old height as the guess but has to be measured again, which moves
      // the lines below it less than a fresh estimate could.
      row.measured = row.measured && *found->second.second == item;
      heights.push_back(row);
    } else {
      heights.push_back(Row{estimateHeight(item), false});
    }
    // layoutRows binds an item when it assigns a tile to a row, so a tile that is already live has
    // to receive its changed item here.
    if (auto* tile = live_.value(item.utteranceId, nullptr); tile && !(tile->item() == item)) {
      tile->setItem(item, stateOf(item.utteranceId));
    }
  }
  heights.insert(heights.end(), heights_.end() - suffix, heights_.end());
  // Total and position are read before the rows are replaced and laid out, since both steps can
  // change them. The anchor below needs the values from before.
  const int oldTotal = offsets_.empty() ? 0 : offsets_.back();
  const int oldValue = verticalScrollBar()->value();
  rows_ = next;
  heights_ = std::move(heights);
  // Offsets up to and including the prefix depend on unchanged heights, so the sum can start
  // there.
  recomputeOffsets(prefix);
  layoutRows();
  if (anchorPending_) {
    anchorPending_ = false;
    // All growth of the content is taken as growth above the reader. At value 60 with a total that
    // goes from 5000 to 8000, the new value is 3060 and the same lines stay in view.
    const int grown = (offsets_.empty() ? 0 : offsets_.back()) - oldTotal;
    auto* bar = verticalScrollBar();
    // Blocking the bar's signals keeps this correction from counting as a scroll by the reader or
    // asking for another page. It also suppresses scrollContentsBy, hence the explicit layout
    // afterwards.
    QSignalBlocker block(bar);
    bar->setValue(std::clamp(oldValue + grown, bar->minimum(), bar->maximum()));
    layoutRows();
  }
  if (follow_) scrollToBottom(true);
}

// offsets_[i] is the top of row i and the last entry is the total height, so there is one more
// offset than rows. Heights 40, 60 and 20 give 0, 40, 100 and 120. For a start above 0, the offset
// at that index must already be right.
void UtteranceListView::recomputeOffsets(int from) {
  offsets_.resize(heights_.size() + 1);
  if (from <= 0) {
    offsets_[0] = 0;
    from = 0;
  }
  for (std::size_t i = static_cast<std::size_t>(from); i < heights_.size(); ++i) {
    offsets_[i + 1] = offsets_[i] + heights_[i].height;
  }
}

// The maximum is the scroll value at which the last row touches the bottom: 5000 pixels of rows in
// a viewport of 600 give 4400, and content that fits gives 0. Changing the range can move the
// value and so call back into layoutRows, where inLayout_ stops the nested run.
void UtteranceListView::updateScrollRange() {
  const int total = offsets_.empty() ? 0 : offsets_.back();
  auto* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, total - viewport()->height()));
}

void UtteranceListView::measure(int row, UtteranceTile* tile) {
  Row& r = heights_[static_cast<std::size_t>(row)];
  // A tile whose layout has no height for a width (an open editor) answers -1: its size hint holds.
  int h = tile->heightForWidth(layoutWidth_);
  // A height of at least 1 keeps the offsets strictly rising, which the search for the first
  // visible row relies on.
  if (h <= 0) h = std::max(1, tile->sizeHint().height());
  r.measured = true;
  if (h == r.height) return;
  const int delta = h - r.height;
  r.height = h;
  recomputeOffsets(row);
  auto* bar = verticalScrollBar();
  // A line above the viewport that changes its height keeps the reader's place.
  if (offsets_[static_cast<std::size_t>(row) + 1] - h < bar->value() && !follow_) {
    updateScrollRange();
    QSignalBlocker block(bar);
    bar->setValue(bar->value() + delta);
  }
}

// Gives each row near the viewport a tile, measures it and places it. Moving the bar, changing its
// range or resizing may ask for a layout, so the guard turns nested calls into no-ops.
void UtteranceListView::layoutRows() {
  if (inLayout_) return;
  inLayout_ = true;
  layoutWidth_ = viewport()->width();
  if (offsets_.size() != heights_.size() + 1) recomputeOffsets(0);
  auto* bar = verticalScrollBar();
  QHash<QString, int> placed;
  // The first pass may replace guesses with measured heights, which shifts the rows that fall in
  // the window. The second pass picks the window again from the corrected offsets.
  for (int pass = 0; pass < 2; ++pass) {
    const int top = bar->value() - kOverscan;
    const int bottom = bar->value() + viewport()->height() + kOverscan;
    // Finds the row that contains the top edge: the first offset beyond it, less one. With offsets
    // 0, 40, 100, 120 and an edge at 50 the result is row 1. The total at the end is left out of
    // the search, and an empty list yields -1, which the loop start raises to 0.
    const auto first = std::upper_bound(offsets_.begin(), offsets_.end() - 1, std::max(0, top)) - offsets_.begin() - 1;
    QHash<QString, int> wanted;
    for (int i = static_cast<int>(std::max<std::ptrdiff_t>(0, first)); i < rows_.size() && offsets_[static_cast<std::size_t>(i)] < bottom;
         ++i) {
      const auto& id = rows_.at(i).utteranceId;
      // Tiles are keyed by id. A second row with the same id inside the window gets a key extended
      // by its index, so that two rows never compete for one tile.
      wanted.insert(wanted.contains(id) ? id + QChar(0x1F) + QString::number(i) : id, i);
    }
    // Tiles that left the window are released before new rows ask for one, so scrolling mostly
    // rebinds existing widgets. At the end of the layout at most 8 spare tiles are kept.
    for (auto it = live_.begin(); it != live_.end();) {
      if (!wanted.contains(it.key())) {
        it.value()->hide();
        spare_.append(it.value());
        it = live_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      const int i = it.value();
      UtteranceTile* tile = live_.value(it.key(), nullptr);
      if (!tile) {
        if (!spare_.isEmpty()) {
          tile = spare_.takeLast();
        } else {
          tile = new UtteranceTile(actions_, viewport());
          tile->applyTexts(table_);
        }
        tile->setItem(rows_.at(i), stateOf(it.key()));
        live_.insert(it.key(), tile);
        // A row that just got a tile is measured afresh: its width or content may have changed
        // while it had none, and viewportEvent marks rows with a live tile only.
        heights_[static_cast<std::size_t>(i)].measured = false;
      }
      if (!heights_[static_cast<std::size_t>(i)].measured) measure(i, tile);
    }
    placed = wanted;
    updateScrollRange();
  }
  // Placement waits until both passes are done, because each measurement can move the rows after
  // it. A row at offset 1040 with the bar at 1000 lands at y 40 of the viewport.
  for (auto it = placed.begin(); it != placed.end(); ++it) {
    auto* tile = live_.value(it.key(), nullptr);
    if (!tile) continue;
    const auto row = static_cast<std::size_t>(it.value());
    tile->setGeometry(0, offsets_[row] - bar->value(), layoutWidth_, heights_[row].height);
    tile->show();
  }
  while (spare_.size() > 8) delete spare_.takeLast();
  inLayout_ = false;
}

// Runs after the frame and reads the maximum then, so that rows set just before are part of the
// range. The view may be destroyed in between, which the pointer check covers.
void UtteranceListView::scrollToBottom(bool animated) {
  core::async::afterFrame(this, [self = QPointer<UtteranceListView>(this), animated] {
    if (!self) return;
    auto* bar = self->verticalScrollBar();
    const int target = bar->maximum();
    if (!animated || bar->value() == target) {
      // Marks the move as the view's own, so that onScrolled does not mistake it for the reader
      // leaving or reaching the bottom.
      self->autoScrolling_ = true;
      bar->setValue(target);
      self->autoScrolling_ = false;
      return;
    }
    // A newer target replaces a running animation, otherwise both would drive the same bar. It is
    // stopped before autoScrolling_ is set, and the animation deletes itself, which clears
    // scroll_.
    if (self->scroll_) self->scroll_->stop();
    auto* animation = new QPropertyAnimation(bar, "value", self);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    self->autoScrolling_ = true;
    QObject::connect(animation, &QPropertyAnimation::finished, self, [self] {
      if (self) self->autoScrolling_ = false;
    });
    self->scroll_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

// Tells the reader's scrolling from the view's own and reports a change of following once, when
// the distance to the bottom crosses the limit. The check for the top runs in both cases, and
// content that fits the viewport has a maximum of 0 and asks for nothing.
void UtteranceListView::onScrolled() {
  auto* bar = verticalScrollBar();
  if (!autoScrolling_) {
    const bool follow = bar->maximum() - bar->value() < kFollowDistance;
    if (follow != follow_) {
      follow_ = follow;
      if (onFollowChanged) onFollowChanged(follow_);
    }
  }
  if (bar->value() < kNearTop && bar->maximum() > 0 && onNearTop) onNearTop();
}

void UtteranceListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Compared before layoutRows stores the new width. Wrapping depends on the width, so measured
  // heights become guesses again and are corrected as rows get into the window.
  if (viewport()->width() != layoutWidth_) {
    for (auto& row : heights_) row.measured = false;
  }
  layoutRows();
  if (follow_) scrollToBottom(false);
}

// Tiles are placed from the offsets, so the default shift of the viewport's children is replaced
// by a new layout.
void UtteranceListView::scrollContentsBy(int, int) { layoutRows(); }

bool UtteranceListView::viewportEvent(QEvent* event) {
  // Arrives when a tile's geometry changes or when onResized posts it. Rows with a live tile are
  // measured again; the others keep their height until they are built.
  if (event->type() == QEvent::LayoutRequest) {
    for (int i = 0; i < rows_.size(); ++i) {
      if (live_.contains(rows_.at(i).utteranceId)) heights_[static_cast<std::size_t>(i)].measured = false;
    }
    layoutRows();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- The list ---

UtteranceList::UtteranceList(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("meeting_transcript"));
  setupPanels();
}

UtteranceList::~UtteranceList() = default;

// Static, with its data as by-value parameters, so the coroutine frame owns what it needs. The
// result is returned even when the list is gone, since the tile's own coroutine still waits for
// it.
QCoro::Task<bool> UtteranceList::editLine(QPointer<UtteranceList> self, QString id, QString text) {
  if (!self) co_return false;
  auto* scope = core::state::findScope(self);
  if (!scope) co_return false;
  auto& store = scope->read(utteranceListProvider.notifier());
  auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
  const bool accepted = co_await store.editUtterance(id, text);
  // The editor stays open with the typed text; the user learns that it was not saved.
  if (!accepted && self) feedback.error(mtr(self, "meeting.utterance.edit_failed", "修改未保存，请稍后重试"));
  co_return accepted;
}

void UtteranceList::setupPanels() {
  stack_ = new QStackedLayout(this);
  loading_ = transcriptSkeleton(this);
  stack_->addWidget(loading_);

  error_ = new QWidget(this);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(meetingIcon(error_, QStringLiteral("error_outline"), 40, MeetingTone::error), 0, Qt::AlignHCenter);
  errorTitle_ = core::widgets::plainLabel(QString(), error_);
  core::theme::setTextRole(errorTitle_, core::theme::TextRole::titleMedium);
  errorColumn->addWidget(errorTitle_, 0, Qt::AlignHCenter);
  errorText_ = core::widgets::plainLabel(QString(), error_);
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setMaximumWidth(420);
  errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
  retry_ = meetingButton(error_, QStringLiteral("meeting_utterances_retry_button"), "filled", QStringLiteral("refresh"),
                         MeetingTone::onPrimary);
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->invalidate(utteranceListProvider);
  });
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  stack_->addWidget(error_);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(meetingIcon(empty_, QStringLiteral("chat_bubble_outline"), 48, MeetingTone::hint), 0,
                         Qt::AlignHCenter);
  emptyTitle_ = core::widgets::plainLabel(QString(), empty_);
  core::theme::setTextRole(emptyTitle_, core::theme::TextRole::titleMedium);
  emptyColumn->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
  emptyHint_ = core::widgets::plainLabel(QString(), empty_);
  core::theme::setTextRole(emptyHint_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(emptyHint_, "tone", "muted");
  emptyColumn->addWidget(emptyHint_, 0, Qt::AlignHCenter);
  stack_->addWidget(empty_);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // The toolbar is added to the layout that content_ already has, so the column must exist before
  // this call, and the call must precede the divider and the view to end up on top.
  setupToolbar(content_);
  column->addWidget(meetingDivider(content_));
  view_ = new UtteranceListView(content_);
  column->addWidget(view_, 1);
  stack_->addWidget(content_);

  QPointer<UtteranceList> self(this);
  UtteranceTileActions actions;
  // The tile that holds this callback may be gone before the edit answers: what the edit needs
  // travels as arguments of its own coroutine, never as captures of the callback.
  actions.onEdit = [self](QString id, QString text) { return editLine(self, std::move(id), std::move(text)); };
  actions.onCopy = [self](const QString& text) {
    if (self) self->copyLine(text);
  };
  actions.onResized = [self] {
    // Posted instead of called, so the new layout runs from the event loop and not in the middle
    // of the tile's own update.
    if (self) QCoreApplication::postEvent(self->view_->viewport(), new QEvent(QEvent::LayoutRequest));
  };
  view_->setActions(actions);
  view_->onNearTop = [self] {
    if (self) self->loadMoreKeepingAnchor();
  };
  view_->onFollowChanged = [self](bool following) {
    if (self) self->bottom_->setVisible(!following);
  };
}

void UtteranceList::setupToolbar(QWidget* content) {
  auto* bar = new QWidget(content);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::lg, Spacing::sm);
  count_ = core::widgets::plainLabel(QString(), bar);
  count_->setObjectName(QStringLiteral("meeting_utterance_count"));
  core::theme::setTextRole(count_, core::theme::TextRole::labelLarge);
  row->addWidget(count_);
  row->addStretch(1);
  bottom_ = meetingButton(bar, QStringLiteral("meeting_scroll_utterances_bottom_button"), "text",
                          QStringLiteral("arrow_downward"));
  // Matches the view's initial state, which is following; onFollowChanged reports changes only.
  bottom_->hide();
  connect(bottom_, &QPushButton::clicked, this, [this] {
    bottom_->hide();
    view_->scrollToBottom(true);
  });
  row->addWidget(bottom_);
  copyAll_ = meetingButton(bar, QStringLiteral("meeting_copy_all_utterances_button"), "text",
                           QStringLiteral("content_copy"));
  connect(copyAll_, &QPushButton::clicked, this, [this] { copyAll(); });
  row->addWidget(copyAll_);
  static_cast<QVBoxLayout*>(content->layout())->addWidget(bar);
}

void UtteranceList::attachedToScope() {
  auto& scope = *core::state::findScope(this);
  auto stream = scope.read(utteranceListProvider.notifier()).onInserted();
  QPointer<UtteranceList> self(this);
  // The subscription is kept in a member, and the callback checks the pointer before it touches
  // the view.
  inserted_ = stream.listen([self](const int&) {
    if (self && self->view_->following()) self->view_->scrollToBottom(true);
  });
}

// Lines still being recognised are skipped because their text is not final. Each other line ends
// with a line break, and a list without final lines gives an empty string.
QString UtteranceList::copyAllText(const UtteranceRows& rows) {
  QString out;
  for (int i = 0; i < rows.size(); ++i) {
    const auto& item = rows.at(i);
    if (item.isPartial) continue;
    out += QLatin1Char('[') + item.formattedTime() + QStringLiteral("] ") + item.speakerName + QStringLiteral(": ") +
           item.text + QLatin1Char('\n');
  }
  return out;
}

void UtteranceList::copyAll() {
  QApplication::clipboard()->setText(copyAllText(view_->rows()));
  if (auto* scope = core::state::findScope(this)) {
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .success(mtr(this, "meeting.utterance.copied_all", "已复制全部发言"));
  }
}

void UtteranceList::copyLine(const QString& text) {
  QApplication::clipboard()->setText(text);
  if (auto* scope = core::state::findScope(this)) {
    scope->read(core::feedback::appFeedbackProvider.notifier()).success(mtr(this, "meeting.utterance.copied", "已复制发言"));
  }
}

// Loads earlier lines without moving the reader. onNearTop fires on every scroll step near the
// top, so loadingMore_ lets one request run at a time.
QCoro::Task<void> UtteranceList::loadMoreKeepingAnchor() {
  auto* scope = core::state::findScope(this);
  if (!scope || loadingMore_) co_return;
  auto& store = scope->read(utteranceListProvider.notifier());
  if (!store.hasMore()) co_return;
  QPointer<UtteranceList> self(this);
  loadingMore_ = true;
  // Set before the wait, because the store may publish the new rows before this coroutine resumes.
  view_->keepAnchorOnNextRows();
  co_await store.loadMore();
  if (!self) co_return;
  // The anchor applies to the rows the page brought; a failed page brought none.
  core::async::afterFrame(this, [self] {
    if (!self) return;
    self->view_->cancelAnchor();
    self->loadingMore_ = false;
  });
}

// Texts are set before the early returns, so every page has the current language whichever one is
// shown.
void UtteranceList::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(utteranceListProvider);
  const auto selected = watch(selectedMeetingIdProvider);
  core::widgets::setPlainText(errorTitle_, mtr(table, "meeting.utterance.load_failed", "发言记录加载失败"));
  retry_->setText(mtr(table, "common.retry", "重试"));
  core::widgets::setPlainText(emptyTitle_, mtr(table, "meeting.no_utterances", "暂无发言记录"));
  core::widgets::setPlainText(emptyHint_,
                              mtr(table, "meeting.utterance_empty_hint", "开始录制后，发言将实时显示在这里"));
  copyAll_->setText(mtr(table, "meeting.copy_all", "复制全部"));
  bottom_->setText(mtr(table, "meeting.back_to_bottom", "回到底部"));
  view_->setTexts(table);

  // Another meeting shows the placeholders; a reload of the same one keeps what is shown.
  const bool meetingChanged = selected != shownMeeting_;
  if (value.isLoading() && (meetingChanged || (!value.hasValue() && !value.hasError()))) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  shownMeeting_ = selected;
  // An error that comes with a value leaves the rows visible; the error page is for a load that
  // has nothing to show.
  if (value.hasError() && !value.hasValue()) {
    // The store's own failures carry their text; anything else shows its public message.
    const auto* stated = value.error()->as<core::services::StateError>();
    core::widgets::setPlainText(errorText_, stated != nullptr ? stated->message()
                                                              : core::services::publicErrorMessage(value.error()->exception));
    stack_->setCurrentWidget(error_);
    return;
  }
  const auto rows = value.valueOrNone().value_or(UtteranceRows());
  if (rows.isEmpty()) {
    stack_->setCurrentWidget(empty_);
    // The view is emptied as well, so that its rows and tiles do not outlive the lines they came
    // from.
    view_->setRows(rows);
    return;
  }
  core::widgets::setPlainText(count_, mtr(table, "meeting.utterance_count", "{count} 条发言",
                                          {{QStringLiteral("count"), rows.size()}}));
  stack_->setCurrentWidget(content_);
  view_->setRows(rows);
}

}  // namespace features::meeting
