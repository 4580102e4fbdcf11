/*
 * Shows the meeting list with its loading, error and empty states, and lets the user select, page
 * through and delete meetings. updateView picks one page of a stack from the list provider's value
 * and hands the meetings to showTiles, which keys the tiles by meeting id. A tap writes the
 * selected id to its provider, which updateView watches, so the highlight comes back along the
 * same path. Scrolling near the end asks for more meetings. Deletion runs as a coroutine that
 * checks the panel and finds the scope again after each wait.
 */
#include "features/meeting/presentation/widgets/meeting_list_panel.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"
#include "features/meeting/presentation/widgets/meeting_ui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::meeting {

namespace {

// icon is a bare pointer, so it must point at text that outlives the struct, such as the literals
// below.
struct StatusLook {
  const char* icon;
  MeetingTone tone;
};

// A status without a case of its own gets the neutral circle, which a tile also wears before its
// first meeting is shown.
StatusLook statusLook(MeetingStatus status) {
  switch (status) {
    case MeetingStatus::recording:
      return {"fiber_manual_record", MeetingTone::error};
    case MeetingStatus::paused:
      return {"pause_circle", MeetingTone::warning};
    case MeetingStatus::completed:
      return {"check_circle", MeetingTone::success};
    case MeetingStatus::finalized:
      return {"verified", MeetingTone::info};
    default:
      break;
  }
  return {"radio_button_unchecked", MeetingTone::neutral};
}

QWidget* meetingsSkeleton(QWidget* parent) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  for (int i = 0; i < 12; ++i) {
    auto* tile = new core::widgets::ShimmerListTile(32, 140, 100);
    tile->setFixedHeight(48);
    layout->addWidget(tile);
  }
  layout->addStretch(1);
  auto* shimmer = new core::widgets::ShimmerLoading(column, parent);
  // Twelve placeholder rows fill what room there is; they never make the page taller.
  shimmer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  return shimmer;
}

}  // namespace

QString meetingDateText(const QWidget* context, const QDateTime& createdAt, const QDateTime& now) {
  // The node agent's times are instants; people read them in their own time zone.
  const QDateTime local = createdAt.toLocalTime();
  // Counts elapsed spans of 24 hours, not calendar days: 30 hours are 108,000 seconds, which
  // divide to 1, while 23 hours give 0 and show the time. A creation time ahead of now gives 0 or
  // less and shows the time too.
  const qint64 days = createdAt.secsTo(now) / 86'400;
  if (days <= 0) {
    return local.toString(QStringLiteral("HH:mm"));
  }
  if (days == 1) {
    return mtr(context, "meeting.time.yesterday", "昨天");
  }
  if (days < 7) {
    return mtr(context, "meeting.time.days_ago", "{days}天前", {{QStringLiteral("days"), days}});
  }
  // From seven spans on, the month and day stand without leading zeros or a year, such as 3/7.
  return QString::number(local.date().month()) + QLatin1Char('/') + QString::number(local.date().day());
}

// Builds the tile without a meeting; show supplies one and may be called again with another. The
// handlers pass on meeting_ as it is at the moment of the press, so they follow the latest show.
MeetingListTile::MeetingListTile(std::function<void(const MeetingInfo&)> onTap,
                                 std::function<void(const MeetingInfo&)> onDelete, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("meeting_list_tile"));
  // Read as an entry of the list; a screen reader's press selects it as a click does.
  core::widgets::setAccessiblePress(this, [this] {
    if (onTap_) onTap_(meeting_);
  }, QAccessible::ListItem);
  core::widgets::markAccessibleContent(this);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::xs, Spacing::md);
  const auto look = statusLook(MeetingStatus::unspecified);
  icon_ = meetingIcon(this, QString::fromLatin1(look.icon), 18, look.tone);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(Spacing::xxs);
  title_ = meetingElidedLine(this, QString(), core::theme::TextRole::bodyMedium);
  title_->setObjectName(QStringLiteral("meeting_tile_title"));
  text->addWidget(title_);
  subtitle_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(subtitle_, core::theme::TextRole::labelSmall);
  core::theme::setVariant(subtitle_, "tone", "muted");
  text->addWidget(subtitle_);
  row->addLayout(text, 1);
  auto* more = meetingIconButton(this, QStringLiteral("meeting_tile_menu_button"), QStringLiteral("more_vert"), MeetingTone::hint);
  more->setPopupMode(QToolButton::InstantPopup);
  const QString moreText = mtr(this, "meeting.list.actions", "更多操作");
  core::widgets::setPlainToolTip(more, moreText);
  more->setAccessibleName(moreText);
  // Parented to the button because setMenu does not take ownership.
  auto* menu = new QMenu(more);
  auto* remove = menu->addAction(mtr(this, "common.delete", "删除"));
  remove->setObjectName(QStringLiteral("meeting_tile_delete_action"));
  // onDelete lives in this connection and not in a member, since the menu is its only user. It is
  // called without the test that onTap_ gets, so it must not be empty.
  connect(remove, &QAction::triggered, this, [this, onDelete = std::move(onDelete)] { onDelete(meeting_); });
  more->setMenu(menu);
  row->addWidget(more, 0, Qt::AlignVCenter);
}

void MeetingListTile::show(const MeetingInfo& meeting, bool selected) {
  // Compared before meeting_ is overwritten; afterwards the two would match every time.
  const bool same = selected_ && meeting == meeting_;
  meeting_ = meeting;
  // The remembered status leaves the icon alone when only other fields changed. On the first show
  // nothing is remembered, so the icon is set.
  if (!iconStatus_ || *iconStatus_ != meeting.status) {
    iconStatus_ = meeting.status;
    const auto look = statusLook(meeting.status);
    setMeetingIcon(icon_, QString::fromLatin1(look.icon), 18, look.tone);
  }
  if (!same) {
    setAccessibleName(meeting.title);
    title_->setText(meeting.title);
  }
  // The date reads relative to now, so it is set on every show.
  QString subtitle = meetingDateText(this, meeting.createdAt, core::async::now());
  // A duration of zero or less is left out, and the line then holds the date alone.
  if (meeting.durationMs > 0) subtitle += QStringLiteral("  ") + meeting.formattedDuration();
  core::widgets::setPlainText(subtitle_, subtitle);
  // What follows depends on the selection alone, so anything that depends on the meeting must be
  // set above this return.
  if (selected_ == selected) return;
  selected_ = selected;
  setAccessibleDescription(selected ? mtr(this, "meeting.list.selected", "已选中") : QString());
  QFont font = title_->font();
  font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  title_->setFont(font);
  // Unselected, the tile draws no background, so its palette needs no reset.
  setAutoFillBackground(selected);
  if (selected) {
    QPalette p = palette();
    p.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primaryContainer));
    setPalette(p);
  }
}

// Selects on the press and not on the release, whichever mouse button it is.
void MeetingListTile::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  if (onTap_) onTap_(meeting_);
}

// Gives the keyboard the same action as a click. The handled keys end here, while others go on to
// the base class.
void MeetingListTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    if (onTap_) onTap_(meeting_);
    return;
  }
  QFrame::keyPressEvent(event);
}

// Builds the skeleton, error, empty and list pages once; afterwards updateView only switches
// between them and fills in what changes.
MeetingListPanel::MeetingListPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("meeting_list_panel"));
  stack_ = new QStackedLayout(this);
  skeleton_ = meetingsSkeleton(this);
  stack_->addWidget(skeleton_);

  error_ = new QWidget(this);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(meetingIcon(error_, QStringLiteral("error_outline"), 36, MeetingTone::error), 0, Qt::AlignHCenter);
  errorTitle_ = core::widgets::plainLabel(QString(), error_);
  core::theme::setTextRole(errorTitle_, core::theme::TextRole::titleSmall);
  errorColumn->addWidget(errorTitle_, 0, Qt::AlignHCenter);
  errorText_ = core::widgets::plainLabel(QString(), error_);
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  errorColumn->addWidget(errorText_);
  retry_ = meetingButton(error_, QStringLiteral("meeting_list_retry_button"), "filled", QStringLiteral("refresh"),
                         MeetingTone::onPrimary);
  // Only invalidates the provider. The panel watches it, so the next state arrives through
  // updateView and nothing is switched here.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* scope = core::state::findScope(this)) scope->invalidate(meetingListProvider);
  });
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  stack_->addWidget(error_);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(meetingIcon(empty_, QStringLiteral("inbox"), 36, MeetingTone::hint), 0, Qt::AlignHCenter);
  emptyText_ = core::widgets::plainLabel(QString(), empty_);
  emptyColumn->addWidget(emptyText_, 0, Qt::AlignHCenter);
  stack_->addWidget(empty_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("meeting_list_scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listHolder_ = new QWidget;
  tiles_ = new QVBoxLayout(listHolder_);
  tiles_->setContentsMargins(Insets::all(Spacing::xs));
  tiles_->setSpacing(Spacing::xxs);
  rows_ = std::make_unique<core::widgets::KeyedRowList<MeetingListTile>>(tiles_);
  // The ring and the stretch share tiles_ with the meeting tiles, so the layout's item count is
  // not the number of meetings.
  more_ = new core::widgets::ProgressRing(18, false, listHolder_);
  more_->hide();
  tiles_->addWidget(more_, 0, Qt::AlignHCenter);
  tiles_->addStretch(1);
  scroll_->setWidget(listHolder_);
  stack_->addWidget(scroll_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
  // Added or removed tiles can change the distance to the end without moving the bar, so a change
  // of range is checked as well.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });
}

void MeetingListPanel::onScrolled() {
  auto* bar = scroll_->verticalScrollBar();
  auto* scope = core::state::findScope(this);
  // Bar changes while another page is up must not ask for more meetings.
  if (!scope || stack_->currentWidget() != scroll_) return;
  auto& list = scope->read(meetingListProvider.notifier());
  // With a maximum of 1000, more is asked for from value 881 on, since 1000 - 881 = 119. A list
  // that fits without scrolling has a maximum of 0 and passes the distance test too.
  if (list.hasMore() && bar->maximum() - bar->value() < 120) list.loadMore();
}

void MeetingListPanel::showTiles(const QList<MeetingInfo>& meetings, const std::optional<QString>& selected, bool hasMore) {
  // updateView also runs when only the translations change; the same meetings, selection and flag
  // then leave the tiles alone.
  if (meetings == shown_ && selected == shownSelected_ && hasMore == shownMore_) return;
  shown_ = meetings;
  shownSelected_ = selected;
  shownMore_ = hasMore;
  // The tiles keep their callbacks, so these hold the panel through a QPointer and look the scope
  // up when they are called.
  QPointer<MeetingListPanel> self(this);
  // The first function gives the key, the second builds a tile without using the meeting, and the
  // third shows the meeting in the tile. The selection is passed through that third function,
  // which is why a change of selection also needs a sync.
  rows_->sync(
      meetings, [](const MeetingInfo& m) { return m.id; },
      [this, self](const MeetingInfo&) {
        return new MeetingListTile(
            [self](const MeetingInfo& meeting) {
              if (auto* scope = self ? core::state::findScope(self) : nullptr) {
                scope->read(selectedMeetingIdProvider.notifier()).setState(meeting.id);
              }
            },
            [self](const MeetingInfo& meeting) {
              // The returned task is dropped: a QCoro task starts at once and runs on without its
              // handle.
              if (self) self->confirmDelete(meeting);
            },
            listHolder_);
      },
      [&selected](MeetingListTile& tile, const MeetingInfo& meeting) { tile.show(meeting, selected == meeting.id); });
  more_->setVisible(hasMore);
}

// Watches all three providers before the first return, so a change in one of them is noticed
// whichever page is up. A value is tested before an error, so meetings at hand are preferred to
// the error page, and the skeleton is left for when there is neither.
void MeetingListPanel::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(meetingListProvider);
  const auto selected = watch(selectedMeetingIdProvider);
  core::widgets::setPlainText(errorTitle_, mtr(table, "meeting.list.load_failed", "会议列表加载失败"));
  retry_->setText(mtr(table, "common.retry", "重试"));
  core::widgets::setPlainText(emptyText_, mtr(table, "meeting.empty_list", "暂无会议记录"));
  if (value.hasValue()) {
    const auto meetings = *value.valueOrNone();
    if (meetings.isEmpty()) {
      // The tiles and shown_ both stay as they were, so a later comparison in showTiles still
      // matches what the rows hold.
      stack_->setCurrentWidget(empty_);
      return;
    }
    auto* scope = core::state::findScope(this);
    // hasMore comes from the notifier and not from the watched value; without a scope it counts as
    // false.
    showTiles(meetings, selected, scope && scope->read(meetingListProvider.notifier()).hasMore());
    stack_->setCurrentWidget(scroll_);
    return;
  }
  if (value.hasError()) {
    const auto error = value.error()->exception;
    // With a key the message is looked up in the translations and the fallback goes along; without
    // one the fallback is shown as it is.
    const auto key = meetingUserVisibleErrorKey(error);
    const QString fallback = meetingUserVisibleError(error);
    core::widgets::setPlainText(errorText_, key ? core::i18n::tr(table, *key, fallback) : fallback);
    stack_->setCurrentWidget(error_);
    return;
  }
  stack_->setCurrentWidget(skeleton_);
}

// Takes the meeting by value, because the caller's reference belongs to a tile that can be
// refilled or destroyed while the coroutine waits.
QCoro::Task<void> MeetingListPanel::confirmDelete(MeetingInfo meeting) {
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  // The meeting being recorded is refused before the question is even asked.
  if (scope->read(recordingMeetingIdProvider) == meeting.id) {
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .warning(mtr(this, "meeting.list.recording_delete_blocked", "正在录制中，无法删除"));
    co_return;
  }
  QPointer<MeetingListPanel> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, mtr(this, "meeting.confirm_delete_title", "确认删除"),
      mtr(this, "meeting.confirm_delete_irreversible", "确定删除会议「{title}」吗？\n此操作不可恢复。",
          {{QStringLiteral("title"), meeting.title}}),
      {.confirmKey = QStringLiteral("meeting_delete_confirm")});
  dialog->setObjectName(QStringLiteral("meeting_delete_dialog"));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit true goes on. The panel may also have been destroyed while the dialog was
  // open, which leaves self null.
  if (!self || confirmed != true) co_return;
  // A scope found before a wait may no longer be the right one after it, so it is looked up again
  // here and after the deletion.
  scope = core::state::findScope(self);
  if (!scope) co_return;
  auto& list = scope->read(meetingListProvider.notifier());
  const bool deleted = co_await list.deleteMeeting(meeting.id);
  if (!self) co_return;
  scope = core::state::findScope(self);
  if (!scope) co_return;
  if (deleted) {
    // Read after the deletion, since the user may have selected another meeting meanwhile; that
    // choice is kept.
    if (scope->read(selectedMeetingIdProvider) == meeting.id) {
      scope->read(selectedMeetingIdProvider.notifier()).setState(std::nullopt);
    }
  } else {
    // A deletion that did not happen is told, so that nobody believes the meeting is gone.
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .error(mtr(self, "meeting.list.delete_failed", "删除会议失败，请稍后重试"));
  }
}

}  // namespace features::meeting
