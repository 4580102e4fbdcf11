/*
 * Builds the whole dialog once in its constructor and afterwards only changes what its parts show.
 * Three values drive the display: viewMode_, filterText_ and selectedIndex_; each setter stores
 * its value first and then refreshes the widgets that depend on it. selectedIndex_ counts rows of
 * the filtered list, and visibleIndices turns such a row into an index into changeset_.changes.
 * Layout follows size through one event filter on the content area and the action bar. An answer
 * travels from requestApprove or requestReject through a confirmation to finishWith, and show
 * passes it on to the awaiting caller.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/dialog_session.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_review_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

namespace {

// The line starts out horizontal: its height is fixed at 1 and its width is left to the layout.
// The divider between list and diff is later turned upright by applyContentLayout, which releases
// the height and fixes the width instead.
QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_StyledBackground, true);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(css(core::theme::ThemeContextX::scheme(parent).outlineVariant)));
  return line;
}

// These sizes only feed the check in applyContentLayout whether list and diff fit side by side.
// The width the list then gets comes from listSidePanelWidth, so changing a number here moves the
// switching point, not the pane's width.
constexpr int kSidePanelMin = 240;
constexpr int kSidePanelMax = 320;
constexpr double kSidePanelFactor = 0.26;
constexpr int kMinPrimaryWidth = 520;
constexpr int kDividerGap = 1;

}  // namespace

// The setup calls create the widgets that the show, update and apply calls further down use
// without null checks, so they have to run first. With no parent the dialog has no owner window
// and is sized as if for one of 1280 x 850.
FileChangesReviewDialog::FileChangesReviewDialog(FileChangeset changeset, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr), changeset_(std::move(changeset)) {
  setObjectName(QStringLiteral("file_review_dialog"));
  core::widgets::endWithSession(*this, parent);
  setModal(true);
  const QString title = text(this, "file.review.title", "AI 文件变更审核");
  setWindowTitle(title);
  setAccessibleName(title);
  const QSize window = parent && parent->window() ? parent->window()->size() : QSize(1280, 850);
  const bool compact = window.width() < 600;
  const int margin = compact ? 8 : 24;
  // A 1280 x 850 window gives min(900, 1280 - 48) = 900 wide and 850 * 0.85 = 722 high. A compact
  // one of 560 x 700 gives 560 - 16 = 544 wide and 700 * 0.94 = 658 high.
  resize(std::min(900, window.width() - 2 * margin),
         static_cast<int>(window.height() * (compact ? 0.94 : 0.85)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // Header, tabs, content and actions are stacked in the order of these calls. Only the content
  // area is added with a stretch, so it takes the height the other three leave.
  setupHeader(column);
  column->addWidget(divider(this));
  setupTabs(column);
  column->addWidget(divider(this));
  setupContent(column);
  column->addWidget(divider(this));
  setupActions(column);
  showFileRows();
  showDiffPanel();
  updateTabs();
  // The children have not been laid out yet, so the dialog's own size stands in for theirs. Their
  // resize events later repeat both calls with the real sizes.
  applyContentLayout(size());
  applyActionsLayout(width());
}

FileChangesReviewDialog::~FileChangesReviewDialog() = default;

// The title is read back from windowTitle(), so the constructor must set that before it calls
// this. The chip counts the entries of changeset_.changes, the same number the list shows when no
// filter is set.
void FileChangesReviewDialog::setupHeader(QVBoxLayout* column) {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::md, Spacing::lg);
  row->setSpacing(Spacing::md);
  row->addWidget(iconLabel("description", 22, toQColor(scheme.primary), header));
  auto* title = textLabel(windowTitle(), 16, toQColor(scheme.onSurface), 700, header);
  title->setWordWrap(false);
  row->addWidget(title, 1);
  row->addWidget(buildChip(text(this, "file.review.files", "{count} 个文件", {{QStringLiteral("count"), changeset_.changes.size()}}),
                           toQColor(scheme.primary), header));
  auto* close = iconButton("close", text(this, "common.close", "关闭"), toQColor(scheme.onSurfaceVariant), 20, 32, header);
  close->setObjectName(QStringLiteral("file_review_close"));
  // Closing needs no confirmation, since it answers nothing. The decision is cleared before
  // reject() ends the dialog, so whoever waits for the end reads none rather than false.
  connect(close, &QToolButton::clicked, this, [this] {
    decision_.reset();
    reject();
  });
  row->addWidget(close);
  column->addWidget(header);
}

// Each button carries its mode and icon name as properties, because updateTabs later has only the
// buttons in tabs_ to work from: it compares the mode with viewMode_ and draws the icon again in
// the colour of the new state.
void FileChangesReviewDialog::setupTabs(QVBoxLayout* column) {
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setWidgetResizable(true);
  scroller->setFixedHeight(48);
  auto* strip = new QWidget(scroller);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::sm));
  row->setSpacing(Spacing::sm);
  struct Tab {
    ViewMode mode;
    QString label;
    const char* icon;
    const char* key;
  };
  QList<Tab> tabs{{ViewMode::unified, QStringLiteral("Unified Diff"), "difference", "file_review_tab_unified"},  // visible-text-ok: the view's own name in every language
                  {ViewMode::sideBySide, text(this, "file.review.side_by_side", "并排对比"), "vertical_split",
                   "file_review_tab_side_by_side"}};
  // Without a log there is no third tab, and setViewMode refuses the git log mode on the same
  // condition. Keep the two checks alike, or the dialog could enter a mode that has no tab to show
  // as selected.
  if (!changeset_.gitLog.isEmpty()) {
    tabs.append({ViewMode::gitLog, text(this, "file.review.git_log", "Git 历史"), "history", "file_review_tab_git_log"});
  }
  for (const Tab& tab : tabs) {
    auto* button = new QPushButton(core::widgets::escapeMnemonics(tab.label), strip);
    button->setObjectName(QString::fromLatin1(tab.key));
    button->setProperty("reviewMode", static_cast<int>(tab.mode));
    button->setProperty("reviewIcon", QString::fromLatin1(tab.icon));
    button->setCheckable(true);
    button->setAccessibleName(tab.label);
    // The tab table is local to this method, so the handler takes a copy of the mode and not a
    // reference to the entry.
    const ViewMode mode = tab.mode;
    connect(button, &QPushButton::clicked, this, [this, mode] { setViewMode(mode); });
    row->addWidget(button);
    tabs_.append(button);
  }
  row->addStretch(1);
  scroller->setWidget(strip);
  column->addWidget(scroller);
}

// The content area has two or three direct children: the split with list and diff, the holder of
// the git log and, for an empty changeset, a note. updateTabs walks these direct children to
// switch views, so a widget added here directly takes part in that switching too.
void FileChangesReviewDialog::setupContent(QVBoxLayout* column) {
  contentArea_ = new QWidget(this);
  contentArea_->installEventFilter(this);
  auto* stackRow = new QVBoxLayout(contentArea_);
  stackRow->setContentsMargins(Insets::none);
  stackRow->setSpacing(Spacing::none);

  auto* split = new QWidget(contentArea_);
  split_ = new QBoxLayout(QBoxLayout::TopToBottom, split);
  split_->setContentsMargins(Insets::none);
  split_->setSpacing(Spacing::none);

  listPane_ = new QWidget(split);
  auto* listColumn = new QVBoxLayout(listPane_);
  listColumn->setContentsMargins(Insets::all(Spacing::sm));
  listColumn->setSpacing(Spacing::xs);
  // At or below the threshold filter_ stays null, and code that touches the field has to check for
  // that. Filtering through setFilterText still works then, since the text is kept in filterText_.
  if (changeset_.changes.size() > kFileFilterThreshold) {
    filter_ = new QLineEdit(listPane_);
    filter_->setObjectName(QStringLiteral("file_review_filter"));
    filter_->setPlaceholderText(text(this, "file.review.filter_files_hint", "筛选文件..."));
    filter_->setAccessibleName(filter_->placeholderText());
    filter_->setClearButtonEnabled(true);
    filter_->addAction(core::theme::MaterialIcons::icon(QStringLiteral("search"),
                                                        toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant), 16),
                       QLineEdit::LeadingPosition);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) { setFilterText(t); });
    listColumn->addWidget(filter_);
  }
  files_ = new FileReviewList(listPane_);
  files_->setAccessibleName(text(this, "file.review.files", "{count} 个文件", {{QStringLiteral("count"), changeset_.changes.size()}}));
  files_->setStyleSheet(QStringLiteral("QListView{background:%1;border:none;}")
                            .arg(css(core::theme::ThemeContextX::scheme(this).surfaceContainerLow)));
  // The list reports a row of the filtered list, which is just what selectedIndex_ holds, so it is
  // stored as it comes. A report of the row already selected ends here and leaves the diff alone.
  files_->onRowChosen = [this](int row) {
    if (row == selectedIndex_) return;
    selectedIndex_ = row;
    showDiffPanel();
  };
  listColumn->addWidget(files_, 1);
  split_->addWidget(listPane_);
  splitDivider_ = divider(split);
  split_->addWidget(splitDivider_);
  diffPanel_ = new QWidget(split);
  auto* diffLayout = new QVBoxLayout(diffPanel_);
  diffLayout->setContentsMargins(Insets::none);
  // The diff panel is the only part of the split with a stretch, so extra room goes to the diff
  // while the list keeps the size applyContentLayout gives it.
  split_->addWidget(diffPanel_, 1);
  stackRow->addWidget(split, 1);

  // The commit list is built when its tab is chosen and goes when another is.
  gitLogHolder_ = new QWidget(contentArea_);
  auto* gitLayout = new QVBoxLayout(gitLogHolder_);
  gitLayout->setContentsMargins(Insets::none);
  gitLogHolder_->hide();
  stackRow->addWidget(gitLogHolder_, 1);

  if (changeset_.changes.isEmpty()) {
    split->hide();
    auto* none = textLabel(text(this, "file.review.no_changes", "没有文件变更"), 13,
                           toQColor(core::theme::ThemeContextX::statusVisual(this).neutral), 400, contentArea_);
    none->setObjectName(QStringLiteral("file_review_no_changes"));
    none->setAlignment(Qt::AlignCenter);
    stackRow->addWidget(none, 1);
  }
  column->addWidget(contentArea_, 1);
}

// Each branch first undoes what the other one fixed. setFixedWidth and setFixedHeight set both the
// minimum and the maximum, so without the reset a pane that was once 220 high would stay so after
// moving beside the diff.
void FileChangesReviewDialog::applyContentLayout(QSize area) {
  using core::layout::AppLayoutConstraints;
  const bool beside = AppLayoutConstraints::canUseAdaptiveSidePanel(area.width(), kSidePanelFactor, kSidePanelMin,
                                                                    kSidePanelMax, kMinPrimaryWidth, kDividerGap);
  split_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (beside) {
    listPane_->setMinimumHeight(0);
    listPane_->setMaximumHeight(QWIDGETSIZE_MAX);
    listPane_->setFixedWidth(static_cast<int>(AppLayoutConstraints::listSidePanelWidth(area.width())));
    splitDivider_->setMinimumHeight(0);
    splitDivider_->setMaximumHeight(QWIDGETSIZE_MAX);
    splitDivider_->setFixedWidth(1);
  } else {
    listPane_->setMinimumWidth(0);
    listPane_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Stacked, the list takes 32 % of the height within 120 to 220: a height of 300 gives 96 and
    // is raised to 120, 500 gives 160, and 800 gives 256 and is cut to 220.
    listPane_->setFixedHeight(std::clamp(static_cast<int>(area.height() * 0.32), 120, 220));
    splitDivider_->setMinimumWidth(0);
    splitDivider_->setMaximumWidth(QWIDGETSIZE_MAX);
    splitDivider_->setFixedHeight(1);
  }
}

// Only the direction changes; the notice and the button row stay in the same layout. The stretch
// in front of the buttons keeps them at the right edge in both directions.
void FileChangesReviewDialog::applyActionsLayout(int barWidth) {
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(barWidth);
  actions_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// A widget already has its new size when its resize event arrives, so size() and width() are
// current here. The event is passed on to the base class and not consumed, so the watched widget
// still handles it.
bool FileChangesReviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == contentArea_) applyContentLayout(contentArea_->size());
    if (watched == actionBar_) applyActionsLayout(actionBar_->width());
  }
  return QDialog::eventFilter(watched, event);
}

void FileChangesReviewDialog::setupActions(QVBoxLayout* column) {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const auto& semantic = core::theme::ThemeContextX::semantic(this);
  auto* bar = new QWidget(this);
  actionBar_ = bar;
  // The bar is watched itself because its width decides the direction. actions_ is set a few lines
  // below, before the event loop can deliver a resize to the new bar.
  bar->installEventFilter(this);
  // Notice and buttons share a row; a compact bar stacks them, the buttons right-aligned.
  auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, bar);
  actions_ = layout;
  layout->setContentsMargins(Spacing::xl, Spacing::mdPlus, Spacing::xl, Spacing::lg);
  layout->setSpacing(Spacing::mdPlus);
  auto* notice = new QHBoxLayout();
  notice->setSpacing(Spacing::sm);
  notice->addWidget(iconLabel("info_outlined", 16, toQColor(semantic.textSecondary), bar));
  notice->addWidget(textLabel(text(this, "file.review.sandbox_notice", "变更仅存在于沙箱中，批准后才会应用到实际文件"), 12,
                              toQColor(semantic.textSecondary), 400, bar),
                    1);
  layout->addLayout(notice, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* reject = new QPushButton(text(this, "file.review.reject", "全部拒绝"), bar);
  reject->setObjectName(QStringLiteral("file_review_reject"));
  reject->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(status.error), 18));
  core::theme::setVariant(reject, "variant", "outlined");
  reject->setStyleSheet(QStringLiteral("QPushButton{color:%1;border-color:%1;}").arg(css(status.error)));
  // The buttons only open the question; the decision is stored by finishWith once the user has
  // confirmed.
  connect(reject, &QPushButton::clicked, this, [this] { requestReject(); });
  auto* approve = new QPushButton(text(this, "file.review.approve", "全部批准"), bar);
  approve->setObjectName(QStringLiteral("file_review_approve"));
  approve->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("check"), toQColor(scheme.onPrimary), 18));
  core::theme::setVariant(approve, "variant", "filled");
  connect(approve, &QPushButton::clicked, this, [this] { requestApprove(); });
  buttons->addWidget(reject);
  buttons->addWidget(approve);
  layout->addLayout(buttons);
  column->addWidget(bar);
  // Both answer the run for every file: neither is what a stray key should press.
  core::widgets::setDialogActionRole(reject, core::widgets::DialogActionRole::destructive);
  core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
  core::widgets::guardDialogKeys(this, {.actions = {reject, approve}});
}

// Position is the row in the list and value is the index into changeset_.changes. With only change
// 3 matching the filter the result is {3}, so row 0 means change 3. It is computed anew on each
// call, so it follows filterText_ without any cache to refresh.
QList<int> FileChangesReviewDialog::visibleIndices() const {
  return visibleChangeIndices(changeset_.changes, filterText_);
}

bool FileChangesReviewDialog::hasFilterField() const { return filter_ != nullptr; }

// Rows go in before the selection, because selectedIndex_ refers to the new rows and not to those
// shown before.
void FileChangesReviewDialog::showFileRows() {
  files_->setRows(changeset_.changes, visibleIndices());
  files_->showSelected(selectedIndex_);
}

void FileChangesReviewDialog::showDiffPanel() {
  const QList<int> visible = visibleIndices();
  // A selected row past the end of the filtered list becomes -1 and leaves the panel empty. With
  // visible rows {3}, row 0 shows change 3 and row 7 shows nothing.
  const int change = selectedIndex_ >= 0 && selectedIndex_ < visible.size() ? visible[selectedIndex_] : -1;
  const bool sideBySide = viewMode_ == ViewMode::sideBySide;
  // The view of the same file in the same mode stays, with its scroll position.
  if (change == shownChange_ && (change < 0 || sideBySide == shownSideBySide_)) return;
  // Both values are recorded even when there is nothing to show, so the next call compares with
  // what the panel really holds.
  shownChange_ = change;
  shownSideBySide_ = sideBySide;
  // Another file's diff is another document: its view replaces the one before, which is never the
  // sender of the change, so it can go at once.
  delete diffView_;
  // Deleting the widget also clears the QPointer, so diffView_ is null on this early return and
  // the next delete does nothing.
  if (change < 0) return;
  const FileChangeItem& item = changeset_.changes[change];
  QWidget* view = nullptr;
  // Binary files and new directories have no lines to compare, so they are picked out first and
  // get a placeholder in either diff mode. The git log mode counts as not side by side, so a file
  // that has lines gets the unified view while its panel is hidden.
  if (item.isBinary) {
    view = buildBinaryPlaceholder(item, diffPanel_);
  } else if (item.action == FileChangeAction::mkdir) {
    view = buildMkdirPlaceholder(item, diffPanel_);
  } else if (sideBySide) {
    view = buildSideBySideView(item, diffPanel_);
  } else {
    view = buildUnifiedDiffView(item, diffPanel_);
  }
  view->setObjectName(QStringLiteral("file_review_diff"));
  diffPanel_->layout()->addWidget(view);
  diffView_ = view;
}

// Brings tab looks, the git log view and the visibility of the content children in line with
// viewMode_. It can be repeated at will: the log is built only if it is missing and deleted only
// if it exists.
void FileChangesReviewDialog::updateTabs() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (QPushButton* tab : tabs_) {
    const bool selected = tab->property("reviewMode").toInt() == static_cast<int>(viewMode_);
    // A click on a checkable button has already flipped its state when the handler runs. Setting
    // it from viewMode_ checks the current tab again if the user clicks it a second time.
    tab->setChecked(selected);
    const QColor ink = toQColor(selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant);
    tab->setIcon(core::theme::MaterialIcons::icon(tab->property("reviewIcon").toString(), ink, 16));
    tab->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:8px;padding:4px 12px;"
                                      "font-weight:%3;}")
                           .arg(css(ink), selected ? css(scheme.primaryContainer) : QStringLiteral("transparent"),
                                selected ? QStringLiteral("700") : QStringLiteral("400")));
  }
  const bool gitLog = viewMode_ == ViewMode::gitLog;
  if (gitLog && !gitLogView_) {
    gitLogView_ = buildGitLogView(changeset_.gitLog, gitLogHolder_);
    gitLogHolder_->layout()->addWidget(gitLogView_);
  } else if (!gitLog && gitLogView_) {
    // The QPointer becomes null with the delete, which is what lets the next visit to the tab
    // build the view again.
    delete gitLogView_;
  }
  gitLogHolder_->setVisible(gitLog);
  for (QWidget* child : contentArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != gitLogHolder_) child->setVisible(!gitLog && (child->objectName() != QLatin1String("file_review_no_changes") ||
                                                              changeset_.changes.isEmpty()));
  }
  // With no changes the loop above has made the empty split visible again, so this second pass has
  // to come after it. It leaves just the note showing; in git log mode it is skipped and the note
  // stays hidden.
  if (changeset_.changes.isEmpty() && !gitLog) {
    for (QWidget* child : contentArea_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      child->setVisible(child->objectName() == QLatin1String("file_review_no_changes"));
    }
  }
}

// The mode is stored before the two refreshes because both read it. Going from unified to the git
// log and back keeps the diff view, since showDiffPanel sees the same file and the same layout.
void FileChangesReviewDialog::setViewMode(ViewMode mode) {
  if (mode == ViewMode::gitLog && changeset_.gitLog.isEmpty()) return;
  viewMode_ = mode;
  updateTabs();
  showDiffPanel();
}

// Runs both when the user types and when code sets the filter. While typing, the field already
// holds the text and is left alone; otherwise it is updated with its signals blocked, or
// textChanged would call this method again from within itself.
void FileChangesReviewDialog::setFilterText(const QString& filter) {
  if (filter_ && filter_->text() != filter) {
    const QSignalBlocker block(filter_);
    filter_->setText(filter);
  }
  filterText_ = filter;
  // The selection is an index into the visible list and stays where it was.
  showFileRows();
  showDiffPanel();
}

// The index is stored before the list is told, so if the list reports that row back through
// onRowChosen it is ignored as already selected. An index outside the filtered list is kept as it
// is and shows an empty diff panel.
void FileChangesReviewDialog::selectVisibleRow(int index) {
  selectedIndex_ = index;
  files_->showSelected(index);
  showDiffPanel();
}

// The decision must be stored before done(), which announces the end of the dialog to those
// waiting for it. The result code alone is not enough: a confirmed rejection and a plain close
// both end as Rejected, and only decision_ tells false from none.
void FileChangesReviewDialog::finishWith(bool decision) {
  decision_ = decision;
  done(decision ? Accepted : Rejected);
}

// confirming_ lets one question be open at a time, shared with requestReject, so approve and
// reject cannot both be pending. The answer arrives later in the callback, after this method has
// returned.
void FileChangesReviewDialog::requestApprove() {
  if (confirming_) return;
  confirming_ = true;
  QPointer<FileChangesReviewDialog> self(this);
  core::widgets::AppDialog::confirm(
      this, text(this, "file.review.confirm_approve_title", "确认批准"),
      text(this, "file.review.confirm_approve_message", "批准后所有变更将立即应用到工作区文件。\n此操作不可撤销，确定继续吗？"),
      text(this, "file.review.confirm_approve_action", "确认批准"),
      {.cancelLabel = text(this, "common.cancel", "取消"), .cancelKey = QStringLiteral("file_review_confirm_cancel"),
       .confirmKey = QStringLiteral("file_review_confirm_approve")},
      [self](std::optional<bool> confirmed) {
        // The dialog may be destroyed while the question is open, so the callback holds a QPointer
        // and checks it before touching a member. The flag is cleared for every answer, so the
        // user can ask again after cancelling.
        if (!self) return;
        self->confirming_ = false;
        // A missing answer counts as no. A yes is dropped if the dialog was closed in the
        // meantime, so a finished dialog does not gain a decision afterwards.
        if (confirmed.value_or(false) && self->isVisible()) self->finishWith(true);
      });
}

// Follows the same path as requestApprove, but asks through the danger form of the confirmation
// and ends with false. Cancelling leaves the dialog open and undecided.
void FileChangesReviewDialog::requestReject() {
  if (confirming_) return;
  confirming_ = true;
  QPointer<FileChangesReviewDialog> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, text(this, "file.review.confirm_reject_title", "确认拒绝"),
      text(this, "file.review.confirm_reject_message", "拒绝后所有暂存的变更将被丢弃。\n此操作不可撤销，确定继续吗？"),
      {.cancelLabel = text(this, "common.cancel", "取消"),
       .confirmLabel = text(this, "file.review.confirm_reject_action", "确认拒绝"),
       .confirmKey = QStringLiteral("file_review_confirm_reject")},
      [self](std::optional<bool> confirmed) {
        if (!self) return;
        self->confirming_ = false;
        if (confirmed.value_or(false) && self->isVisible()) self->finishWith(false);
      });
}

QCoro::Task<std::optional<bool>> FileChangesReviewDialog::show(QWidget* context, FileChangeset changeset) {
  QPointer<FileChangesReviewDialog> dialog = new FileChangesReviewDialog(std::move(changeset), context);
  // The dialog has to outlive its closing, because the decision is read from it afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog.data());
  // The parent window can take the dialog with it during the wait. The QPointer is null then, and
  // the caller gets none, the same as for a close without a decision.
  if (!dialog) co_return std::nullopt;
  const std::optional<bool> answer = dialog->decision();
  // Deletion waits for the event loop, so the dialog is not destroyed under one of its own
  // handlers that may still be running.
  dialog->deleteLater();
  co_return answer;
}

}  // namespace features::agent::conversation
