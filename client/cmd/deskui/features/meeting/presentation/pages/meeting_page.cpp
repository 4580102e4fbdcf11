/*
 * Lays out the meeting page and keeps it in step with the providers it watches. The constructor
 * makes only the banner, an empty body stack and the scrim; ensureMain() adds the list, detail
 * area and drawer on the first signed-in pass. updateView() is the centre: it puts one page of the
 * body stack in front, fills in texts, and creates, retargets or removes the summary panel and
 * recording bar. Button handlers mostly change provider state and leave the widgets to a later
 * updateView(); the drawer alone is opened and closed directly. Members set by ensureMain() are
 * null until then, so code that can run earlier checks them.
 */
#include "features/meeting/presentation/pages/meeting_page.h"

#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/session_scope.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_controller.h"
#include "features/meeting/presentation/widgets/meeting_create_dialog.h"
#include "features/meeting/presentation/widgets/meeting_list_panel.h"
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"
#include "features/meeting/presentation/widgets/recording_controls.h"
#include "features/meeting/presentation/widgets/speaker_management_dialog.h"
#include "features/meeting/presentation/widgets/utterance_list.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

// Without a prompt among the page's parts (tests): a plain line that says the same.
QWidget* fallbackSignInPrompt(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setAlignment(Qt::AlignCenter);
  column->addWidget(meetingIcon(box, QStringLiteral("lock"), 40));
  // The wording is fixed when the box is built. updateView() makes a new box when the translated
  // feature name changes, and that is how a language switch gets here.
  column->addWidget(core::widgets::plainLabel(mtr(parent, "meeting.sign_in_required", "请先登录后使用会议记录"), box));
  return box;
}

// Looks up the status number of the selected meeting. No selection, a list without a value and an
// id that is not in the list all give 1, which is below the 4 that updateView() treats as
// finished, so a meeting still being loaded keeps its summary toggle.
int meetingStatusValue(const core::state::AsyncValue<QList<MeetingInfo>>& list, const std::optional<QString>& id) {
  if (!id || !list.hasValue()) return 1;
  for (const auto& meeting : *list.valueOrNone()) {
    if (meeting.id == *id) return static_cast<int>(meeting.status);
  }
  return 1;
}

}  // namespace

MeetingPage::MeetingPage(QWidget* parent) : MeetingPage(MeetingPageParts{}, parent) {}

// The order matters: setupBody() adds to the layout created here, and the banner goes in first so
// that it sits above the body.
MeetingPage::MeetingPage(MeetingPageParts parts, QWidget* parent) : ConsumerWidget(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("meeting_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupSafetyBanner();
  column->addWidget(safety_);
  setupBody();
}

MeetingPage::~MeetingPage() = default;

// Builds the banner hidden and without text. updateView() fills it in and shows it only in the
// signed-out and blocked branches, where the recording bar is not on view.
void MeetingPage::setupSafetyBanner() {
  safety_ = new QWidget(this);
  safety_->setObjectName(QStringLiteral("meeting_recording_safety_banner"));
  // A plain child widget paints its palette's Window colour only with this flag on; the theme
  // callback below supplies that colour.
  safety_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(safety_);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  row->addWidget(meetingIcon(safety_, QStringLiteral("mic_off"), 20, MeetingTone::error));
  safetyText_ = core::widgets::plainLabel(QString(), safety_);
  safetyText_->setWordWrap(true);
  row->addWidget(safetyText_, 1);
  emergencyStop_ = meetingButton(safety_, QStringLiteral("meeting_emergency_stop_button"), "outlined", QStringLiteral("stop"),
                                 MeetingTone::error);
  // The scope is looked up at the click rather than captured, and without one the click does
  // nothing. The other provider-backed handlers on this page work the same way.
  connect(emergencyStop_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(recordingControllerProvider)->emergencyStop();
  });
  row->addWidget(emergencyStop_);
  core::theme::onThemeChange(safety_, [this] {
    QPalette p = safety_->palette();
    p.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::scheme(safety_).errorContainer));
    safety_->setPalette(p);
  });
  safety_->hide();
}

// Called three times, for the side list, the compact list and the drawer, with the suffixes "",
// "_compact" and "_drawer". The suffix keeps object names distinct, as in
// "meeting_create_button_drawer", while updateView() finds all copies by their common prefix.
// Changing a prefix here without changing it there leaves that widget without its text.
QWidget* MeetingPage::buildListHeader(QWidget* parent, const QString& suffix) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* bar = new QWidget(holder);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::sm, Spacing::md);
  row->addWidget(meetingIcon(bar, QStringLiteral("mic"), 20));
  auto* title = core::widgets::plainLabel(QString(), bar);
  title->setObjectName(QStringLiteral("meeting_list_title") + suffix);
  core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
  row->addWidget(title, 1);
  auto* add = meetingIconButton(bar, QStringLiteral("meeting_create_button") + suffix, QStringLiteral("add"));
  connect(add, &QToolButton::clicked, this, [this] { showCreateDialog(); });
  row->addWidget(add);
  auto* refresh = meetingIconButton(bar, QStringLiteral("meeting_refresh_list_button") + suffix, QStringLiteral("refresh"));
  connect(refresh, &QToolButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(meetingListProvider.notifier()).refresh();
  });
  row->addWidget(refresh);
  column->addWidget(bar);
  column->addWidget(meetingDivider(holder));
  column->addWidget(new MeetingListPanel(holder), 1);
  return holder;
}

// The hint and the button start without text. updateView() finds both by object name and fills
// them in, so the names must match on both sides.
QWidget* MeetingPage::buildEmptyState(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* outer = new QVBoxLayout(box);
  outer->setAlignment(Qt::AlignCenter);
  auto* inner = new QWidget(box);
  inner->setMaximumWidth(420);
  auto* column = new QVBoxLayout(inner);
  column->setAlignment(Qt::AlignCenter);
  column->addWidget(meetingIcon(inner, QStringLiteral("mic"), 64, MeetingTone::hint), 0, Qt::AlignHCenter);
  auto* hint = core::widgets::plainLabel(QString(), inner);
  hint->setObjectName(QStringLiteral("meeting_select_hint"));
  core::theme::setTextRole(hint, core::theme::TextRole::titleMedium);
  column->addWidget(hint, 0, Qt::AlignHCenter);
  auto* create = meetingButton(inner, QStringLiteral("meeting_create_empty_button"), "filled", QStringLiteral("add"),
                               MeetingTone::onPrimary);
  connect(create, &QPushButton::clicked, this, [this] { showCreateDialog(); });
  column->addWidget(create, 0, Qt::AlignHCenter);
  outer->addWidget(inner);
  return box;
}

// Stores its widgets in members that updateView() refreshes later, so unlike buildListHeader() it
// can serve one instance only: a second call would overwrite those pointers.
QWidget* MeetingPage::buildDetailHeader(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* bar = new QWidget(holder);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
  toggleList_ = meetingIconButton(bar, QStringLiteral("meeting_toggle_list_button"), QStringLiteral("menu_open"));
  connect(toggleList_, &QToolButton::clicked, this, [this] {
    // applyLayout() keeps the side list hidden in compact mode, so flipping its flag would show
    // nothing there; the drawer opens instead. In wide mode the click changes the shared UI state
    // and updateView() applies it.
    if (compact_) {
      setDrawerOpen(true);
    } else if (auto* scope = core::state::findScope(this)) {
      scope->read(meetingUIProvider.notifier()).toggleList();
    }
  });
  row->addWidget(toggleList_);
  recordingDot_ = meetingIcon(bar, QStringLiteral("fiber_manual_record"), 12, MeetingTone::error);
  row->addWidget(recordingDot_);
  title_ = meetingElidedLine(bar, QString(), core::theme::TextRole::titleMedium);
  title_->setObjectName(QStringLiteral("meeting_detail_title"));
  row->addWidget(title_, 1);
  speakers_ = meetingIconButton(bar, QStringLiteral("meeting_speaker_manage_button"), QStringLiteral("people"));
  connect(speakers_, &QToolButton::clicked, this, [this] { openSpeakerManagement(); });
  row->addWidget(speakers_);
  toggleSummary_ = meetingIconButton(bar, QStringLiteral("meeting_toggle_summary_button"), QStringLiteral("summarize"));
  connect(toggleSummary_, &QToolButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->read(meetingUIProvider.notifier()).toggleSummary();
  });
  row->addWidget(toggleSummary_);
  column->addWidget(bar);
  column->addWidget(meetingDivider(holder));
  return holder;
}

// Built on the first view with an account: signed out, nothing of the meetings is read.
void MeetingPage::ensureMain() {
  // Every signed-in pass calls this, but only the first one builds. Later passes reuse the same
  // widgets, including after a sign-out and a new sign-in.
  if (main_) return;
  auto* holder = body_->parentWidget();
  main_ = new QWidget(holder);
  auto* row = new QHBoxLayout(main_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  side_ = buildListHeader(main_, QString());
  row->addWidget(side_);
  sideDivider_ = meetingDivider(main_, true);
  row->addWidget(sideDivider_);
  auto* detailHolder = new QWidget(main_);
  // Holds three alternatives, of which applyLayout() shows one: the empty state, the compact list
  // or the selected meeting.
  detail_ = new QStackedLayout(detailHolder);
  empty_ = buildEmptyState(detailHolder);
  detail_->addWidget(empty_);
  compactList_ = buildListHeader(detailHolder, QStringLiteral("_compact"));
  detail_->addWidget(compactList_);
  meetingView_ = new QWidget(detailHolder);
  meetingColumn_ = new QVBoxLayout(meetingView_);
  meetingColumn_->setContentsMargins(Insets::none);
  meetingColumn_->setSpacing(Spacing::none);
  // The positions in this column matter: header at 0, transcript at 1. applySummary() inserts its
  // panel at index 2, and the recording bar is appended after that.
  meetingColumn_->addWidget(buildDetailHeader(meetingView_));
  transcript_ = new UtteranceList(meetingView_);
  meetingColumn_->addWidget(transcript_, 1);
  detail_->addWidget(meetingView_);
  row->addWidget(detailHolder, 1);
  body_->addWidget(main_);
  // The drawer's list panel comes with the main view, for the same reason.
  drawer_ = buildListHeader(this, QStringLiteral("_drawer"));
  // Replaces the name-free holder's identity only; the title and buttons inside keep their
  // "_drawer" names. The drawer is a child of the page but in no layout, so setDrawerOpen() has to
  // place it by hand.
  drawer_->setObjectName(QStringLiteral("meeting_list_drawer"));
  drawer_->setAutoFillBackground(true);
  drawer_->hide();
  auto* close = meetingIconButton(drawer_, QStringLiteral("meeting_drawer_close_button"), QStringLiteral("close"));
  const QString closeText = mtr(this, "common.close", "关闭");
  close->setAccessibleName(closeText);
  core::widgets::setPlainToolTip(close, closeText);
  connect(close, &QToolButton::clicked, this, [this] { setDrawerOpen(false); });
  // Index 0 puts the close button above the title bar. The cast holds because buildListHeader()
  // gives its holder a QVBoxLayout.
  static_cast<QVBoxLayout*>(drawer_->layout())->insertWidget(0, close, 0, Qt::AlignRight);
  // The page may have had its resize events before side_ existed, so the current width is applied
  // once here; resizeEvent() takes over from then on.
  side_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::listSidePanelWidth(width())));
}

// The stack starts with the blocked holder alone. The sign-in prompt and the main view join it
// when updateView() first needs them.
void MeetingPage::setupBody() {
  auto* holder = new QWidget(this);
  body_ = new QStackedLayout(holder);
  blockedHolder_ = new QWidget(holder);
  new QVBoxLayout(blockedHolder_);
  blockedHolder_->layout()->setContentsMargins(Insets::none);
  body_->addWidget(blockedHolder_);
  layout()->addWidget(holder);
  static_cast<QVBoxLayout*>(layout())->setStretchFactor(holder, 1);

  // Covers the page behind the open drawer, so that a click outside the drawer closes it. Like the
  // drawer it is in no layout, and without a focus policy it stays out of the Tab order.
  auto* scrim = new QPushButton(this);
  scrim->setObjectName(QStringLiteral("meeting_drawer_scrim"));
  scrim->setAccessibleName(mtr(this, "meeting.close_list", "关闭会议列表"));
  scrim->setStyleSheet(QStringLiteral("QPushButton{background: rgba(0,0,0,90); border: none;}"));
  scrim->setFocusPolicy(Qt::NoFocus);
  connect(scrim, &QPushButton::clicked, this, [this] { setDrawerOpen(false); });
  scrim->hide();
  scrim_ = scrim;
}

// isVisible() is also false while the page itself is hidden, so an opened drawer on a hidden page
// counts as closed here.
bool MeetingPage::drawerOpen() const { return drawer_ != nullptr && drawer_->isVisible(); }

// Does nothing before ensureMain() has built the drawer. Calling it with true on an open drawer is
// allowed and fits it to the page's current size, which resizeEvent() relies on.
void MeetingPage::setDrawerOpen(bool open) {
  if (!drawer_) return;
  scrim_->setVisible(open);
  drawer_->setVisible(open);
  if (open) {
    scrim_->setGeometry(rect());
    // Leaves at least 40 pixels of scrim to click: a page 800 wide gets a drawer of 320, a page
    // 340 wide gets one of 300.
    drawer_->setGeometry(0, 0, std::min(320, width() - 40), height());
    // The scrim is raised first and the drawer second. The other way round the scrim would cover
    // the drawer and take its clicks.
    scrim_->raise();
    drawer_->raise();
  }
}

void MeetingPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  // Only crossing the compact limit asks for an update, since that changes which views are shown;
  // other resizes just adjust the widths below.
  if (compact != compact_) {
    compact_ = compact;
    scheduleUpdate();
  }
  if (side_) side_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::listSidePanelWidth(event->size().width())));
  if (drawerOpen()) setDrawerOpen(true);
}

QSize MeetingPage::minimumSizeHint() const {
  QSize size = ConsumerWidget::minimumSizeHint();
  // Caps the width the page asks for: a hint of 700 becomes 360, while 300 stays 300. The height
  // is left as it is.
  size.setWidth(std::min(size.width(), 360));
  return size;
}

void MeetingPage::showCreateDialog() {
  auto* dialog = new MeetingCreateDialog(this);
  // open() returns at once, so the dialog has to outlive this call; the attribute makes it delete
  // itself when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void MeetingPage::openSpeakerManagement() {
  auto* scope = core::state::findScope(this);
  const auto selected = scope ? scope->read(selectedMeetingIdProvider) : std::nullopt;
  // Without a scope or a selected meeting there is nothing to manage. The dialog gets the id as it
  // was at the click.
  if (!selected) return;
  auto* dialog = new SpeakerManagementDialog(this, *selected);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

// Swaps the blocked view only when the block changes, so repeated updates leave the current one
// alone. The key joins the reason number and the message: reason 2 with "expired" gives
// "2expired", and no block gives an empty key. shownBlockKey_ starts unset, so the first call
// passes the comparison even without a block.
void MeetingPage::showBlock(const std::optional<core::access::AccessBlock>& block) {
  const QString key = block ? QString::number(static_cast<int>(block->reason)) + block->message : QString();
  if (shownBlockKey_ == key) return;
  shownBlockKey_ = key;
  // Its own retry may be what ended the block: it goes once the retry has returned.
  if (blocked_) {
    blocked_->hide();
    blocked_->deleteLater();
  }
  blocked_ = nullptr;
  if (!block) return;
  // The retry is a coroutine that can be started after the page has gone. It receives this guarded
  // pointer as an argument, so its own frame holds a copy, and it ends at once if the page no
  // longer exists.
  QPointer<MeetingPage> self(this);
  blocked_ =
      new core::access::PermissionBlockedView(*block,
                                              core::async::bindFrame(
                                                  [](auto self) -> QCoro::Task<void> {
                                                    if (!self) co_return;
                                                    if (auto* scope = core::state::findScope(self))
                                                      co_await scope->read(meetingListProvider.notifier()).refresh();
                                                  },
                                                  self),
                                              blockedHolder_);
  blockedHolder_->layout()->addWidget(blocked_);
}

// Chooses the detail view. A selection shows the meeting in both modes; without one, compact mode
// shows the list across the detail area and wide mode shows the empty state beside the side list.
void MeetingPage::applyLayout(bool compact, bool hasSelection, bool showList) {
  side_->setVisible(!compact && showList);
  sideDivider_->setVisible(!compact && showList);
  if (hasSelection) {
    detail_->setCurrentWidget(meetingView_);
  } else {
    detail_->setCurrentWidget(compact ? compactList_ : empty_);
  }
  // The drawer has a use only in compact mode with a meeting open, as otherwise the list has its
  // own place. Switching from one meeting to another does not close it here.
  if ((!compact || !hasSelection) && drawerOpen()) setDrawerOpen(false);
}

// Reconciles the panel with the wanted state: it is removed when hidden or when the meeting
// differs, then created if wanted and absent. autoGenerate goes to the constructor only, so a
// change to it does not reach a panel that already exists.
void MeetingPage::applySummary(const std::optional<QString>& selected, bool visible, bool autoGenerate) {
  // Every meeting gets a panel of its own.
  if (summary_ && (!visible || summaryFor_ != selected)) {
    delete summary_;  // update-in-place-ok: each meeting has a panel of its own
    summary_ = nullptr;
    summaryFor_.reset();
  }
  if (visible && !summary_ && selected) {
    summary_ = new MeetingSummaryPanel(autoGenerate, meetingView_);
    summary_->setObjectName(QStringLiteral("summary_") + *selected);
    summaryFor_ = selected;
    // Index 2 keeps the panel between the transcript and the recording bar. If the bar already
    // exists it moves down to 3; if not, updateView() appends it afterwards.
    meetingColumn_->insertWidget(2, summary_);
  }
}

// Runs in stages with early exits: signed out, blocked, no selection, meeting shown. The
// selection, UI state and meeting list are read after the signed-out exit, so that stage does not
// touch them.
void MeetingPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto recording = watch(recordingStateProvider);
  // The page shows its prompt as soon as the session ends, as every sign-in-only read follows it.
  const bool signedIn = watch(core::services::sessionScopeProvider).has_value();
  const auto lastError = watch(recordingLastErrorProvider);
  // Set before the early exits because those are the branches that show the banner.
  core::widgets::setPlainText(
      safetyText_, lastError.value_or(mtr(table, "meeting.recording.local_stop_available", "权限状态已变化；你仍可立即关闭本机麦克风。")));
  emergencyStop_->setText(mtr(table, "meeting.recording.close_microphone", "关闭麦克风"));

  if (!signedIn) {
    // The prompt names the feature in the reader's language; it is made again when that changes.
    const QString featureName = mtr(table, "meeting.list_title", "会议记录");
    // signedOut_ is a QPointer, so a prompt destroyed elsewhere reads as null and is made again.
    // Deleting the old one also takes it out of the body stack.
    if (!signedOut_ || signedOutName_ != featureName) {
      delete signedOut_;
      auto* holder = body_->parentWidget();
      signedOut_ = parts_.signInPrompt ? parts_.signInPrompt(featureName, holder) : fallbackSignInPrompt(holder);
      signedOutName_ = featureName;
      body_->addWidget(signedOut_);
    }
    body_->setCurrentWidget(signedOut_);
    safety_->setVisible(recording != RecordingState::idle);
    return;
  }
  ensureMain();
  const auto selected = watch(selectedMeetingIdProvider);
  const auto ui = watch(meetingUIProvider);
  const auto list = watch(meetingListProvider);
  const auto spaceId = watch(features::identity::activeSpaceIdProvider);
  // An error counts as a block only once loading is over. While a retry is loading, the block is
  // empty, so showBlock() removes the blocked view and the main view comes forward.
  const auto block = list.hasError() && !list.isLoading() ? meetingAccessBlockFromError(list.error()->exception, spaceId)
                                                          : std::optional<core::access::AccessBlock>();
  showBlock(block);
  if (block) {
    body_->setCurrentWidget(blockedHolder_);
    safety_->setVisible(recording != RecordingState::idle);
    return;
  }
  safety_->setVisible(false);
  body_->setCurrentWidget(main_);

  const int status = meetingStatusValue(list, selected);
  // Finished meetings show the summary whatever the toggle says: status 4 with showSummary off
  // still gives true, while status 3 follows the flag. The toggle button is hidden for them
  // further down, as it would have no effect.
  const bool finished = status >= 4;
  const bool summaryVisible = ui.showSummary || finished;
  applyLayout(compact_, selected.has_value(), ui.showList);
  // The search is recursive from the page, so it reaches the side list, the compact list and the
  // drawer alike. Texts are set on each pass that gets this far, which carries a language change
  // to all copies.
  for (auto* label : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^meeting_list_title")))) {
    core::widgets::setPlainText(label, mtr(table, "meeting.list_title", "会议记录"));
  }
  const QString newText = mtr(table, "meeting.new", "新建会议");
  const QString refreshText = mtr(table, "meeting.refresh_list", "刷新会议列表");
  for (auto* button : findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^meeting_create_button")))) {
    core::widgets::setPlainToolTip(button, newText);
    button->setAccessibleName(newText);
  }
  for (auto* button : findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^meeting_refresh_list_button")))) {
    core::widgets::setPlainToolTip(button, refreshText);
    button->setAccessibleName(refreshText);
  }
  if (auto* hint = findChild<QLabel*>(QStringLiteral("meeting_select_hint"))) {
    core::widgets::setPlainText(hint, mtr(table, "meeting.select_hint", "选择一个会议或创建新会议"));
  }
  if (auto* create = findChild<QPushButton*>(QStringLiteral("meeting_create_empty_button"))) create->setText(newText);

  // With no meeting, the panel and the recording bar tied to it are destroyed, and the next
  // selection builds new ones. The header is left as it is because applyLayout() has already put
  // another view in front.
  if (!selected) {
    applySummary(std::nullopt, false, false);
    if (controls_) {
      delete controls_;
      controls_ = nullptr;
    }
    return;
  }
  setMeetingToolIcon(toggleList_, ui.showList ? QStringLiteral("menu_open") : QStringLiteral("menu"), MeetingTone::primary);
  // Compact mode is tested first, as in the click handler: there the button opens the drawer even
  // if showList is true, so the tip must say "open" rather than "hide".
  const QString listTip = compact_       ? mtr(table, "meeting.open_list", "打开会议列表")
                          : ui.showList ? mtr(table, "meeting.hide_list", "隐藏列表")
                                        : mtr(table, "meeting.show_list", "显示列表");
  core::widgets::setPlainToolTip(toggleList_, listTip);
  toggleList_->setAccessibleName(listTip);
  recordingDot_->setVisible(recording != RecordingState::idle);
  // Any state other than recording gets the warning tone and the paused text. That includes idle,
  // where the dot is hidden anyway.
  setMeetingIcon(recordingDot_, QStringLiteral("fiber_manual_record"), 12,
                 recording == RecordingState::recording ? MeetingTone::error : MeetingTone::warning);
  recordingDot_->setAccessibleName(recording == RecordingState::recording ? mtr(table, "meeting.recording.in_progress", "录制中")
                                                                          : mtr(table, "meeting.recording.paused_state", "已暂停"));
  // The default title stands while the list has no value or does not contain the selected id.
  QString title = mtr(table, "meeting.default_title", "会议");
  if (list.hasValue()) {
    for (const auto& meeting : *list.valueOrNone()) {
      if (meeting.id == *selected) title = meeting.title;
    }
  }
  if (title_->text() != title) {
    title_->setText(title);
    core::widgets::setPlainToolTip(title_, title);
  }
  const QString speakersTip = mtr(table, "meeting.speaker_mgmt", "说话人管理");
  core::widgets::setPlainToolTip(speakers_, speakersTip);
  speakers_->setAccessibleName(speakersTip);
  toggleSummary_->setVisible(!finished);
  setMeetingToolIcon(toggleSummary_, ui.showSummary ? QStringLiteral("summarize") : QStringLiteral("description"),
                     MeetingTone::primary);
  const QString summaryTip = ui.showSummary ? mtr(table, "meeting.hide_summary", "隐藏纪要") : mtr(table, "meeting.show_summary", "显示纪要");
  core::widgets::setPlainToolTip(toggleSummary_, summaryTip);
  toggleSummary_->setAccessibleName(summaryTip);

  applySummary(selected, summaryVisible, ui.autoGenerateSummary);
  // Unlike the summary panel, the recording bar is kept when the selection moves to another
  // meeting and is only given the new id and status.
  if (!controls_) {
    // The callback holds a guarded pointer, so a call after the page has been destroyed finds no
    // scope and does nothing.
    QPointer<MeetingPage> self(this);
    controls_ = new RecordingControls(*selected, status, [self] {
      if (auto* scope = self ? core::state::findScope(self) : nullptr) scope->read(meetingUIProvider.notifier()).requestSummary();
    }, meetingView_);
    meetingColumn_->addWidget(controls_);
  } else {
    controls_->setMeeting(*selected, status);
  }
}

}  // namespace features::meeting
