/*
 * Shows the pool of file records as a searchable, filterable list with a selection that can be
 * deleted. User input changes the query, filter or selection and ends in load() or refresh().
 * load() fetches one page through the gateway into records_, and refresh() redraws the toolbar and
 * replaces the whole area below it from the current fields. A generation number ties each answer
 * to the reset that asked for it, so an outdated answer is dropped. Deletion passes through two
 * nested confirmations before deleteSelected() calls the gateway and reads the list again.
 */
#include "features/knowledge_base/presentation/kb_file_records_widget.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/shimmer_loading.h"
#include "features/knowledge_base/domain/kb_gateways.h"
#include "features/knowledge_base/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;

// The keys are plain ASCII, but the fallbacks hold Chinese text and must be read as UTF-8;
// fromLatin1 would garble them.
QString t(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Hands a number to the translation as finished text. QString::number ignores the locale, so 1234
// appears as "1234" without a group separator.
QVariant n(qint64 v) { return QVariant(QString::number(v)); }

}  // namespace

// Builds only the toolbar, still without texts. The texts and the area below come from refresh(),
// which updateView() reaches directly or through the first load.
KBFileRecordsWidget::KBFileRecordsWidget(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("kb_file_records"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(10);
  toolbar_ = new QWidget(this);
  auto* bar = new QHBoxLayout(toolbar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(8);
  search_ = new QLineEdit(toolbar_);
  search_->setObjectName(QStringLiteral("kb_file_records_search"));
  search_->setClearButtonEnabled(true);
  search_->setMaximumWidth(320);
  bar->addWidget(search_, 1);
  filterBox_ = new QComboBox(toolbar_);
  filterBox_->setObjectName(QStringLiteral("kb_file_records_filter"));
  // The entries start without text and refresh() names them by index. The index is also cast to
  // KBFileReferenceFilter and back, so the order here, the enumerators and the texts in refresh()
  // must agree.
  for (int i = 0; i < 3; ++i) filterBox_->addItem(QString(), i);
  bar->addWidget(filterBox_);
  all_ = new QCheckBox(toolbar_);
  all_->setObjectName(QStringLiteral("kb_file_records_select_all"));
  bar->addWidget(all_);
  count_ = ui::label(QString(), TextRole::bodySmall, toolbar_, "secondary");
  count_->setObjectName(QStringLiteral("kb_file_records_count"));
  bar->addWidget(count_, 1);
  refresh_ = new QPushButton(toolbar_);
  refresh_->setObjectName(QStringLiteral("kb_file_records_refresh"));
  core::theme::setVariant(refresh_, "variant", "text");
  ui::setButtonIcon(refresh_, QStringLiteral("refresh"), ui::primary);
  bar->addWidget(refresh_);
  delete_ = new QPushButton(toolbar_);
  delete_->setObjectName(QStringLiteral("kb_file_records_delete"));
  core::theme::setVariant(delete_, "variant", "danger");
  bar->addWidget(delete_);
  root_->addWidget(toolbar_);

  // Each edit restarts the single-shot timer, so only a pause of 350 ms starts a search: edits at
  // 0, 200 and 400 ms lead to one load at 750 ms.
  debounce_.setSingleShot(true);
  debounce_.setInterval(350);
  connect(&debounce_, &QTimer::timeout, this, [this] {
    query_ = search_->text().trimmed();
    (void)load(true);
  });
  // textEdited is not emitted by setText(), so setQuery() can fill the field and load at once
  // without also starting the timer.
  connect(search_, &QLineEdit::textEdited, this, [this] { debounce_.start(); });
  // activated reports a choice by the user only. setFilter() sets the current index itself, and
  // with currentIndexChanged that would call back into setFilter().
  connect(filterBox_, &QComboBox::activated, this, [this](int i) { setFilter(static_cast<KBFileReferenceFilter>(i)); });
  connect(all_, &QCheckBox::clicked, this, [this] {
    // Decided from the data rather than from the state the click gave the box: with 3 records
    // loaded, a selection of 1 becomes all 3, and a selection of 3 becomes none. Records on pages
    // not yet read are not selected.
    const bool every = !records_.isEmpty() && selected_.size() == records_.size();
    selected_.clear();
    if (!every) {
      for (const auto& r : records_) selected_.insert(r.fileRecordId);
    }
    refresh();
  });
  connect(refresh_, &QPushButton::clicked, this, [this] { (void)load(true); });
  connect(delete_, &QPushButton::clicked, this, [this] { confirmDelete(); });
}

// The starting value of -1 makes a first token of 0 count as new. Without a scope the token is
// only remembered, since load() could not reach the gateway; updateView() starts the first load
// later.
void KBFileRecordsWidget::setRefreshToken(int token) {
  if (token == refreshToken_) return;
  refreshToken_ = token;
  if (scope() != nullptr) (void)load(true);
}

void KBFileRecordsWidget::setQuery(const QString& query) {
  search_->setText(query);
  query_ = query.trimmed();
  (void)load(true);
}

void KBFileRecordsWidget::setFilter(KBFileReferenceFilter filter) {
  filter_ = filter;
  filterBox_->setCurrentIndex(static_cast<int>(filter));
  (void)load(true);
}

// QSet::remove() returns whether the id was there, so one call both tests and deselects, and the
// id is inserted only if nothing was removed.
void KBFileRecordsWidget::toggle(const QString& id) {
  if (!selected_.remove(id)) selected_.insert(id);
  refresh();
}

void KBFileRecordsWidget::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // The first run starts the loading; load() draws the widget itself before it waits, hence the
  // return. Later runs, such as after a change of language, only redraw and keep the records and
  // the selection.
  if (loads_ == 0 && !firstLoading_) {
    (void)load(true);
    return;
  }
  refresh();
}

// Works in three steps: mark the load in the fields and redraw, wait for the gateway, then store
// the answer and redraw again. Without a scope nothing happens, and a request for a next page ends
// here if there is no token for one.
QCoro::Task<void> KBFileRecordsWidget::load(bool reset) {
  auto* container = scope();
  if (container == nullptr || loadingMore_ || (firstLoading_ && !reset)) co_return;
  if (!reset && !nextPageToken_) co_return;
  QPointer<KBFileRecordsWidget> self(this);
  // A newer reset supersedes this load: its answer is dropped.
  const int generation = reset ? ++generation_ : generation_;
  // A reset empties the list and the selection before the request goes out, so no id from the
  // former result stays selected for deletion.
  if (reset) {
    firstLoading_ = true;
    records_.clear();
    selected_.clear();
    nextPageToken_.reset();
  } else {
    loadingMore_ = true;
  }
  error_.reset();
  // Counts the requests that got past the checks above, including those whose answer is dropped
  // later. updateView() takes 0 to mean that nothing was asked for yet.
  ++loads_;
  // Redraws before the wait, so that the placeholders or the disabled button for more appear while
  // the request runs.
  refresh();
  const auto gateway = container->read(kbFileGatewayProvider);
  std::optional<FileListResult> page;
  std::optional<QString> error;
  try {
    // Locals of the coroutine keep the arguments alive and unchanged during the wait, while the
    // timer or setQuery() may replace query_. A reset sends no token and so asks for the first
    // page.
    const std::optional<QString> token = reset ? std::nullopt : nextPageToken_;
    const QString query = query_;
    page = co_await gateway->listKBFileRecords(kFileRecordPageSize, token, query, filter_);
  } catch (...) {
    error = core::services::publicErrorMessage(std::current_exception());
  }
  // self must be tested first, because generation_ is a member of a widget that may be gone.
  // Example: reset A runs as generation 1 and reset B raises it to 2; A's answer then finds 1 != 2
  // and leaves without touching the loading flags, which now belong to B.
  if (!self || generation != generation_) co_return;
  // On failure the records and the token stay as they are, so a retry of a next page asks for the
  // same page again and nothing is skipped.
  if (page) {
    records_.append(page->files);
    totalCount_ = page->stats.totalCount;
    nextPageToken_ = page->nextPageToken;
  }
  error_ = error;
  firstLoading_ = false;
  loadingMore_ = false;
  refresh();
}

// Redraws everything from the fields: the toolbar is updated in place, while the area below is
// thrown away and built anew as placeholders, error, empty notice or list.
void KBFileRecordsWidget::refresh() {
  const bool compact = width() < 600;
  search_->setMaximumWidth(compact ? QWIDGETSIZE_MAX : 320);
  search_->setPlaceholderText(t(this, "kb.file_records.search_hint", "搜索文件名或路径"));
  search_->setAccessibleName(search_->placeholderText());
  filterBox_->setItemText(0, t(this, "kb.file_records.filter.all", "全部"));
  filterBox_->setItemText(1, t(this, "kb.file_records.filter.referenced", "已被引用"));
  filterBox_->setItemText(2, t(this, "kb.file_records.filter.orphaned", "未被引用"));
  filterBox_->setAccessibleName(t(this, "kb.file_records.filter", "引用筛选"));
  all_->setText(t(this, "kb.file_records.select_all", "全选"));
  // Emits toggled at most, never clicked, so the handler in the constructor does not run and the
  // selection stays untouched. The box clears itself when more is loaded: 50 selected of 50 is
  // checked, 50 of 100 is not.
  all_->setChecked(!records_.isEmpty() && selected_.size() == records_.size());
  all_->setEnabled(!records_.isEmpty());
  count_->setText(selected_.isEmpty()
                      ? t(this, "kb.file_records.loaded_count", "已加载 {loaded} / {total}",
                          {{QStringLiteral("loaded"), n(records_.size())}, {QStringLiteral("total"), n(totalCount_)}})
                      : t(this, "kb.file_records.selected_count", "已选择 {count} 个", {{QStringLiteral("count"), n(selected_.size())}}));
  refresh_->setText(t(this, "common.refresh", "刷新"));
  delete_->setText(t(this, "common.delete", "删除"));
  delete_->setEnabled(!selected_.isEmpty());

  // Must be read before the old area is dropped, since scroll_ is the same object as state_ when a
  // list is shown.
  const int scrollValue = scroll_ != nullptr ? scroll_->verticalScrollBar()->value() : 0;
  if (state_ != nullptr) {
    root_->removeWidget(state_);
    state_->hide();
    // Deferred, because refresh() can run inside a click signal of a checkbox or button within
    // this very area; deleting it at once would destroy the sender during its own signal. Hiding
    // it keeps the old area from showing until then.
    state_->deleteLater();
    state_ = nullptr;
    scroll_ = nullptr;
  }
  // Tested first: a reset has already emptied records_, and without this branch the empty notice
  // would show while the first page is still on its way.
  if (firstLoading_) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) column->addWidget(new core::widgets::ShimmerCardTile(64));
    column->addStretch(1);
    state_ = new core::widgets::ShimmerLoading(rows);
  } else if (error_ && records_.isEmpty()) {
    auto* retry = new QPushButton(t(this, "common.retry", "重试"));
    retry->setObjectName(QStringLiteral("kb_file_records_retry"));
    core::theme::setVariant(retry, "variant", "filled");
    connect(retry, &QPushButton::clicked, this, [this] { (void)load(true); });
    state_ = new core::widgets::EmptyState(QStringLiteral("error_outline"), t(this, "kb.file_pool.load_failed", "文件池加载失败"),
                                           *error_, retry);
    state_->setObjectName(QStringLiteral("kb_file_records_error"));
  } else if (records_.isEmpty()) {
    state_ = new core::widgets::EmptyState(QStringLiteral("folder_copy"), t(this, "kb.file_records.empty", "文件池中还没有文件"));
    state_->setObjectName(QStringLiteral("kb_file_records_empty"));
  } else {
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    auto* body = new QWidget;
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(0, 0, 8, 12);
    rows_->setSpacing(8);
    for (const auto& r : records_) {
      auto* tile = new QFrame(body);
      tile->setObjectName(core::debug::MCPDebugKeys::knowledgeFilePoolRecord(r.fileRecordId));
      core::theme::setVariant(tile, "surface", "card");
      auto* row = new QHBoxLayout(tile);
      row->setContentsMargins(12, 10, 12, 10);
      row->setSpacing(12);
      auto* check = new QCheckBox(tile);
      check->setAccessibleName(r.fileName);
      check->setChecked(selected_.contains(r.fileRecordId));
      // The handler needs its own copy of the id, since r refers into records_, which a later load
      // clears or extends.
      const QString id = r.fileRecordId;
      connect(check, &QCheckBox::clicked, this, [this, id] { toggle(id); });
      row->addWidget(check);
      row->addWidget(ui::icon(fileIconName(r), 24, tile, ui::primary));
      auto* info = new QVBoxLayout;
      info->setSpacing(2);
      info->addWidget(ui::label(r.fileName, TextRole::titleSmall, tile));
      info->addWidget(ui::label(r.formattedSize() + QStringLiteral("    ") + r.filePath, TextRole::bodySmall, tile, "muted"));
      row->addLayout(info, 1);
      row->addWidget(r.knowledgeBaseCount > 0
                         ? ui::chip(t(this, "kb.file_records.reference_count", "{count} 个知识库引用",
                                      {{QStringLiteral("count"), n(r.knowledgeBaseCount)}}),
                                    tile)
                         : ui::label(t(this, "kb.file_records.no_reference", "未被引用"), TextRole::labelSmall, tile, "muted"));
      rows_->addWidget(tile);
    }
    // With records present, a failure of a later page does not replace the list; it turns this
    // button into the retry.
    if (nextPageToken_ || (error_ && !records_.isEmpty())) {
      auto* more = new QPushButton(error_ ? t(this, "kb.file_records.retry_load", "加载失败，点击重试")
                                          : t(this, "kb.file_records.load_more", "加载更多"),
                                   body);
      more->setObjectName(QStringLiteral("kb_file_records_more"));
      core::theme::setVariant(more, "variant", "text");
      more->setEnabled(!loadingMore_);
      connect(more, &QPushButton::clicked, this, [this] { (void)load(false); });
      rows_->addWidget(more, 0, Qt::AlignHCenter);
    }
    rows_->addStretch(1);
    scroll_->setWidget(body);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      // Asks for the next page once at most 200 pixels remain: with a maximum of 1000, from a
      // value of 800 on. After a failure scrolling asks no more, so a gateway that keeps failing
      // is not called with every movement; the button remains as the way to retry.
      if (!error_ && nextPageToken_ && !loadingMore_ && scroll_->verticalScrollBar()->maximum() - value <= 200) (void)load(false);
    });
    scroll_->verticalScrollBar()->setValue(scrollValue);
    state_ = scroll_;
  }
  root_->addWidget(state_, 1);
}

void KBFileRecordsWidget::confirmDelete() {
  if (selected_.isEmpty()) return;
  const QList<QString> ids(selected_.begin(), selected_.end());
  const core::i18n::I18nArgs count{{QStringLiteral("count"), n(ids.size())}};
  QPointer<KBFileRecordsWidget> self(this);
  core::widgets::AppDialog::DangerOptions first;
  first.confirmKey = QStringLiteral("kb_file_records_delete_confirm");
  core::widgets::AppDialog::confirmDanger(
      this, t(this, "kb.file_records.delete.first_title", "删除文件记录"),
      t(this, "kb.file_records.delete.first_message", "确定要删除选中的 {count} 条文件记录吗？", count), first,
      [self, count](std::optional<bool> ok) {
        // An answer without a value counts as a refusal, like false: only an explicit true opens
        // the second question, and only a second true deletes.
        if (!self || ok != true) return;
        core::widgets::AppDialog::DangerOptions second;
        second.confirmLabel = t(self, "kb.file_records.delete.confirm", "永久删除");
        second.confirmKey = QStringLiteral("kb_file_records_delete_confirm_final");
        core::widgets::AppDialog::confirmDanger(
            self, t(self, "kb.file_records.delete.second_title", "再次确认"),
            t(self, "kb.file_records.delete.second_message",
              "这 {count} 条记录会从所有引用它们的知识库中移除，分块和索引一并删除，不可恢复。", count),
            second, [self](std::optional<bool> again) {
              if (self && again == true) (void)self->deleteSelected();
            });
      });
}

// Takes the ids, texts and feedback before the wait. Afterwards only these locals are used, so the
// outcome is reported even if the widget is gone by then.
QCoro::Task<void> KBFileRecordsWidget::deleteSelected() {
  auto* container = scope();
  if (container == nullptr || selected_.isEmpty()) co_return;
  QPointer<KBFileRecordsWidget> self(this);
  const QList<QString> ids(selected_.begin(), selected_.end());
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const int removed = co_await container->read(kbFileGatewayProvider)->deleteKBFileRecords(ids);
    // What the node agent removed, which can be fewer than were selected.
    feedback.success(ui::tr(texts, "kb.file_records.deleted", "已删除 {count} 条文件记录", {{QStringLiteral("count"), n(removed)}}));
  } catch (...) {
    feedback.error(ui::tr(texts, "kb.file_records.delete_failed", "删除文件记录失败：{error}",
                          {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(std::current_exception()))}}));
  }
  // Runs after a failure as well as after a success, so the list is read again in both cases. It
  // is awaited, so whoever waits for this task continues only after that load.
  if (self) co_await self->load(true);
}

}  // namespace features::knowledge_base
