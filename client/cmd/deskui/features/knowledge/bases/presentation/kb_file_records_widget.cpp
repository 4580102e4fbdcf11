/*
 * Shows the records of a file pool as a searchable, filtered and paged list whose selection can be
 * deleted after two confirmations. A new search or filter goes into its field first, then load()
 * reads the first page again; the buttons under the list make load() append the next one. Widgets
 * follow the fields: handlers change the fields and then call refresh(), which sets the toolbar
 * and picks skeleton, error view or list. Coroutines hold a guarded pointer to the view, and
 * load() also compares a generation number, so a late answer can't overwrite a newer one.
 */
#include "features/knowledge/bases/presentation/kb_file_records_widget.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/knowledge/bases/domain/kb_gateways.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/bases/presentation/kb_file_record_tile.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fallback texts are Chinese and so are decoded as UTF-8; the keys are plain ASCII, for which
// Latin-1 is enough.
QString t(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Hands a count to the texts as ready digits without group separators: 12345 becomes "12345".
QVariant n(qint64 v) { return QVariant(QString::number(v)); }

// Three joined choices, the chosen one filled.
void styleSegment(QPushButton* button, int position) {
  // The colours are read inside the callback, so a theme change builds the sheet again with the
  // new scheme.
  core::theme::onThemeChange(button, [button, position] {
    const auto& s = ThemeContextX::scheme(button);
    const QString radius = position == 0   ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                           : position == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                           : QString();
    // Only the first segment draws its left edge. The others lean on the right edge of their
    // neighbour, which keeps each join one pixel wide instead of two.
    const QString left = position == 0 ? QString() : QStringLiteral("border-left: none;");
    // In a style sheet the later declaration wins, so the zero radius has to stand before %5,
    // which rounds the outer corners again. The alpha values count to 255: 20 is about 8 percent,
    // 97 about 38.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; %3 %4"
                                         " border-radius: 0px; %5 padding: 6px 14px; }"
                                         "QPushButton:checked { background: %6; color: %7; }"
                                         "QPushButton:hover:!checked { background: %8; }"
                                         "QPushButton:disabled { color: %9; }")
                              .arg(ui::css(toQColor(s.onSurface)), ui::css(toQColor(s.outline)), left, QString(), radius,
                                   ui::css(toQColor(s.secondaryContainer)), ui::css(toQColor(s.onSecondaryContainer)),
                                   ui::css(ui::withAlpha(toQColor(s.onSurface), 20)),
                                   ui::css(ui::withAlpha(toQColor(s.onSurface), 97))));
  });
}

// The scroll area takes ownership of the content, so callers may build it without a parent. There
// is no vertical bar: layoutToolbar() must give the area a height that shows the content whole.
QScrollArea* sidewaysScroll(QWidget* content, const char* name, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(name));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  // setWidget() switches background filling on for its widget, so this has to come after that call
  // or it would be undone.
  content->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

// Builds the lasting widgets once; texts and states come later from refresh(). The order matters:
// buildToolbar() parents to content_, and setupList() needs body_ and bodyLayout_. The root layout
// holds content_ and, beside it, the skeleton or error view that showBody() puts in while content_
// is hidden.
KBFileRecordsWidget::KBFileRecordsWidget(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("kb_file_records"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  root_->setSpacing(Spacing::none);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("kb_file_records_content"));
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  buildToolbar();
  column->addWidget(toolbar_);
  auto* divider = new QFrame(content_);
  divider->setObjectName(QStringLiteral("kb_file_records_divider"));
  divider->setFixedHeight(1);
  core::theme::onThemeChange(divider, [divider] {
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(toQColor(ThemeContextX::semantic(divider).divider))));
  });
  column->addWidget(divider);
  body_ = new QWidget(content_);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(Insets::none);
  column->addWidget(body_, 1);
  setupList();
  content_->hide();
  root_->addWidget(content_, 1);
}

// Defined here, where the tile type that tiles_ works with is complete.
KBFileRecordsWidget::~KBFileRecordsWidget() = default;

// One layout holds the record tiles, the four footers and a closing stretch. The footers are made
// once and only shown or hidden by refreshList(), so paging never rebuilds them.
void KBFileRecordsWidget::setupList() {
  list_ = new QScrollArea(body_);
  list_->setObjectName(QStringLiteral("kb_file_records_list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rowsBox = new QWidget(list_);
  rows_ = new QVBoxLayout(rowsBox);
  rows_->setContentsMargins(Spacing::none, Spacing::mdPlus, Spacing::md, Spacing::lg);
  rows_->setSpacing(Spacing::md);
  tiles_ = std::make_unique<core::widgets::KeyedRowList<KBFileRecordTile>>(rows_);

  // After the last record: a failed further page offers it again, a loading one turns, else more.
  retryLoad_ = new QPushButton(rowsBox);
  retryLoad_->setObjectName(QStringLiteral("kb_file_records_retry_load"));
  ui::setButtonIcon(retryLoad_, QStringLiteral("refresh"), ui::primary);
  // The cursor moves on only when a page has arrived, so after a failed request this sends the
  // same token again and no records are skipped.
  connect(retryLoad_, &QPushButton::clicked, this, [this] { (void)load(false); });
  // A refused page would only be refused again: the list says why it ends instead.
  refused_ = ui::label(QString(), TextRole::bodySmall, rowsBox, "error");
  refused_->setObjectName(QStringLiteral("kb_file_records_paging_refused"));
  refused_->setWordWrap(true);
  refused_->setAlignment(Qt::AlignCenter);
  moreRing_ = new core::widgets::ProgressRing(24, false, rowsBox);
  moreRing_->setObjectName(QStringLiteral("kb_file_records_loading_more"));
  more_ = new QPushButton(rowsBox);
  more_->setObjectName(QStringLiteral("kb_file_records_more"));
  ui::setButtonIcon(more_, QStringLiteral("expand_more"), ui::primary);
  connect(more_, &QPushButton::clicked, this, [this] { (void)load(false); });
  for (auto* footer : {static_cast<QWidget*>(retryLoad_), static_cast<QWidget*>(refused_), moreRing_,
                       static_cast<QWidget*>(more_)}) {
    footer->hide();
    // The text takes the list's width, to wrap only where it must.
    rows_->addWidget(footer, 0, footer == refused_ ? Qt::Alignment() : Qt::AlignHCenter);
  }
  // Takes the spare height, so a few records stay together at the top instead of spreading over
  // the list.
  rows_->addStretch(1);
  list_->setWidget(rowsBox);
  list_->hide();
  bodyLayout_->addWidget(list_, 1);

  // Shares the body with the list. refreshList() shows exactly one of the two, depending on
  // whether records_ is empty.
  empty_ = new core::widgets::EmptyState(QStringLiteral("folder_off"), QString());
  empty_->setObjectName(QStringLiteral("kb_file_records_empty"));
  empty_->hide();
  bodyLayout_->addWidget(empty_, 1);
}

void KBFileRecordsWidget::scheduleSearch() {
  // Each keystroke starts the pause again; the timer dies with the view.
  debounce_ = core::async::singleShot(std::chrono::milliseconds(350), [self = QPointer<KBFileRecordsWidget>(this)] {
    // The text is read when the pause ends, not when the key was pressed. Keys typed at 0, 200 and
    // 300 ms lead to one search at about 650 ms, with the text as it stands then.
    if (self) self->applySearch(self->search_->text());
  });
}

// Creates the search box, the filter segments and the controls in that order, left to right or top
// to bottom. Texts and enabled states are left to refreshToolbar(), sizes to layoutToolbar().
// filters_ and controls_ start without a parent and pass to their scroll areas.
void KBFileRecordsWidget::buildToolbar() {
  toolbar_ = new QWidget(content_);
  toolbar_->setObjectName(QStringLiteral("kb_file_records_toolbar"));
  toolbarLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, toolbar_);
  toolbarLayout_->setContentsMargins(Insets::none);
  toolbarLayout_->setSpacing(Spacing::md);

  search_ = new QLineEdit(toolbar_);
  search_->setObjectName(QStringLiteral("kb_file_records_search"));
  // The checks for an empty action list and a null clear_ let this callback run before the two
  // actions below exist.
  core::theme::onThemeChange(search_, [this] {
    const QColor muted = ui::outline(search_);
    const auto actions = search_->actions();
    if (!actions.isEmpty()) actions.first()->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), muted, 18));
    if (clear_ != nullptr) clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), muted, 18));
  });
  // Must be added before clear_: the theme callback takes the first action of the box for the
  // search icon.
  search_->addAction(new QAction(search_), QLineEdit::LeadingPosition);
  clear_ = new QAction(search_);
  clear_->setObjectName(QStringLiteral("kb_file_records_clear"));
  search_->addAction(clear_, QLineEdit::TrailingPosition);
  clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), ui::outline(search_), 18));
  // QLineEdit shows each action as a tool button of its own. An action is no widget, so the button
  // gets the name as well and can be found by it.
  for (auto* b : search_->findChildren<QToolButton*>()) {
    if (b->defaultAction() == clear_) b->setObjectName(QStringLiteral("kb_file_records_clear"));
  }
  connect(clear_, &QAction::triggered, this, [this] { clearSearch(); });
  // Fires for changes made by code too, so the clear button appears and disappears with the text
  // however it was set.
  connect(search_, &QLineEdit::textChanged, this, [this] {
    refreshToolbar();
  });
  // textEdited comes only from the user's typing. With textChanged here, the clear() in
  // clearSearch() would start a pause for a search that has already been made.
  connect(search_, &QLineEdit::textEdited, this, [this] { scheduleSearch(); });
  // Enter searches at once, and the pending pause is dropped so that it does not end in a second
  // call.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    debounce_.cancel();
    applySearch(search_->text());
  });
  toolbarLayout_->addWidget(search_);

  filters_ = new QWidget;
  filters_->setObjectName(QStringLiteral("kb_file_records_filter"));
  auto* filterRow = new QHBoxLayout(filters_);
  filterRow->setContentsMargins(Insets::none);
  filterRow->setSpacing(Spacing::none);
  auto* group = new QButtonGroup(filters_);
  group->setExclusive(true);
  static const char* const names[] = {"kb_file_records_filter_all", "kb_file_records_filter_referenced",
                                      "knowledge_file_pool_orphaned_filter"};
  static const char* const icons[] = {"folder_copy", "link", "link_off"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(filters_);
    b->setObjectName(QString::fromLatin1(names[i]));
    b->setCheckable(true);
    b->setChecked(i == 0);
    styleSegment(b, i);
    ui::setButtonIcon(b, QString::fromLatin1(icons[i]), ui::onSurface, 16);
    group->addButton(b);
    // The index is cast straight to the filter, so the names, the icons, the texts in
    // refreshToolbar() and the values of the enum must all keep the same order.
    const auto filter = static_cast<KBFileReferenceFilter>(i);
    connect(b, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
    filterRow->addWidget(b);
    filterButtons_[static_cast<size_t>(i)] = b;
  }
  filterRow->addStretch(1);
  filtersScroll_ = sidewaysScroll(filters_, "kb_file_records_filter_scroll", toolbar_);
  toolbarLayout_->addWidget(filtersScroll_);
  // Pushes the controls to the right edge while the toolbar is one row. The pointer is kept
  // because layoutToolbar() flattens the gap when the parts are stacked.
  toolbarGap_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
  toolbarLayout_->addItem(toolbarGap_);

  controls_ = new QWidget;
  controls_->setObjectName(QStringLiteral("kb_file_records_controls"));
  auto* controlRow = new QHBoxLayout(controls_);
  controlRow->setContentsMargins(Insets::none);
  controlRow->setSpacing(Spacing::md);
  all_ = new QCheckBox(controls_);
  all_->setObjectName(QStringLiteral("kb_file_records_select_all"));
  // clicked, unlike toggled, is not sent by setChecked(). refreshToolbar() sets this box from the
  // selection on each refresh, and that must not change the selection in turn.
  connect(all_, &QCheckBox::clicked, this, [this] { toggleSelectAllVisible(); });
  controlRow->addWidget(all_);
  count_ = ui::label(QString(), TextRole::bodySmall, controls_, "secondary");
  count_->setObjectName(QStringLiteral("kb_file_records_count"));
  controlRow->addWidget(count_);
  controlRow->addStretch(1);
  refresh_ = new QToolButton(controls_);
  refresh_->setObjectName(QStringLiteral("kb_file_records_refresh"));
  core::theme::setVariant(refresh_, "variant", "icon");
  core::theme::onThemeChange(refresh_, [b = refresh_] {
    b->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), ui::primary(b), 20));
  });
  // The same list is asked for again, so the selection is carried over; a new search or filter
  // drops it.
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)load(true, true); });
  controlRow->addWidget(refresh_);
  delete_ = new QPushButton(controls_);
  delete_->setObjectName(QStringLiteral("knowledge_file_pool_delete"));
  ui::styleTonalDanger(delete_);
  core::theme::onThemeChange(delete_, [this] {
    // The icon is blank while the ring stands in its place, and a theme change must not draw over
    // it. refreshToolbar() sets the icon again once the deletion is over.
    if (deleting_) return;
    const QColor c = delete_->isEnabled() ? toQColor(ThemeContextX::scheme(delete_).error)
                                          : ui::withAlpha(ui::onSurface(delete_), 97);
    delete_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("delete"), c, 18));
  });
  // While deleting, a small ring stands where the icon was.
  deleteRing_ = new core::widgets::ProgressRing(14, false, delete_);
  deleteRing_->setObjectName(QStringLiteral("kb_file_records_deleting"));
  deleteRing_->move(14, 11);
  deleteRing_->hide();
  connect(delete_, &QPushButton::clicked, this, [this] { confirmDelete(); });
  controlRow->addWidget(delete_);
  controlsScroll_ = sidewaysScroll(controls_, "kb_file_records_controls_scroll", toolbar_);
  toolbarLayout_->addWidget(controlsScroll_);
}

void KBFileRecordsWidget::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  layoutToolbar();
}

// Chooses between one row and a stack by the width of the view, then sizes the parts from their
// size hints. It can run any number of times, since each form sets again every bound that the
// other one changed.
void KBFileRecordsWidget::layoutToolbar() {
  const double w = width();
  const bool stacked = core::layout::AppBoxConstraintsX::isCompact(w) || !core::layout::AppBoxConstraintsX::isMediumOrWider(w);
  stacked_ = stacked;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const auto fit = [&](QScrollArea* scroll, QWidget* content) {
    const QSize hint = content->sizeHint();
    if (stacked) {
      // Full width; what does not fit scrolls sideways.
      scroll->setMinimumWidth(0);
      scroll->setMaximumWidth(QWIDGETSIZE_MAX);
      // The bar takes its room from the area's height, so it is added only when a bar will show.
      // With a hint of 500 by 36 and a bar of 12, a view 400 wide gives 48, and one 600 wide gives
      // 36.
      scroll->setFixedHeight(hint.height() + (hint.width() > w ? bar : 0));
    } else {
      scroll->setFixedWidth(hint.width());
      scroll->setFixedHeight(hint.height());
    }
  };
  toolbarLayout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  toolbarLayout_->setSpacing(stacked ? 10 : 8);
  toolbarGap_->changeSize(0, 0, stacked ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (stacked) {
    search_->setMinimumWidth(0);
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    search_->setFixedWidth(320);
  }
  fit(filtersScroll_, filters_);
  fit(controlsScroll_, controls_);
  // A spacer changed with changeSize() takes effect only after its layout has been invalidated.
  toolbarLayout_->invalidate();
}

// Any token that differs from the last one, smaller ones too, asks for a reload that keeps the
// selection. Before the first load it is only remembered, as that load reads the list anyway.
void KBFileRecordsWidget::setRefreshToken(int token) {
  if (token == refreshToken_) return;
  refreshToken_ = token;
  if (scope() != nullptr && started_) (void)load(true, true);
}

// Compares after trimming, so a space typed behind "plan" loads nothing. query_ has to be set
// before load(), which reads it for this page and for all further ones.
void KBFileRecordsWidget::applySearch(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed == query_) return;
  query_ = trimmed;
  (void)load(true);
}

// Both are checked because they can differ: typed text is not yet in query_ while the pause runs.
// The pause is cancelled first, so it can't fire after the box was emptied.
void KBFileRecordsWidget::clearSearch() {
  if (search_->text().isEmpty() && query_.isEmpty()) return;
  debounce_.cancel();
  search_->clear();
  query_.clear();
  (void)load(true);
}

// A click on the segment already chosen loads nothing and only brings the checks back in line with
// filter_.
void KBFileRecordsWidget::setFilter(KBFileReferenceFilter filter) {
  if (filter == filter_) {
    refreshToolbar();
    return;
  }
  filter_ = filter;
  (void)load(true);
}

// selected_ answers quickly whether an id is chosen, and selectionOrder_ holds the same ids in the
// order they were chosen. The two must always change together, since deletion sends the list while
// the tiles and the count read the set.
void KBFileRecordsWidget::toggle(const QString& id) {
  if (selected_.remove(id)) {
    selectionOrder_.removeAll(id);
  } else {
    selected_.insert(id);
    selectionOrder_.append(id);
  }
  refresh();
}

// Works on the loaded records only; those on pages not yet read stay out. With three loaded and
// one selected, the first click adds the other two behind it, and the next click removes all
// three. An empty list counts as not fully selected, and nothing happens.
void KBFileRecordsWidget::toggleSelectAllVisible() {
  bool every = !records_.isEmpty();
  for (const auto& r : records_) every = every && selected_.contains(r.fileRecordId);
  for (const auto& r : records_) {
    if (every) {
      selected_.remove(r.fileRecordId);
      selectionOrder_.removeAll(r.fileRecordId);
    } else if (!selected_.contains(r.fileRecordId)) {
      selected_.insert(r.fileRecordId);
      selectionOrder_.append(r.fileRecordId);
    }
  }
  refresh();
}

void KBFileRecordsWidget::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // Forgetting the shown state makes showBody() build it anew, so an error view that is already up
  // gets its texts in the new language.
  stateKind_.clear();
  // Only the first run starts a load, and that load refreshes the view itself before it waits.
  // Later runs just renew the texts and keep the records.
  if (!started_) {
    started_ = true;
    // The toolbar was measured before it had a theme: its looks are applied again now.
    core::theme::notifyThemeChanged(this);
    (void)load(true);
    return;
  }
  refresh();
}

// Reads one page: with reset the first page of a fresh list, else the next page behind the loaded
// ones. keepSelection counts only together with reset. The code up to the co_await runs within the
// caller's call, so the skeleton or the ring is up when the call returns. Callers may drop the
// task, as the coroutine runs on without it and a failed request ends in error_.
QCoro::Task<void> KBFileRecordsWidget::load(bool reset, bool keepSelection) {
  auto* container = scope();
  if (container == nullptr) co_return;
  // A further page never starts while one loads; a reset always may and supersedes what runs.
  if (!reset && (loading_ || loadingMore_ || !hasNextPage())) co_return;
  QPointer<KBFileRecordsWidget> self(this);
  // Tells this load from later ones. If a search starts load 4 while load 3 waits, the answer to 3
  // finds 4 in generation_ and is dropped.
  const int generation = ++generation_;
  // The skeleton hides what had the focus; it comes back to the same widget after the load.
  if (auto* focused = QApplication::focusWidget(); !refocus_ && focused != nullptr && content_->isAncestorOf(focused)) {
    // Set only while empty, so a load that supersedes another keeps the widget the first one
    // noted. A superseded load returns early and never gives the focus back itself.
    refocus_ = focused;
  }
  QList<QString> kept;
  if (reset) {
    // Copied before the clear below, and from the list rather than the set, so the order of
    // choosing survives the reload.
    if (keepSelection) kept = selectionOrder_;
    loading_ = true;
    // A reset can supersede a further page that is still on its way. That load leaves without
    // touching the flags, so its flag is taken down here.
    loadingMore_ = false;
    records_.clear();
    selected_.clear();
    selectionOrder_.clear();
    cursor_.restart();
  } else {
    loadingMore_ = true;
  }
  error_ = nullptr;
  ++loads_;
  refresh();
  const auto gateway = container->read(kbFileGatewayProvider);
  // The outcome waits in locals until it is known that the view still exists and that this load is
  // still the current one.
  std::optional<FileListResult> page;
  std::exception_ptr error;
  try {
    const std::optional<QString> token = reset ? std::nullopt : std::optional(cursor_.token());
    page = co_await gateway->listKBFileRecords(kFileRecordPageSize, token, query_, filter_);
  } catch (...) {
    error = std::current_exception();
  }
  // The pointer is tested first, because generation_ belongs to a view that may be gone. An
  // outdated load leaves the flags and the records alone, as they belong to the newer load.
  if (!self || generation != generation_) co_return;
  if (page) {
    // A refused page is the same page again (or a cycle): none of its records are listed twice.
    if (auto refused = cursor_.tryAdvance(page->nextPageToken.value_or(QString()))) {
      error = std::move(refused);
    } else {
      records_.append(page->files);
      // Each accepted page brings the total with it, so the count follows the pool while the user
      // pages on.
      totalCount_ = page->stats.totalCount;
    }
    // A fresh read of the same list keeps what is still listed selected.
    for (const auto& id : kept) {
      // Only the first page is loaded at this point. If A from page one and B from page two were
      // selected, A stays selected after a refresh and B does not. For a further page kept is
      // empty and the selection is left as it is.
      if (std::any_of(records_.cbegin(), records_.cend(), [&id](const KBFile& r) { return r.fileRecordId == id; })) {
        selected_.insert(id);
        selectionOrder_.append(id);
      }
    }
  }
  error_ = error;
  loading_ = false;
  loadingMore_ = false;
  refresh();
  // Has to follow refresh(), which shows and enables the widgets again. The field is emptied in
  // the same step, so the next load can note a new widget. If the view ends in an error, the old
  // widget is still hidden and the focus is not moved to it.
  if (const QPointer<QWidget> back = std::exchange(refocus_, nullptr); back && back->isVisible() && back->isEnabled()) {
    back->setFocus();
  }
}

void KBFileRecordsWidget::refresh() {
  refreshToolbar();
  showBody();
}

// Must not write to the search text: textChanged calls this method, so a different text set here
// would lead straight back into it.
void KBFileRecordsWidget::refreshToolbar() {
  const bool busy = isBusy();
  search_->setPlaceholderText(t(this, "kb.file_records.search_hint", "搜索文件名或路径"));
  search_->setAccessibleName(search_->placeholderText());
  search_->setEnabled(!busy);
  clear_->setVisible(!search_->text().isEmpty());
  clear_->setEnabled(!busy);
  clear_->setText(t(this, "common.clear", "清除"));
  clear_->setToolTip(core::widgets::plainToolTip(clear_->text()));
  // These buttons show only icons, so a screen reader needs a name for each: the clear text for
  // one, the search hint for the other.
  for (auto* b : search_->findChildren<QToolButton*>()) {
    b->setAccessibleName(b->defaultAction() == clear_ ? clear_->text() : search_->placeholderText());
  }
  static const char* const filterKeys[][2] = {{"kb.file_records.filter.all", "全部"},
                                              {"kb.file_records.filter.referenced", "已被引用"},
                                              {"kb.file_records.filter.orphaned", "未被引用"}};
  for (size_t i = 0; i < filterButtons_.size(); ++i) {
    filterButtons_[i]->setText(t(this, filterKeys[i][0], filterKeys[i][1]));
    // In an exclusive group the checked button ignores setChecked(false) and gives way only when
    // another is checked. Going from the first filter to the third, the first keeps its check
    // until the loop reaches the third.
    filterButtons_[i]->setChecked(static_cast<int>(i) == static_cast<int>(filter_));
    filterButtons_[i]->setEnabled(!busy);
  }
  bool every = !records_.isEmpty();
  for (const auto& r : records_) every = every && selected_.contains(r.fileRecordId);
  all_->setChecked(every);
  all_->setEnabled(!records_.isEmpty() && !busy);
  all_->setAccessibleName(t(this, "kb.file_records.select_all", "全选"));
  core::widgets::setPlainToolTip(all_, all_->accessibleName());
  // The selection takes the place of the load count: with 20 of 135 loaded it reads 20 / 135, and
  // after three are chosen only the 3 is shown.
  count_->setText(selected_.isEmpty()
                      ? t(this, "kb.file_records.loaded_count", "已加载 {loaded} / {total}",
                          {{QStringLiteral("loaded"), n(records_.size())}, {QStringLiteral("total"), n(totalCount_)}})
                      : t(this, "kb.file_records.selected_count", "已选择 {count} 个", {{QStringLiteral("count"), n(selected_.size())}}));
  refresh_->setToolTip(t(this, "common.refresh", "刷新"));
  refresh_->setAccessibleName(refresh_->toolTip());
  refresh_->setEnabled(!busy);
  delete_->setText(t(this, "common.delete", "删除"));
  delete_->setEnabled(!selected_.isEmpty() && !deleting_);
  deleteRing_->setVisible(deleting_);
  if (deleting_) {
    // An empty icon keeps the button's size; the ring is drawn in its place.
    QPixmap blank(18, 18);
    blank.fill(Qt::transparent);
    delete_->setIcon(QIcon(blank));
  } else {
    // The colour depends on isEnabled(), so it is chosen after setEnabled() above.
    const QColor c = delete_->isEnabled() ? toQColor(ThemeContextX::scheme(delete_).error) : ui::withAlpha(ui::onSurface(delete_), 97);
    delete_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("delete"), c, 18));
  }
  // Comes last because the texts set above change the size hints from which the fixed widths and
  // heights are taken.
  layoutToolbar();
}

void KBFileRecordsWidget::showBody() {
  // While a first page loads the view is only the skeleton; a failure with nothing loaded is
  // only the error view; else the toolbar over the list or the empty view.
  const QString kind = loading_ ? QStringLiteral("loading") : (error_ && records_.isEmpty()) ? QStringLiteral("error") : QStringLiteral("content");
  // A refresh that stays within one kind keeps its widget, so the skeleton is not restarted and
  // the error view not rebuilt. updateView() clears stateKind_ to get past this check.
  if (kind != stateKind_) {
    if (state_ != nullptr) {
      root_->removeWidget(state_);
      // The click that led here may come from the retry button inside this very view. It is hidden
      // at once but deleted only later, so the button outlives its own signal.
      state_->hide();
      state_->deleteLater();  // update-in-place-ok: made only when the kind of state changes
      state_ = nullptr;
    }
    stateKind_ = kind;
    if (kind == QLatin1String("loading")) {
      auto* rows = new QWidget;
      auto* column = new QVBoxLayout(rows);
      column->setContentsMargins(Insets::none);
      column->setSpacing(Spacing::md);
      for (int i = 0; i < 8; ++i) column->addWidget(new core::widgets::ShimmerBox(std::nullopt, 72, 8));
      column->addStretch(1);
      state_ = new core::widgets::ShimmerLoading(rows);
      state_->setObjectName(QStringLiteral("kb_file_records_loading"));
    } else if (kind == QLatin1String("error")) {
      state_ = buildError();
    }
    if (state_ != nullptr) root_->addWidget(state_, 1);
    content_->setVisible(state_ == nullptr);
  }
  // Skipped while the skeleton or the error view is up, although a reset has emptied records_. The
  // old tiles stay behind it, and records that come back under the same id can keep theirs.
  if (kind == QLatin1String("content")) refreshList();
}

// An error that AccessBlock recognises as missing access gets the blocked view; any other gets an
// icon, a title, a detail text and a retry button. Both ways out start a full reload. Without a
// scope only the second form is possible.
QWidget* KBFileRecordsWidget::buildError() {
  QPointer<KBFileRecordsWidget> self(this);
  if (auto* s = scope()) {
    const auto block = core::access::AccessBlock::fromError(error_, t(this, "kb.management", "知识库管理"),
                                                            s->read(features::identity::activeSpaceIdProvider));
    if (block) {
      // The coroutine gets the view as a parameter, not by capture. Parameters live in the
      // coroutine's own frame, while captures live in the lambda object, which may be gone when
      // the coroutine resumes.
      auto* view = new core::access::PermissionBlockedView(*block, core::async::bindFrame(
                                                                       [](auto self) -> QCoro::Task<void> {
                                                                         if (self) co_await self->load(true);
                                                                       },
                                                                       self));
      view->setObjectName(QStringLiteral("kb_file_records_access_block"));
      return view;
    }
  }
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("kb_file_records_error"));
  auto* column = new QVBoxLayout(view);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(Spacing::none);
  column->addStretch(1);
  column->addWidget(core::widgets::pageIcon(
                        QStringLiteral("error_outline"), 56,
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, view),
                    0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* title = ui::label(t(this, "kb.file_pool.load_failed", "文件池加载失败"), TextRole::titleMedium, view);
  title->setObjectName(QStringLiteral("kb_file_records_error_title"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  // The public failure texts exist in Chinese only: outside Chinese the view says what failed in
  // the table's language instead.
  const auto texts = scope() != nullptr ? scope()->read(core::i18n::effectiveI18nProvider) : std::nullopt;
  // Without loaded texts the view counts as Chinese, in line with the fallbacks in this code,
  // which are Chinese too.
  const bool chinese = !texts || texts->language() == core::i18n::LANGUAGE_ZH_CN;
  const QString detail = chinese ? core::services::publicErrorMessage(error_)
                                 : t(this, "kb.file_pool.load_failed_hint", "文件池未能读取，请稍后重试。");
  auto* message = ui::label(detail, TextRole::bodySmall, view, "muted");
  message->setObjectName(QStringLiteral("kb_file_records_error_message"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  // A wrapping label in a centred column would otherwise settle for a narrow block of many short
  // lines.
  message->setMinimumWidth(320);
  message->setMaximumWidth(480);
  column->addWidget(message, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* retry = new QPushButton(t(this, "common.retry", "重试"), view);
  retry->setObjectName(QStringLiteral("kb_file_records_retry"));
  core::theme::setVariant(retry, "variant", "filled");
  ui::setButtonIcon(retry, QStringLiteral("refresh"), ui::onPrimary);
  connect(retry, &QPushButton::clicked, this, [this] { (void)load(true); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

void KBFileRecordsWidget::refreshList() {
  list_->setVisible(!records_.isEmpty());
  empty_->setVisible(records_.isEmpty());
  empty_->setTexts(t(this, "kb.file_records.empty", "文件池中还没有文件"));
  // Matches tiles to records by id: the second function makes a tile for an id not seen before,
  // the third brings a tile up to date with its record and the selection.
  tiles_->sync(
      records_, [](const KBFile& r) { return r.fileRecordId; },
      [this](const KBFile& r) {
        auto* tile = new KBFileRecordTile(rows_->parentWidget());
        // Captures the id, not the record or its place: records_ is emptied and filled again while
        // the tile lives on.
        connect(tile, &KBFileRecordTile::toggled, this, [this, id = r.fileRecordId] { toggle(id); });
        return tile;
      },
      [this](KBFileRecordTile& tile, const KBFile& r) {
        const QString text = r.knowledgeBaseCount > 0 ? t(this, "kb.file_records.reference_count", "{count} 个知识库引用",
                                                          {{QStringLiteral("count"), n(r.knowledgeBaseCount)}})
                                                      : t(this, "kb.file_records.no_reference", "未被引用");
        tile.showRecord(r, text);
        tile.setSelected(selected_.contains(r.fileRecordId));
      });
  retryLoad_->setText(t(this, "kb.file_records.retry_load", "加载失败，点击重试"));
  retryLoad_->setEnabled(!isBusy());
  more_->setText(t(this, "notification.load_more", "加载更多"));
  more_->setEnabled(hasNextPage() && !loading_ && !deleting_);
  // A further page that failed keeps what was loaded; its footer offers the page again.
  const auto refused =
      core::paging::pagingFailureText(scope() ? scope()->read(core::i18n::effectiveI18nProvider) : std::nullopt, error_);
  core::widgets::setPlainText(refused_, refused.value_or(QString()));
  refused_->setVisible(refused.has_value());
  // With an error, either the refusal or this button stands under the list, the button only where
  // asking again can help. Without one it is the ring while a page loads, or the button for more
  // while there are further pages.
  retryLoad_->setVisible(error_ && !refused);
  moreRing_->setVisible(!error_ && loadingMore_);
  more_->setVisible(!error_ && !loadingMore_ && hasNextPage());
}

// Asks twice, the second question opening only from a yes to the first. The count is taken once,
// so both dialogs name the same number. The dialogs answer through callbacks, which is why each of
// them tests whether the view still exists.
void KBFileRecordsWidget::confirmDelete() {
  if (selected_.isEmpty() || deleting_) return;
  const core::i18n::I18nArgs count{{QStringLiteral("count"), n(selected_.size())}};
  QPointer<KBFileRecordsWidget> self(this);
  core::widgets::AppDialog::DangerOptions first;
  first.confirmLabel = t(this, "common.continue_action", "继续");
  first.confirmKey = QStringLiteral("knowledge_file_pool_delete_first_confirm");
  core::widgets::AppDialog::confirmDanger(
      this, t(this, "kb.file_records.delete.first_title", "删除文件记录"),
      t(this, "kb.file_records.delete.first_message", "确定要删除选中的 {count} 条文件记录吗？", count), first,
      [self, count](std::optional<bool> ok) {
        // An empty optional also differs from true, so a dialog closed without an answer ends here
        // just like a no.
        if (!self || ok != true) return;
        core::widgets::AppDialog::DangerOptions second;
        second.confirmLabel = t(self, "kb.file_records.delete.confirm", "永久删除");
        second.confirmKey = QStringLiteral("knowledge_file_pool_delete_second_confirm");
        core::widgets::AppDialog::confirmDanger(
            self, t(self, "kb.file_records.delete.second_title", "再次确认"),
            t(self, "kb.file_records.delete.second_message",
              "这 {count} 条记录会从所有引用它们的知识库中移除，分块和索引一并删除，不可恢复。", count),
            second, [self](std::optional<bool> again) {
              if (self && again == true) (void)self->deleteSelected();
            });
      });
}

QCoro::Task<void> KBFileRecordsWidget::deleteSelected() {
  auto* container = scope();
  // Tested again here because time passes between the click and the second confirmation, and the
  // selection or the running state may have changed.
  if (container == nullptr || selected_.isEmpty() || deleting_) co_return;
  QPointer<KBFileRecordsWidget> self(this);
  // A copy, as the selection can change while the request is under way. It lives in the
  // coroutine's frame and so lasts until the answer is there.
  const QList<QString> ids = selectionOrder_;
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  // Set before refresh(), which then disables the button and shows the ring; a second call is
  // turned away by the check above.
  deleting_ = true;
  refresh();
  // Carries the success out of the try block, so that the reload runs after it and trouble there
  // is not reported as a failed deletion.
  bool deleted = false;
  try {
    const int removed = co_await container->read(kbFileGatewayProvider)->deleteKBFileRecords(ids);
    deleted = true;
    if (self) {
      // Knowledge base sizes and counts change with the records.
      container->invalidate(knowledgeBaseListProvider);
      // What the node agent removed, which can be fewer than were selected.
      feedback.success(ui::tr(texts, "kb.file_records.deleted", "已删除 {count} 条文件记录", {{QStringLiteral("count"), n(removed)}}));
    }
  } catch (...) {
    if (self) {
      feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     ui::tr(texts, "kb.file_records.delete_failed", "删除文件记录失败：{error}",
                            {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(std::current_exception()))}}));
    }
  }
  if (!self) co_return;
  // Runs with deleting_ still set, so the button stays disabled until the new list is in. The
  // reload drops the selection, whose records are gone; after a failed deletion there is no
  // reload, and the selection stays for another try.
  if (deleted) co_await self->load(true);
  // The view can also go away during the reload, so the pointer is tested once more before its
  // fields are touched.
  if (!self) co_return;
  deleting_ = false;
  refresh();
}

}  // namespace features::knowledge_base
