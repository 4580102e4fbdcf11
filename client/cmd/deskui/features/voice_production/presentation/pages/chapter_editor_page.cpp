/*
 * Shows the lines of one chapter and lets the user play, filter, select, edit, add, import and
 * delete them. The constructor builds the fixed widgets once; after that the small setters change
 * a field and call scheduleUpdate(), and updateView() copies the provider state into lines_ and
 * repaints chips, counts, rows and bars from it. Work that changes lines on the gateway does not
 * patch lines_ itself but calls reload(), so the new list comes back through lineListProvider.
 * Selection, role filter, mode and the quick insert flag live in the page and are shared by these
 * passes. Callbacks that may run later hold a QPointer and test it before touching the page.
 */
#include "features/voice_production/presentation/pages/chapter_editor_page.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/editor/quick_insert_bar.h"
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QCheckBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {
namespace {

// Side and inset place the floating button in placeAddButton() and also form the right margin of
// the list in buildBody(). With 52 and 24 the rows end 76 pixels plus Spacing::md before the right
// edge, so a change here moves both together.
constexpr int kAddButtonSide = 52;
constexpr int kAddButtonInset = 24;

}  // namespace

// Build order is screen order: bar, filter chips, stats, body, quick insert slot, selection bar.
// The column layout must exist before the build helpers run, because they fetch it through
// layout() and cast it to QVBoxLayout. The add button is created last and stays out of the column.
ChapterEditorPage::ChapterEditorPage(QString projectId, QString chapterId, QString title, QWidget* parent)
    : ConsumerWidget(parent), projectId_(std::move(projectId)), chapterId_(std::move(chapterId)), title_(std::move(title)) {
  setObjectName(QStringLiteral("voice_chapter_editor_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  buildBar();

  // The chips sit in a scroll area of fixed height, so a chapter with many roles scrolls sideways
  // and does not widen the page or take height from the list.
  filterRow_ = new QWidget(this);
  filterRow_->setObjectName(QStringLiteral("voice_role_filter_row"));
  auto* filterScroll = new QScrollArea(this);
  filterScroll->setFrameShape(QFrame::NoFrame);
  filterScroll->setWidgetResizable(true);
  filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  filterScroll->setFixedHeight(48);
  filterLayout_ = new QHBoxLayout(filterRow_);
  filterLayout_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::sm));
  filterLayout_->setSpacing(Spacing::sm);
  filterChips_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(filterLayout_);
  filterLayout_->addStretch(1);
  filterScroll->setWidget(filterRow_);
  filterScroll->viewport()->setAutoFillBackground(false);
  filterScroll->setObjectName(QStringLiteral("voice_role_filter_scroll"));
  column->addWidget(filterScroll);
  buildStats();
  buildBody();

  // An empty holder that keeps its place in the column. The quick insert bar is created inside it
  // on demand by updateBars() and destroyed again when it is closed.
  quickSlot_ = new QWidget(this);
  new QVBoxLayout(quickSlot_);
  quickSlot_->layout()->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::sm));
  quickSlot_->hide();
  column->addWidget(quickSlot_);

  selectionBar_ = new QWidget(this);
  selectionBar_->setObjectName(QStringLiteral("voice_selection_bar"));
  styleVpCard(selectionBar_, VpTone::surfaceHighest, std::nullopt, 0, 0);
  auto* selRow = new QHBoxLayout(selectionBar_);
  selRow->setContentsMargins(Spacing::xl, Spacing::md, Spacing::lg, Spacing::md);
  selRow->setSpacing(Spacing::md);
  selectedText_ = vpText(selectionBar_, QString(), core::theme::TextRole::labelLarge);
  selRow->addWidget(selectedText_);
  selRow->addStretch(1);
  auto* assign = core::widgets::themedPushButton(selectionBar_, QStringLiteral("voice_batch_assign"), QString(),
                                                 QStringLiteral("person_pin"), "filled");
  followVpText(assign, "novel.assign_role", "分配角色");
  connect(assign, &QPushButton::clicked, this, [this] { showAssignRole(); });
  selRow->addWidget(assign);
  auto* narration = core::widgets::themedPushButton(selectionBar_, QStringLiteral("voice_batch_narration"), QString(),
                                                    {}, "outlined");
  followVpText(narration, "novel.role_narration", "旁白");
  connect(narration, &QPushButton::clicked, this, [this] { (void)batchAssign(QString::fromLatin1(kNarrationRole)); });
  selRow->addWidget(narration);
  auto* ai = core::widgets::themedPushButton(selectionBar_, QStringLiteral("voice_batch_ai"), QStringLiteral("AI"), {},
                                             "outlined");
  core::i18n::followTexts(ai, [ai](const auto&) { ai->setAccessibleName(vpTr(ai, "novel.ai_auto_detect_roles", "AI 自动识别角色")); });
  // Passes the selection as it stands at the click, so detection is limited to those lines; the
  // button in the top bar passes no list at all.
  connect(ai, &QPushButton::clicked, this, [this] { showAutoDetect(selection_); });
  selRow->addWidget(ai);
  auto* remove = vpIconButton(selectionBar_, QStringLiteral("voice_batch_delete"), QStringLiteral("delete_outline"), QString(),
                              VpTone::error);
  followVpTip(remove, "common.delete", "删除");
  connect(remove, &QToolButton::clicked, this, [this] { (void)batchDelete(); });
  selRow->addWidget(remove);
  auto* clear = vpIconButton(selectionBar_, QStringLiteral("voice_selection_clear"), QStringLiteral("close"), QString());
  followVpTip(clear, "novel.clear_selection", "清除选择");
  connect(clear, &QToolButton::clicked, this, [this] { clearSelection(); });
  selRow->addWidget(clear);
  selectionBar_->hide();
  column->addWidget(selectionBar_);

  add_ = core::widgets::themedPushButton(this, QStringLiteral("voice_quick_add"), QString(), QStringLiteral("add"),
                                         "filled");
  // The fixed size matters because no layout manages this button: placeAddButton() computes its
  // position from width() and height().
  add_->setFixedSize(kAddButtonSide, kAddButtonSide);
  core::i18n::followTexts(add_, [this](const auto&) {
    add_->setToolTip(vpTr(this, "novel.quick_add_line", "快速新增台词行"));
    add_->setAccessibleName(add_->toolTip());
  });
  connect(add_, &QPushButton::clicked, this, [this] { setQuickInsertShown(true); });
}

void ChapterEditorPage::buildBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("voice_chapter_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::xs);
  row->setSpacing(Spacing::xs);
  back_ = vpIconButton(bar, QStringLiteral("voice_chapter_back"), QStringLiteral("arrow_back"), QString());
  followVpTip(back_, "common.back", "返回");
  connect(back_, &QToolButton::clicked, this, [this] { vpPop(this); });
  row->addWidget(back_);
  auto* title = vpText(bar, title_, core::theme::TextRole::titleLarge);
  title->setObjectName(QStringLiteral("voice_chapter_title"));
  title->setAccessibleName(title_);
  row->addWidget(title, 1);
  play_ = vpIconButton(bar, QStringLiteral("voice_chapter_play"), QStringLiteral("play_arrow"), vpTr(this, "novel.play", "播放"));
  connect(play_, &QToolButton::clicked, this, [this] { toggleChapterPlay(); });
  row->addWidget(play_);
  auto* import = vpIconButton(bar, QStringLiteral("voice_chapter_import"), QStringLiteral("upload_file"), QString());
  followVpTip(import, "novel.import_chapter_text", "导入章节文本");
  connect(import, &QToolButton::clicked, this, [this] { openImport(); });
  row->addWidget(import);
  mode_ = vpIconButton(bar, QStringLiteral("voice_chapter_mode"), QStringLiteral("edit_note"),
                       vpTr(this, "novel.switch_to_edit_mode", "切换到编辑模式"));
  connect(mode_, &QToolButton::clicked, this, [this] { setEditMode(!editMode_); });
  row->addWidget(mode_);
  auto* detect = vpIconButton(bar, QStringLiteral("voice_chapter_detect"), QStringLiteral("auto_fix_high"), QString());
  followVpTip(detect, "novel.ai_auto_detect_roles", "AI 自动识别角色");
  connect(detect, &QToolButton::clicked, this, [this] { showAutoDetect(std::nullopt); });
  row->addWidget(detect);
  auto* refresh = vpIconButton(bar, QStringLiteral("voice_chapter_refresh"), QStringLiteral("refresh"), QString());
  followVpTip(refresh, "common.refresh", "刷新");
  connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
  row->addWidget(refresh);
  static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// The first load is queued and runs in a later turn of the event loop, not inside the attach call.
// The page may be gone by then, hence the guarded pointer.
void ChapterEditorPage::attachedToScope() {
  QPointer<ChapterEditorPage> self(this);
  QMetaObject::invokeMethod(
      this, [self] { if (self) self->reload(); }, Qt::QueuedConnection);
}

// Starts a load and drops the task; nobody waits here for the result, which reaches the page when
// updateView() reads the changed list state. Without a scope the call does nothing.
void ChapterEditorPage::reload() {
  if (auto* s = scope()) (void)s->read(lineListProvider.notifier()).load(chapterId_);
}

// Switching mode in either direction drops the selection and closes quick insert, since both
// belong to select mode: updateBars() hides their bars while editing. The rows are swapped in the
// next update, where syncRows() looks for keys with the other prefix.
void ChapterEditorPage::setEditMode(bool edit) {
  editMode_ = edit;
  selection_.clear();
  quickInsert_ = false;
  // The icon shows the mode a click would lead to, not the current one. It is set only here, while
  // updateView() sets the tip again on each pass so that it follows the language.
  setVpIcon(mode_, edit ? QStringLiteral("checklist") : QStringLiteral("edit_note"), VpTone::onSurfaceVariant);
  core::widgets::setTipAndName(mode_, edit ? vpTr(this, "novel.switch_to_select_mode", "切换到选择模式")
                                           : vpTr(this, "novel.switch_to_edit_mode", "切换到编辑模式"));
  scheduleUpdate();
}

void ChapterEditorPage::setRoleFilter(const QString& role) {
  roleFilter_ = role;
  scheduleUpdate();
}

void ChapterEditorPage::setQuickInsertShown(bool shown) {
  quickInsert_ = shown;
  scheduleUpdate();
}

// An empty filter means no filter and returns the whole list; otherwise the role must match
// exactly, and the order of the chapter is kept.
QList<DialogueLine> ChapterEditorPage::visibleLines(const QList<DialogueLine>& lines) const {
  if (roleFilter_.isEmpty()) return lines;
  QList<DialogueLine> visible;
  for (const auto& l : lines) {
    if (l.role == roleFilter_) visible.append(l);
  }
  return visible;
}

void ChapterEditorPage::toggleSelectAll() {
  const auto visible = visibleLines(lines_);
  // std::all_of is true for an empty range, so the emptiness test is needed to keep "nothing
  // visible" from counting as "all selected".
  const bool all = !visible.isEmpty() && std::all_of(visible.begin(), visible.end(), [this](const DialogueLine& l) {
    return selection_.contains(l.id);
  });
  if (all) {
    selection_.clear();
  } else {
    for (const auto& l : visible) {
      if (!selection_.contains(l.id)) selection_.append(l.id);
    }
  }
  scheduleUpdate();
}

// Ids are kept unique: adding checks for the id first and removing takes out each occurrence. The
// selection count and the batch calls rely on this, as a duplicate would be counted and sent
// twice.
void ChapterEditorPage::setSelected(const QString& lineId, bool selected) {
  if (selected && !selection_.contains(lineId)) selection_.append(lineId);
  if (!selected) selection_.removeAll(lineId);
  scheduleUpdate();
}

void ChapterEditorPage::clearSelection() {
  selection_.clear();
  scheduleUpdate();
}

// Only a running chapter playback is stopped. If a single line is playing, or nothing is, the
// chapter is started instead. It is given lines_, so the role filter does not shorten what is
// played.
void ChapterEditorPage::toggleChapterPlay() {
  auto* s = scope();
  if (s == nullptr) return;
  auto& audio = s->read(chapterAudioProvider.notifier());
  const auto state = audio.state();
  if (state.isChapterMode && state.isPlaying) {
    audio.stop();
  } else {
    (void)audio.playChapter(lines_);
  }
}

void ChapterEditorPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeAddButton();
}

// Puts the button in the lower right corner, above whichever bottom bars are showing; their
// heights add up when both are open. In a page of 800 by 600 with a selection bar 60 high, it
// lands at x = 800 - 52 - 24 = 724 and y = 600 - 60 - 52 - 24 = 464.
void ChapterEditorPage::placeAddButton() {
  const int bottom = (quickSlot_->isVisible() ? quickSlot_->height() : 0) + (selectionBar_->isVisible() ? selectionBar_->height() : 0);
  add_->move(width() - add_->width() - kAddButtonInset, height() - bottom - add_->height() - kAddButtonInset);
  // The button overlaps sibling widgets, so it has to be lifted to the top of the stacking order
  // or the list could cover it.
  add_->raise();
}

void ChapterEditorPage::buildStats() {
  stats_ = new QWidget(this);
  stats_->setObjectName(QStringLiteral("voice_line_stats"));
  auto* row = new QHBoxLayout(stats_);
  row->setContentsMargins(Spacing::xl, Spacing::xxs, Spacing::xl, Spacing::sm);
  row->setSpacing(Spacing::lgPlus);
  selectAll_ = new QCheckBox(stats_);
  selectAll_->setObjectName(QStringLiteral("voice_select_all"));
  // Uses clicked and not toggled: clicked fires on user action only, so the setChecked() call in
  // updateStats() does not come back here and change the selection.
  connect(selectAll_, &QCheckBox::clicked, this, [this] { toggleSelectAll(); });
  row->addWidget(selectAll_);
  total_ = vpTight(vpText(stats_, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary));
  total_->setObjectName(QStringLiteral("voice_total_lines"));
  row->addWidget(total_);
  completed_ = vpTight(vpText(stats_, QString(), core::theme::TextRole::labelMedium, VpTone::success));
  row->addWidget(completed_);
  failed_ = vpTight(vpText(stats_, QString(), core::theme::TextRole::labelMedium, VpTone::error));
  row->addWidget(failed_);
  row->addStretch(1);
  editLabel_ = vpText(stats_, QString(), core::theme::TextRole::labelMedium, VpTone::primary);
  row->addWidget(editLabel_);
  static_cast<QVBoxLayout*>(layout())->addWidget(stats_);
}

// The scrolled content holds three items: the state panel for loading, errors and the empty
// chapter, then the layout of the rows, then a stretch. updateBody() shows the panel or fills the
// rows, never both.
void ChapterEditorPage::buildBody() {
  body_ = new QScrollArea(this);
  body_->setObjectName(QStringLiteral("voice_line_list"));
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(body_);
  content_ = new QVBoxLayout(content);
  // The floating add button stands at the right over the list: the rows end left of it, so that no
  // row's play or delete lies under it at any scroll position; the last row scrolls up above it.
  content_->setContentsMargins(16, 4, kAddButtonSide + kAddButtonInset + Spacing::md, 96);
  content_->setSpacing(Spacing::md);
  state_ = new QWidget(content);
  stateLayout_ = new QVBoxLayout(state_);
  stateLayout_->setContentsMargins(Insets::none);
  stateLayout_->setSpacing(Spacing::md);
  state_->hide();
  content_->addWidget(state_, 1);
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setContentsMargins(Insets::none);
  rowsLayout_->setSpacing(Spacing::md);
  content_->addLayout(rowsLayout_);
  // Remembers the index of the stretch added next, so that updateBody() can change its factor. An
  // item inserted above it later would make this index wrong.
  tailStretch_ = content_->count();
  content_->addStretch(1);
  body_->setWidget(content);
  rows_ = std::make_unique<core::widgets::KeyedRowList<QWidget>>(rowsLayout_);
  static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
}

ChapterEditorPage::~ChapterEditorPage() = default;

// Finds the tile of a line in the current mode only: line "42" is looked up as "e:42" while
// editing and as "s:42" while selecting. The result is null if the tile has not been built yet,
// which can happen while syncRows() is still working through a long chapter.
QWidget* ChapterEditorPage::tileOf(const QString& lineId) const {
  return rows_->row((editMode_ ? QStringLiteral("e:") : QStringLiteral("s:")) + lineId);
}

void ChapterEditorPage::updateFilterRow(const QStringList& roles) {
  // No role: the chip that shows every line.
  QList<std::optional<QString>> chips{std::nullopt};
  for (const auto& role : roles) chips.append(role);
  filterChips_->sync(
      chips,
      [](const std::optional<QString>& role) { return role ? QStringLiteral("role:") + *role : QStringLiteral("all"); },
      [this](const std::optional<QString>& role) {
        auto* chip = core::widgets::themedPushButton(filterRow_, QStringLiteral("voice_role_filter_chip"), QString(),
                                                     {}, "chip");
        chip->setCheckable(true);
        if (role) {
          // A click on the chip of the active role turns the filter off again. The role name is
          // copied into the handler, while roleFilter_ is read at the time of the click.
          connect(chip, &QPushButton::clicked, this, [this, name = *role] { setRoleFilter(roleFilter_ == name ? QString() : name); });
        } else {
          connect(chip, &QPushButton::clicked, this, [this] { setRoleFilter(QString()); });
        }
        return chip;
      },
      [this](QPushButton& chip, const std::optional<QString>& role) {
        const QString text = role ? vpRoleLabel(this, *role) : vpTr(this, "novel.all", "全部");
        if (chip.text() != text) chip.setText(core::widgets::escapeMnemonics(text));
        // A checkable button flips itself when clicked, so the checked state is written back from
        // roleFilter_. Without this, a click on the "all" chip while it is active would leave it
        // unchecked.
        chip.setChecked(role ? *role == roleFilter_ : roleFilter_.isEmpty());
      });
}

// The checkbox speaks of the visible lines, while the counts run over all loaded lines, so
// choosing a role does not change the totals.
void ChapterEditorPage::updateStats(const QList<DialogueLine>& visible) {
  selectAll_->setVisible(!editMode_);
  selectAll_->setAccessibleName(vpTr(this, "novel.select_all_lines", "全选可见台词"));
  selectAll_->setChecked(!visible.isEmpty() && std::all_of(visible.begin(), visible.end(), [this](const DialogueLine& l) {
    return selection_.contains(l.id);
  }));
  int completed = 0;
  int failed = 0;
  for (const auto& l : lines_) {
    completed += l.status == LineStatus::completed ? 1 : 0;
    failed += l.status == LineStatus::failed ? 1 : 0;
  }
  const int shown = static_cast<int>(lines_.size());
  // A node agent that counts more lines than it listed: the page says how many it shows.
  setVpTightText(total_, lineTotal_ > shown ? vpTr(this, "novel.total_lines_of", "显示 {shown} 行，共 {total} 行",
                                                    {{"shown", shown}, {"total", lineTotal_}})
                                              : vpTr(this, "novel.total_lines", "共 {count} 行", {{"count", shown}}));
  setVpTightText(completed_, vpTr(this, "novel.synthesized_lines", "已合成 {count}", {{"count", completed}}));
  completed_->setVisible(completed > 0);
  setVpTightText(failed_, vpTr(this, "novel.failed_lines", "失败 {count}", {{"count", failed}}));
  failed_->setVisible(failed > 0);
  editLabel_->setText(vpTr(this, "novel.edit_mode", "编辑模式"));
  editLabel_->setVisible(editMode_);
}

// Picks one kind of body, rebuilds the state panel if that kind changed, refreshes its texts, and
// then hands the rows to syncRows(). Blocked comes before loading, loading before failed, and
// failed before empty.
void ChapterEditorPage::updateBody(const LineListState& state, const QList<DialogueLine>& visible) {
  const QString spaceId = read(identity::activeSpaceIdProvider);
  // Access, loading and error states count only while there are no lines. A reload of a chapter
  // that already shows 12 lines therefore keeps the list on screen, whether it is still running or
  // has failed.
  const auto block = state.lines.isEmpty() ? vpAccessBlock(this, state.failure, spaceId) : std::nullopt;
  BodyState kind = BodyState::list;
  if (block) {
    kind = BodyState::blocked;
  } else if (state.isLoading && state.lines.isEmpty()) {
    kind = BodyState::loading;
  } else if (state.error && state.lines.isEmpty()) {
    kind = BodyState::failed;
  } else if (visible.isEmpty()) {
    kind = BodyState::empty;
  }
  // The key names what the panel was built for. A block also adds its reason, space and message,
  // because a different block needs a new view even though the kind is the same.
  QString key = QString::number(static_cast<int>(kind));
  if (block) {
    key += u'|' + QString::number(static_cast<int>(block->reason)) + u'|' + block->spaceId + u'|' + block->message;
  }
  // Rebuilding only on a new key keeps the existing buttons in place across updates; an update
  // comes with each change of audio state, for example.
  if (key != stateKey_) {
    stateKey_ = key;
    core::widgets::rebuildKeepingPlace(stateLayout_, [&] { buildState(kind, state); });
  }
  // Texts are set on each pass, outside the rebuild, so a new error message or language shows up
  // although the key is unchanged.
  if (kind == BodyState::failed && stateText_ != nullptr) {
    stateText_->setText(vpTr(this, "novel.error_occurred", "错误: {error}",
                             {{"error", state.failure ? vpFailureText(this, state.failure) : *state.error}}));
  } else if (kind == BodyState::empty && stateText_ != nullptr) {
    stateText_->setText(vpTr(this, "novel.no_lines", "暂无台词"));
    addFirst_->setText(vpTr(this, "novel.add_first_line", "添加第一行"));
    importText_->setText(vpTr(this, "novel.import_text", "导入文本"));
  }
  state_->setVisible(kind != BodyState::list);
  // In list mode the stretch takes the spare height and keeps a short list at the top. In the
  // other modes it is set to 0, so the state panel, which has factor 1, gets the whole height and
  // can centre its content.
  content_->setStretch(tailStretch_, kind == BodyState::list ? 1 : 0);
  if (kind == BodyState::list) {
    rowLines_ = visible;
    // The role choices come from all lines, not the filtered ones, so a line can be given a role
    // that the current filter hides.
    roleOptions_ = sortedDistinctRoles(lines_);
  } else {
    // An empty list makes the syncRows() call below drop the lines it was working on, including
    // those a queued turn would still have built.
    rowLines_.clear();
  }
  syncRows();
}

void ChapterEditorPage::buildState(BodyState kind, const LineListState& state) {
  QPointer<ChapterEditorPage> self(this);
  // These pointers refer to widgets of the previous panel. They are reset first, and each case
  // sets just those it creates; updateBody() tests stateText_ before writing.
  stateText_ = nullptr;
  addFirst_ = nullptr;
  importText_ = nullptr;
  const QString spaceId = read(identity::activeSpaceIdProvider);
  switch (kind) {
    case BodyState::list:
      break;
    case BodyState::blocked:
      // The block is worked out again from the same state and space that updateBody() used to
      // choose this case, which is why it can be dereferenced directly.
      stateLayout_->addWidget(
          new core::access::PermissionBlockedView(*vpAccessBlock(this, state.failure, spaceId),
                                                  core::async::bindFrame(
                                                      [](auto self) -> QCoro::Task<void> {
                                                        // Awaits the load, unlike reload(), so the task
                                                        // handed to the view ends when the load does. It
                                                        // does nothing if the page or its scope is gone.
                                                        if (auto* s = self ? self->scope() : nullptr) co_await s->read(lineListProvider.notifier()).load(self->chapterId_);
                                                      },
                                                      self)));
      break;
    case BodyState::loading:
      stateLayout_->addStretch(1);
      stateLayout_->addWidget(new core::widgets::ProgressRing(28, false, state_), 0, Qt::AlignHCenter);
      stateLayout_->addStretch(1);
      break;
    case BodyState::failed:
      stateLayout_->addStretch(1);
      stateText_ = vpText(state_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
      stateText_->setAlignment(Qt::AlignHCenter);
      stateLayout_->addWidget(stateText_);
      stateLayout_->addStretch(1);
      break;
    case BodyState::empty: {
      stateLayout_->addStretch(1);
      stateLayout_->addWidget(vpIcon(state_, QStringLiteral("notes"), 56, VpTone::neutral), 0, Qt::AlignHCenter);
      stateText_ = vpText(state_, QString(), core::theme::TextRole::titleMedium, VpTone::textSecondary);
      stateText_->setObjectName(QStringLiteral("voice_no_lines"));
      stateText_->setAlignment(Qt::AlignHCenter);
      stateLayout_->addWidget(stateText_);
      auto* buttons = new QHBoxLayout;
      buttons->addStretch(1);
      addFirst_ = core::widgets::themedPushButton(state_, QStringLiteral("voice_add_first_line"), QString(),
                                                  QStringLiteral("add"), "tonal");
      connect(addFirst_, &QPushButton::clicked, this, [self] {
        if (self) self->setQuickInsertShown(true);
      });
      buttons->addWidget(addFirst_);
      importText_ = core::widgets::themedPushButton(state_, QStringLiteral("voice_import_text"), QString(),
                                                    QStringLiteral("upload_file"), "outlined");
      connect(importText_, &QPushButton::clicked, this, [self] {
        if (self) self->openImport();
      });
      buttons->addWidget(importText_);
      buttons->addStretch(1);
      stateLayout_->addLayout(buttons);
      // Twice the stretch below as above puts the group higher than the middle: of 300 spare
      // pixels, 100 go above and 200 below.
      stateLayout_->addStretch(2);
      break;
    }
  }
}

// Brings the tiles in line with rowLines_ while creating at most kTilesPerTurn new ones per call.
// With a budget of 20 and 50 new lines, the calls build 20, 20 and 10, and missing goes 30, 10, 0.
void ChapterEditorPage::syncRows() {
  QPointer<ChapterEditorPage> self(this);
  // The mode is part of the key, so after a switch no tile of the other mode is found and each
  // line gets a tile of the right type.
  const QString prefix = editMode_ ? QStringLiteral("e:") : QStringLiteral("s:");
  // A long chapter is built over several turns, so that it never holds the window; the tiles it
  // has are kept in their order meanwhile.
  QList<DialogueLine> now;
  now.reserve(rowLines_.size());
  int budget = kTilesPerTurn;
  int missing = 0;
  for (const auto& line : rowLines_) {
    if (rows_->row(prefix + line.id) == nullptr) {
      if (budget == 0) {
        ++missing;
        // Skips only this line and goes on, because lines further down may already have a tile.
        // They cost no budget and must be in the list, or sync would lose them.
        continue;
      }
      --budget;
    }
    now.append(line);
  }
  const auto reloadOf = [self] {
    if (self) self->reload();
  };
  rows_->sync(
      now, [&prefix](const DialogueLine& line) { return prefix + line.id; },
      [&](const DialogueLine& line) -> QWidget* {
        auto* parent = body_->widget();
        if (editMode_) return new LineEditorTile(line, projectId_, roleOptions_, reloadOf, parent);
        const QString id = line.id;
        return new SelectableLineTile(
            line, selection_.contains(id), [self, id](bool on) { if (self) self->setSelected(id, on); }, reloadOf, parent);
      },
      [this](QWidget& row, const DialogueLine& line) {
        if (auto* editor = qobject_cast<LineEditorTile*>(&row)) {
          editor->setLine(line, roleOptions_);
        } else if (auto* tile = qobject_cast<SelectableLineTile*>(&row)) {
          tile->setLine(line);
          tile->setSelected(selection_.contains(line.id));
          tile->setPlaying(line.id == playingId_);
        }
      });
  missingRows_ = missing;
  // The flag allows one queued turn at a time. Updates may call this method again before the timer
  // fires, and each would otherwise start its own chain of turns.
  if (missing > 0 && !rowsTurnQueued_) {
    rowsTurnQueued_ = true;
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      // Cleared before the call, since syncRows() must be able to queue the next turn if tiles are
      // still missing.
      self->rowsTurnQueued_ = false;
      self->syncRows();
    });
  }
}

// Shows the two bottom bars, both of them in select mode only. The quick insert bar is created
// when first needed, gets fresh lines while it stays open, and is destroyed on closing, so it
// starts anew the next time.
void ChapterEditorPage::updateBars(const QList<DialogueLine>& lines) {
  const bool showQuick = quickInsert_ && !editMode_;
  if (showQuick && quickBar_ == nullptr) {
    QPointer<ChapterEditorPage> self(this);
    quickBar_ = new QuickInsertBar(
        projectId_, chapterId_, lines, [self] { if (self) self->reload(); },
        [self] { if (self) self->setQuickInsertShown(false); }, quickSlot_);
    quickSlot_->layout()->addWidget(quickBar_);
  } else if (showQuick) {
    quickBar_->setLines(lines);
  } else if (quickBar_ != nullptr) {
    // Deletion is deferred because closing is requested from the bar's own callback, and its code
    // may still be on the stack. The pointer is cleared at once so that the next opening builds a
    // new bar.
    quickBar_->deleteLater();
    quickBar_ = nullptr;
  }
  quickSlot_->setVisible(showQuick);
  const bool showSelection = !selection_.isEmpty() && !editMode_;
  selectionBar_->setVisible(showSelection);
  selectedText_->setText(vpTr(this, "novel.selected_lines", "已选 {count} 行", {{"count", static_cast<int>(selection_.size())}}));
  selectedText_->setAccessibleName(selectedText_->text());
}

// Repaints everything from the provider states. The order counts: lines_ must be set before the
// filter, stats and body read it, and the add button is placed last because its position depends
// on which bars updateBars() has shown.
void ChapterEditorPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(lineListProvider);
  const auto audio = watch(chapterAudioProvider);
  back_->setVisible(vpCanPop(this));
  core::widgets::setTipAndName(mode_, editMode_ ? vpTr(this, "novel.switch_to_select_mode", "切换到选择模式")
                                                : vpTr(this, "novel.switch_to_edit_mode", "切换到编辑模式"));
  lines_ = state.lines;
  lineTotal_ = state.total;
  const bool chapterPlaying = audio.isChapterMode && audio.isPlaying;
  const bool playable = std::any_of(lines_.begin(), lines_.end(), [](const DialogueLine& l) { return l.hasAudio(); });
  play_->setEnabled(playable);
  setVpIcon(play_, chapterPlaying ? QStringLiteral("stop") : QStringLiteral("play_arrow"),
            chapterPlaying ? VpTone::secondary : VpTone::onSurfaceVariant);
  core::widgets::setTipAndName(play_,
                               chapterPlaying ? vpTr(this, "novel.stop", "停止") : vpTr(this, "novel.play", "播放"));

  const QStringList roles = distinctRoles(lines_);
  // The scroll area owns a viewport and the viewport owns filterRow_, so two parents up is the
  // scroll area itself; hiding it frees its fixed height. With a single role the filter would show
  // the same lines as no filter.
  filterRow_->parentWidget()->parentWidget()->setVisible(roles.size() > 1);
  updateFilterRow(roles);
  const auto visible = visibleLines(lines_);
  updateStats(visible);
  // Must be set before updateBody(), where syncRows() compares it with each line id. It is empty
  // when nothing plays, which takes the mark off the tile that had it.
  playingId_ = audio.isPlaying ? audio.playingLineId.value_or(QString()) : QString();
  updateBody(state, visible);
  updateBars(lines_);
  add_->setVisible(!editMode_);
  placeAddButton();
}

// The role is taken by value because the coroutine outlives the caller's argument once it
// suspends.
QCoro::Task<void> ChapterEditorPage::batchAssign(QString role) {
  if (selection_.isEmpty()) co_return;
  QPointer<ChapterEditorPage> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  // A copy, since the user can change the selection while the call is running; the success message
  // also counts these ids and not the later selection.
  const QStringList ids = selection_;
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)->batchAssignRole(ids, projectId_, role);
  } catch (...) {
    failure = std::current_exception();
  }
  // The page may have been closed during the await, so this test comes before members are used
  // again, on success and on failure alike.
  if (!self) co_return;
  auto* feedback = vpFeedback(self);
  if (failure) {
    if (feedback) feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                                  vpTr(self, "novel.assign_failed", "分配失败: {error}", {{"error", vpFailureText(self, failure)}}));
    // Leaves the selection as it is after a failure, so the user can try again without picking the
    // lines once more.
    co_return;
  }
  selection_.clear();
  reload();
  scheduleUpdate();
  if (feedback) {
    feedback->success(vpTr(self, "novel.assigned_lines", "已将 {count} 行分配为\"{role}\"",
                           {{"count", static_cast<int>(ids.size())}, {"role", role}}));
  }
}

// Asks first, then deletes the lines one after another. The list is reloaded afterwards even when
// some deletions failed, so the page shows what is really left.
QCoro::Task<void> ChapterEditorPage::batchDelete() {
  if (selection_.isEmpty()) co_return;
  QPointer<ChapterEditorPage> self(this);
  core::widgets::AppDialog::DangerOptions options;
  options.confirmKey = QStringLiteral("voice_batch_delete_confirm");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, vpTr(this, "common.confirm", "确认"),
      vpTr(this, "novel.confirm_delete_lines", "删除选中的 {count} 行？", {{"count", static_cast<int>(selection_.size())}}),
      options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Anything but an explicit yes ends here, with the selection untouched.
  if (!self || confirmed != true) co_return;
  auto* s = scope();
  if (s == nullptr) co_return;
  auto* gateway = s->read(voiceProductionGatewayProvider);
  const QStringList ids = selection_;
  int failed = 0;
  std::exception_ptr lastFailure;
  for (const auto& id : ids) {
    try {
      co_await gateway->deleteLine(id);
    } catch (...) {
      ++failed;
      lastFailure = std::current_exception();
    }
  }
  if (!self) co_return;
  selection_.clear();
  reload();
  scheduleUpdate();
  auto* feedback = vpFeedback(self);
  // Full success shows no message; the lines simply disappear. If all 5 of 5 fail, the error text
  // is shown, and if 2 of 5 fail, a warning reports 3 deleted and 2 not.
  if (failed == 0 || feedback == nullptr) co_return;
  if (failed == ids.size()) {
    feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                    vpTr(self, "novel.delete_failed", "删除失败: {error}", {{"error", vpFailureText(self, lastFailure)}}));
  } else {
    feedback->warning(vpTr(self, "novel.delete_lines_partly", "已删除 {done} 行，{failed} 行未能删除",
                           {{"done", static_cast<int>(ids.size()) - failed}, {"failed", failed}}));
  }
}

// Offers the roles found in all loaded lines and passes the chosen one to batchAssign(), which
// reads the selection at that moment.
void ChapterEditorPage::showAssignRole() {
  QPointer<ChapterEditorPage> self(this);
  showAssignRoleDialog(this, sortedDistinctRoles(lines_), [self](QString role) {
    if (self) (void)self->batchAssign(std::move(role));
  });
}

// Without a value the dialog gets no line restriction, as from the top bar; with a list it gets
// the selected lines.
void ChapterEditorPage::showAutoDetect(std::optional<QStringList> lineIds) {
  QPointer<ChapterEditorPage> self(this);
  auto* s = scope();
  const QString projectId = projectId_;
  auto* dialog = new AutoDetectRolesDialog(this, projectId_, chapterId_, std::move(lineIds), [self, s, projectId] {
    // Runs before the page is tested, because the role list belongs to the project: other users of
    // it need the new roles even if this page has been closed meanwhile.
    if (s != nullptr) s->invalidate(roleListProvider(projectId));
    if (!self) return;
    self->clearSelection();
    self->reload();
  });
  // open() returns at once and nobody keeps the pointer, so the dialog has to delete itself when
  // it is closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  dialog->open();
}

// Reached from the top bar and from the empty state. The import dialog gets the project and
// chapter ids, and its callback reloads the list if the page still exists.
void ChapterEditorPage::openImport() {
  QPointer<ChapterEditorPage> self(this);
  openImportChapterTextDialog(this, projectId_, chapterId_, [self] {
    if (self) self->reload();
  });
}

}  // namespace features::voice_production
