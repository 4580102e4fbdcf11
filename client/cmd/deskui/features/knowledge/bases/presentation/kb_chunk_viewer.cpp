/*
 * Shows the chunks of one knowledge base file as a list of cards, in a dialog, and fetches them
 * page by page as the list scrolls. ChunkPager owns the chunks and the page cursor, while
 * KBChunkViewer turns that list into cards in slices, so chunks read, cards wanted and cards built
 * are three separate counts. start() loads as far as the chunk to open at, then refresh() picks
 * the view and appendCards() builds from where it stopped. The viewer does nothing on its own
 * after construction: start() must be called, and the retry button calls it again. The pager is
 * shared with running requests, so it outlives a viewer closed in the middle of one.
 */
#include "features/knowledge/bases/presentation/kb_chunk_viewer.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
#include "features/knowledge/bases/presentation/kb_file_detail_parts.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEasingCurve>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The number goes in as a ready string of plain digits, so placeholders show it without group
// separators.
QVariant n(qint64 v) { return QVariant(QString::number(v)); }

QColor iconInk(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// The switch has no default, so a compiler can warn about a new status left out. Pending leaves
// through the last return, which also catches a value outside the enum.
QString embeddingStateLabel(FileProcessingStatus s, const Texts& texts) {
  switch (s) {
    case FileProcessingStatus::processing: return ui::tr(texts, "kb.chunks.state.processing", "Processing");
    case FileProcessingStatus::completed: return ui::tr(texts, "kb.chunks.state.completed", "Completed");
    case FileProcessingStatus::failed: return ui::tr(texts, "kb.chunks.state.failed", "Failed");
    case FileProcessingStatus::pending: break;
  }
  return ui::tr(texts, "kb.chunks.state.pending", "Pending");
}

// A centred icon over its lines, for the error and the empty views.
QWidget* centred(const QString& iconName, std::function<QColor(const QWidget*)> color, const QStringList& lines,
                 QWidget* parent, QList<QLabel*>* labels = nullptr) {
  // The stretches at both ends centre the block vertically. A caller that adds something below the
  // lines has to insert it before the last stretch, as the retry button does.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(core::widgets::pageIcon(iconName, 48, std::move(color), box), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  bool first = true;
  for (const auto& text : lines) {
    auto* l = ui::label(text, first ? TextRole::bodyLarge : TextRole::bodySmall, box, first ? nullptr : "muted");
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    column->addWidget(l);
    // Labels are collected in the order of the lines, so a caller can pick one by its position and
    // fill it later.
    if (labels) labels->append(l);
    first = false;
  }
  column->addStretch(1);
  return box;
}

}  // namespace

// Reads the page the cursor points at and moves the cursor only after the answer has arrived. If
// the request throws, neither cursor nor chunks change, and the next call asks for the same page.
// It sets no loading flag itself: loadUntil() and loadMore() hold loading_ around it, so that two
// reads never share one token.
QCoro::Task<void> ChunkPager::readPage() {
  const QString token = cursor_.token();
  ++requests_;
  // A local copy keeps the gateway alive in the coroutine's frame while the request is pending.
  auto gateway = gateway_;
  ChunkListResult page = co_await gateway->listFileChunks(knowledgeBaseId_, fileRecordId_, kPageSize,
                                                          token.isEmpty() ? std::nullopt : std::optional(token));
  // An empty token means the first page; the total is taken from that one and later pages leave it
  // as it is.
  if (token.isEmpty()) totalCount_ = page.totalCount;
  // A refused page is the same page again (or a cycle): none of its chunks are shown twice.
  refusal_ = cursor_.tryAdvance(page.nextPageToken.value_or(QString()));
  if (!refusal_) chunks_.append(page.chunks);
}

// Starts over from the first page and reads on until the wanted chunk is in the list. Only a
// failure of the first page reaches the caller, since without it there is nothing to show. The
// exception is kept and rethrown at the end, so loading_ is reset on that path too. A call during
// another load returns at once and changes nothing.
QCoro::Task<void> ChunkPager::loadUntil(std::optional<int> wanted) {
  if (loading_) co_return;
  loading_ = true;
  chunks_.clear();
  cursor_.restart();
  refusal_ = nullptr;
  std::exception_ptr firstError;
  try {
    co_await readPage();
  } catch (...) {
    firstError = std::current_exception();
  }
  // Compares chunk indexes, not list positions. With pages ending at index 49, 99 and 149 and 120
  // wanted, it reads three: 49 and 99 are still below 120, 149 is not. Without a wanted index the
  // first page is enough, and an empty list stops the loop before last() is called on it.
  while (!firstError && hasMore() && wanted && !chunks_.isEmpty() && chunks_.last().chunkIndex < *wanted) {
    bool ok = true;
    try {
      co_await readPage();
    } catch (...) {
      ok = false;
    }
    // A later page that fails ends the loop quietly: the chunks read so far stay, and the cursor
    // still points at the failed page.
    if (!ok) break;
  }
  loading_ = false;
  if (firstError) std::rethrow_exception(firstError);
}

QCoro::Task<void> ChunkPager::loadMore() {
  if (loading_ || !hasMore()) co_return;
  loading_ = true;
  try {
    co_await readPage();
  } catch (...) {
    // Silent: the next scroll near the end asks for the same page again.
  }
  loading_ = false;
}

QString chunksClipboardText(const QList<ChunkItem>& chunks, const Texts& texts) {
  QStringList blocks;
  blocks.reserve(chunks.size());
  for (const auto& c : chunks) {
    // Numbers start at 1 for the reader: the chunk with index 0 gets the header "--- 分块 1 ---" in
    // the fallback text, its text on the next line, and a blank line before the next block.
    blocks << ui::tr(texts, "kb.chunks.copy_block_header", "--- 分块 {index} ---", {{QStringLiteral("index"), n(c.chunkIndex + 1)}}) +
                  QLatin1Char('\n') + c.chunkText;
  }
  return blocks.join(QStringLiteral("\n\n"));
}

// pager_ copies file.fileRecordId before file_ takes the file by move. Members are initialised in
// the order of their declaration, so pager_ has to stay declared ahead of file_, or the pager
// would get the id of a moved-from file.
KBChunkViewer::KBChunkViewer(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                             std::optional<int> initialChunkIndex, QWidget* parent)
    : QWidget(parent),
      pager_(std::make_shared<ChunkPager>(std::move(gateway), std::move(knowledgeBaseId), file.fileRecordId)),
      file_(std::move(file)),
      initial_(initialChunkIndex) {
  setObjectName(QStringLiteral("kb_chunk_viewer"));
  // Texts are looked up from the parent, so the viewer needs a parent at construction, even if it
  // is moved elsewhere afterwards.
  const Texts texts = textsAt(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::lg);
  header->setSpacing(Spacing::mdPlus);
  const QString iconName = fileIconName(file_);
  header->addWidget(core::widgets::pageIcon(iconName, 20, ui::primary, this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(Spacing::xxs);
  auto* title = new core::widgets::ElidedText(
      ui::tr(texts, "kb.chunks.title", "{name} - 分块结果", {{QStringLiteral("name"), QVariant(file_.fileName)}}), this);
  title->setObjectName(QStringLiteral("kb_chunk_viewer_title"));
  title->setMaxLines(1);
  detail_ui::setWeightedRole(title, TextRole::titleMedium, 600);
  titles->addWidget(title);
  subtitle_ = ui::label(QString(), TextRole::bodySmall, this, "muted");
  subtitle_->setObjectName(QStringLiteral("kb_chunk_viewer_subtitle"));
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  copyAll_ = core::widgets::themedIconButton(this, QStringLiteral("kb_chunk_viewer_copy_all"), QStringLiteral("copy_all"),
                                             core::theme::IconSize::lg, iconInk);
  core::widgets::setTipAndName(copyAll_, ui::tr(texts, "kb.chunks.copy_all_tooltip", "复制全部分块"));
  connect(copyAll_, &QToolButton::clicked, this, &KBChunkViewer::copyAllChunks);
  header->addWidget(copyAll_, 0, Qt::AlignTop);
  close_ = core::widgets::themedIconButton(this, QStringLiteral("kb_chunk_viewer_close"), QStringLiteral("close"),
                                           core::theme::IconSize::lg, iconInk);
  core::widgets::setTipAndName(close_, ui::tr(texts, "kb.chunks.close", "关闭"));
  connect(close_, &QToolButton::clicked, this, [this] { emit closeRequested(); });
  header->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  core::theme::setVariant(divider, "surface", "divider");
  column->addWidget(divider);
  column->addSpacing(12);

  auto* stack = new QWidget(this);
  // showView() casts a View value to an index of this stack. The pages must therefore be added in
  // the order of that enum: loading, error, empty, list.
  views_ = new QStackedLayout(stack);
  auto* loading = new QWidget(stack);
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* ring = new core::widgets::ProgressRing(28, false, loading);
  ring->setAccessibleName(ui::tr(texts, "kb.chunks.loading", "正在加载分块…"));
  core::widgets::setAccessibleRole(ring, QAccessible::Animation);
  loadingColumn->addWidget(ring, 0, Qt::AlignCenter);
  views_->addWidget(loading);

  QList<QLabel*> errorLabels;
  auto* failed = centred(QStringLiteral("error_outline"), [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
                         {ui::tr(texts, "kb.chunks.load_failed", "加载分块失败"), QString()}, stack, &errorLabels);
  failed->setObjectName(QStringLiteral("kb_chunk_viewer_error"));
  // The second line starts empty; refresh() puts the message of the failed load here.
  errorText_ = errorLabels.value(1);
  auto* retry = new QPushButton(ui::tr(texts, "kb.chunks.retry", "重试"), failed);
  retry->setObjectName(QStringLiteral("kb_chunk_viewer_retry"));
  core::theme::setVariant(retry, "variant", "tonal");
  // The task starts running at the call and goes on after its handle is dropped, so the result can
  // be discarded.
  connect(retry, &QPushButton::clicked, this, [this] { (void)start(); });
  // The column holds six items here: stretch, icon, spacing, two labels, stretch. Index 5 puts the
  // button under the labels and above the closing stretch, which keeps the block centred.
  qobject_cast<QVBoxLayout*>(failed->layout())->insertWidget(failed->layout()->count() - 1, retry, 0, Qt::AlignHCenter);
  views_->addWidget(failed);

  auto* empty = centred(QStringLiteral("content_cut"), ui::outline,
                        {ui::tr(texts, "kb.chunks.empty", "暂无分块数据"), ui::tr(texts, "kb.chunks.empty_hint", "文件可能尚未处理完成")}, stack);
  empty->setObjectName(QStringLiteral("kb_chunk_viewer_empty"));
  views_->addWidget(empty);

  scroll_ = new QScrollArea(stack);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The body follows the viewport's width, so long chunk texts wrap instead of widening the list.
  scroll_->setWidgetResizable(true);
  auto* body = new QWidget;
  cardsColumn_ = new QVBoxLayout(body);
  cardsColumn_->setContentsMargins(Spacing::none, Spacing::none, Spacing::md, Spacing::none);
  cardsColumn_->setSpacing(Spacing::md);
  moreRow_ = new QWidget(body);
  auto* moreLayout = new QHBoxLayout(moreRow_);
  auto* moreRing = new core::widgets::ProgressRing(18, false, moreRow_);
  moreRing->setAccessibleName(ui::tr(texts, "kb.chunks.loading", "正在加载分块…"));
  core::widgets::setAccessibleRole(moreRing, QAccessible::Animation);
  moreLayout->addWidget(moreRing, 0, Qt::AlignCenter);
  moreRing_ = moreRing;
  // Chunks whose paging was refused say so where they end, not as if they were all.
  refused_ = ui::label(QString(), TextRole::bodySmall, moreRow_, "error");
  refused_->setObjectName(QStringLiteral("kb_chunk_viewer_paging_refused"));
  refused_->setWordWrap(true);
  refused_->setAlignment(Qt::AlignCenter);
  refused_->hide();
  moreLayout->addWidget(refused_, 1);
  moreRow_->hide();
  // This row and the stretch after it must stay the last two items, because appendCards() counts
  // back from the end to place a card.
  cardsColumn_->addWidget(moreRow_);
  cardsColumn_->addStretch(1);
  scroll_->setWidget(body);
  views_->addWidget(scroll_);
  column->addWidget(stack, 1);

  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Reacts only within 200 pixels of the end: with a maximum of 1000, values below 800 are
    // ignored.
    if (value < scroll_->verticalScrollBar()->maximum() - 200) return;
    // Cards of chunks already read come first; only past them is another page asked for.
    if (built_ < pager_->chunks().size()) {
      wantedCards_ = std::max(wantedCards_, built_ + kCardSlice);
      appendCards();
    } else {
      loadMore();
    }
  });
  // Brings the widgets in line with the initial state; no page is requested until start() is
  // called.
  refresh();
}

// Fetches the next page while the list stays visible with a ring at its end. Both flags are
// checked because scrolling fires this many times near the end. The wanted count is raised by a
// full page beforehand, so the refresh after the answer goes on building cards without another
// scroll.
void KBChunkViewer::loadMore() {
  if (loading_ || loadingMore_ || !pager_->hasMore()) return;
  loadingMore_ = true;
  wantedCards_ = std::max(wantedCards_, built_ + ChunkPager::kPageSize);
  refresh();
  // The lambda captures nothing and takes what it needs as parameters: these are copied into the
  // coroutine's frame, while captures would die with the lambda object at the end of this call.
  // The shared pager survives the viewer, and the guarded pointer tells whether there is still one
  // to update.
  auto task = [](QPointer<KBChunkViewer> self, std::shared_ptr<ChunkPager> pager) -> QCoro::Task<void> {
    co_await pager->loadMore();
    if (!self) co_return;
    self->loadingMore_ = false;
    self->refresh();
  };
  (void)task(QPointer<KBChunkViewer>(this), pager_);
}

// Runs the first load and each retry: shows the loading view, waits for the pager, drops the old
// cards and builds new ones. Members may be touched after the wait only once self has been
// checked, since the dialog can be closed meanwhile.
QCoro::Task<void> KBChunkViewer::start() {
  QPointer<KBChunkViewer> self(this);
  auto pager = pager_;
  loading_ = true;
  error_.reset();
  refresh();
  std::optional<QString> error;
  try {
    co_await pager->loadUntil(initial_);
  } catch (...) {
    error = core::services::publicErrorMessage(std::current_exception());
  }
  if (!self) co_return;
  error_ = error;
  loading_ = false;
  // A retry starts the list anew.
  for (auto& card : cards_) {
    if (card) card->deleteLater();
  }
  // The cards and built_ are reset together. With built_ left at its old value, appendCards()
  // would skip the first chunks of the new list.
  cards_.clear();
  built_ = 0;
  // Cards as far as the chunk it opens at and one slice on; the rest as the list scrolls.
  wantedCards_ = kCardSlice;
  if (initial_) {
    const auto& chunks = pager->chunks();
    for (int i = 0; i < chunks.size(); ++i) {
      if (chunks[i].chunkIndex == *initial_) {
        // Uses the position in the list, not the chunk's index: found at position 40, it wants 41
        // cards plus one slice, so there is something below the chunk to scroll into. A chunk that
        // is not in the list leaves the wanted count at one slice.
        wantedCards_ = i + 1 + kCardSlice;
        break;
      }
    }
  }
  // Has to come before the scroll: it builds the first slice and queues the next, and the scroll
  // relies on both to find its card or wait for it.
  refresh();
  scrollToInitialChunk();
}

void KBChunkViewer::showView(View view) { views_->setCurrentIndex(static_cast<int>(view)); }

// Derives the whole display from the flags and the pager, so it can be called after any change.
// The order of the checks counts: a failed first load also leaves the chunk list empty, and
// testing for empty first would hide the error.
void KBChunkViewer::refresh() {
  const Texts texts = textsAt(this);
  const auto& chunks = pager_->chunks();
  subtitle_->setVisible(!loading_);
  subtitle_->setText(ui::tr(texts, "kb.chunks.subtitle", "共 {total} 个分块，已加载 {loaded} 个",
                            {{QStringLiteral("total"), n(pager_->totalCount())}, {QStringLiteral("loaded"), n(chunks.size())}}));
  copyAll_->setVisible(!loading_ && !chunks.isEmpty());
  if (loading_) {
    showView(View::loading);
    return;
  }
  if (error_) {
    core::widgets::setPlainText(errorText_, *error_);
    showView(View::error);
    return;
  }
  if (chunks.isEmpty()) {
    showView(View::empty);
    return;
  }
  appendCards();
  const auto refused = core::paging::pagingFailureText(texts, pager_->refusal());
  core::widgets::setPlainText(refused_, refused.value_or(QString()));
  // The refusal text waits while a page is loading, so the row shows either the ring or the text.
  refused_->setVisible(refused && !loadingMore_);
  moreRing_->setVisible(loadingMore_);
  moreRow_->setVisible(loadingMore_ || refused);
  showView(View::list);
}

// Continues at built_ and does nothing once it has caught up, so refresh() can call it each time.
// With a slice of 20, 50 cards wanted and 45 chunks read, the target is 45 and built_ goes 20, 40,
// 45 over three turns.
void KBChunkViewer::appendCards() {
  const Texts texts = textsAt(this);
  const auto& chunks = pager_->chunks();
  // Only cards not built yet, up to what is wanted, one slice per turn of the loop: paging stays
  // linear in the chunks read and no frame waits for thousands of cards.
  const int target = std::min<int>(wantedCards_, chunks.size());
  const int sliceEnd = std::min(target, built_ + kCardSlice);
  for (; built_ < sliceEnd; ++built_) {
    const ChunkItem& chunk = chunks[built_];
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("kb_chunk_") + QString::number(chunk.chunkIndex));
    const bool highlighted = initial_ && *initial_ == chunk.chunkIndex;
    core::theme::onThemeChange(card, [card, highlighted] {
      const auto& s = ThemeContextX::scheme(card);
      // The selector with the object name limits the border and background to the card; a bare
      // rule would also apply to the labels and buttons inside it.
      card->setStyleSheet(highlighted ? QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                            .arg(card->objectName(), ui::css(ui::withAlpha(toQColor(s.primaryContainer), 70)),
                                                 ui::css(toQColor(s.primary)))
                                      : QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                            .arg(card->objectName(), ui::css(toQColor(s.surfaceContainerLow)),
                                                 ui::css(toQColor(s.outlineVariant))));
    });
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
    l->setSpacing(Spacing::md);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::md);
    head->addWidget(ui::pill(QStringLiteral("# ") + QString::number(chunk.chunkIndex + 1), card, ui::primary,
                             [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); }, 6));
    const FileProcessingStatus state = chunk.embeddingStatus;
    const auto color = [state](const QWidget* w) { return detail_ui::statusColor(w, state); };
    head->addWidget(ui::pill(embeddingStateLabel(state, texts), card, color, [color](const QWidget* w) { return ui::withAlpha(color(w), 26); }, 6));
    if (chunk.tokenCount > 0) {
      head->addWidget(ui::label(ui::tr(texts, "kb.chunks.tokens", "{count} tokens", {{QStringLiteral("count"), n(chunk.tokenCount)}}),
                                TextRole::labelSmall, card, "muted"));
    }
    head->addStretch(1);
    auto* copy = core::widgets::themedIconButton(card, QStringLiteral("kb_chunk_copy_") + QString::number(chunk.chunkIndex),
                                                 QStringLiteral("content_copy"), core::theme::IconSize::sm, iconInk);
    core::widgets::setTipAndName(copy, ui::tr(texts, "kb.chunks.copy", "复制此分块"));
    // The button keeps its own copy of the text, because a reload clears the pager's list and a
    // reference into it would dangle.
    const QString text = chunk.chunkText;
    connect(copy, &QToolButton::clicked, this, [this, text] { copyChunkText(text); });
    head->addWidget(copy);
    l->addLayout(head);
    auto* body = new QLabel(card);
    body->setObjectName(QStringLiteral("kb_chunk_text"));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label renders rich text, so the chunk is escaped to show its markup as characters. The
    // pre-wrap style keeps line breaks and indentation, which HTML would otherwise collapse.
    body->setText(QStringLiteral("<div style=\"font-family: monospace; line-height: 160%; white-space: pre-wrap;\">%1</div>")
                      .arg(chunk.chunkText.toHtmlEscaped()));
    core::theme::setTextRole(body, TextRole::bodySmall);
    core::theme::onThemeChange(body, [body] {
      const auto& s = ThemeContextX::scheme(body);
      body->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 8px;")
                              .arg(ui::css(ui::withAlpha(toQColor(s.onSurface), 10))));
    });
    l->addWidget(body);
    // Before the loading row and the closing stretch, the column's last two items.
    cardsColumn_->insertWidget(cardsColumn_->count() - 2, card);
    // Keyed by chunk index rather than position, which is how scrollToInitialChunk() looks up its
    // card.
    cards_.insert(chunk.chunkIndex, card);
  }
  if (built_ < target && !sliceQueued_) {
    sliceQueued_ = true;
    QPointer<KBChunkViewer> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->sliceQueued_ = false;
      // A reload may have begun since this slice was queued. It is dropped then, and the refresh
      // at the end of start() begins the slices anew.
      if (self->loading_ || self->error_) return;
      self->appendCards();
      self->scrollToInitialChunk();
    });
  }
}

// Scrolls once to the chunk the viewer opened at. The flag is set before the timer fires, so calls
// from start() and from later slices do not queue a second scroll and pull the reader back.
void KBChunkViewer::scrollToInitialChunk() {
  if (scrolled_ || !initial_) return;
  scrolled_ = true;
  QPointer<KBChunkViewer> self(this);
  // Waits one turn of the event loop, so the layout can place the new cards before their position
  // is read.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    QWidget* card = self->cards_.value(*self->initial_);
    if (card == nullptr) {
      // Its card is still to be built (a later slice): tried again after that slice.
      if (self->sliceQueued_) self->scrolled_ = false;
      return;
    }
    auto* bar = self->scroll_->verticalScrollBar();
    // Leaves 8 % of the visible height above the card: at y 1000 in a viewport of 500 the target
    // is 960. The clamp keeps it within the bar's range for cards near either end.
    const int target =
        std::clamp(card->y() - static_cast<int>(self->scroll_->viewport()->height() * 0.08), bar->minimum(), bar->maximum());
    if (self->scrollAnimation_ == nullptr) {
      self->scrollAnimation_ = new QVariantAnimation(self);
      // Moving the bar fires the same valueChanged handler as a scroll by hand, so an animation
      // that ends near the bottom also brings in more cards or the next page.
      connect(self->scrollAnimation_, &QVariantAnimation::valueChanged, self, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    }
    self->scrollAnimation_->setDuration(220);
    self->scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    self->scrollAnimation_->setStartValue(bar->value());
    self->scrollAnimation_->setEndValue(target);
    self->scrollAnimation_->start();
  });
}

// The text reaches the clipboard in any case; the notice appears only where a scope is found.
void KBChunkViewer::copyChunkText(const QString& text) {
  QApplication::clipboard()->setText(text);
  if (auto* scope = core::state::findScope(this)) {
    scope->read(core::feedback::appFeedbackProvider.notifier()).info(ui::tr(textsAt(this), "kb.chunks.copied", "已复制到剪贴板"));
  }
}

// Takes the pager's list, so chunks already read are included even if their cards are still to be
// built. The notice counts the same list, not the file's total.
void KBChunkViewer::copyAllChunks() {
  const Texts texts = textsAt(this);
  QApplication::clipboard()->setText(chunksClipboardText(pager_->chunks(), texts));
  if (auto* scope = core::state::findScope(this)) {
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .info(ui::tr(texts, "kb.chunks.copied_all", "已复制全部 {count} 个分块", {{QStringLiteral("count"), n(pager_->chunks().size())}}));
  }
}

// Opens the viewer in a dialog and finishes when that dialog closes. Without a scope around the
// context there is no gateway to read from, and nothing is opened.
QCoro::Task<void> showKBChunkViewerDialog(QWidget* context, QString knowledgeBaseId, KBFile file,
                                          std::optional<int> initialChunkIndex) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // Copied before the file is moved into the viewer; the dialog needs it as its label.
  const QString title = file.fileName;
  auto* viewer = new KBChunkViewer(container->read(kbFileGatewayProvider), knowledgeBaseId, std::move(file), initialChunkIndex, context);
  // The context was the parent only so that the constructor could look up its texts; the dialog
  // takes the viewer as its content below.
  viewer->setParent(nullptr);
  const int windowHeight = static_cast<int>(core::layout::BreakpointContextX::windowHeight(context));
  // 85 % of the window for the whole box, less the dialog's own padding.
  viewer->setFixedSize(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)),
                       std::max(240, static_cast<int>(windowHeight * 0.85) - 48));
  core::widgets::ResponsiveDialog::Options o;
  o.content = viewer;
  o.semanticLabel = title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_chunk_viewer_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // The viewer only signals that it wants to close, so it needs no knowledge of the dialog around
  // it.
  QObject::connect(viewer, &KBChunkViewer::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  (void)viewer->start();
  // Only the closing is awaited, not the load started above, so the dialog can be closed while
  // pages are still arriving.
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
