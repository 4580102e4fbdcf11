/*
 * Builds the notification centre: a header with filters, the approvals still waiting, and a body
 * that shows one of loading, failure, empty or the list. User actions go through fire() to the
 * list notifier; the new state comes back through updateView(), which sets every text, colour and
 * row again. Rows are matched by key, so a widget lives on while its notice is listed. While the
 * pointer is over the list, rowsToShow() merges the new list into the rows last shown so that
 * nothing moves under it; shownRows_ and shownList_ carry that memory from one update to the next.
 * NotificationDialog wraps the view in a dialog of fixed height.
 */
#include "features/notification/presentation/notification_dialog.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/domain/notification_rules.h"
#include "features/notification/presentation/notification_tile.h"
#include "features/notification/presentation/notification_texts.h"
#include "features/notification/presentation/notification_widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>

#include <QCoro/QCoroTask>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::notification {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

QString t(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {}) {
  return ntr(context, key, args);
}

// The frame is one pixel high and the layout margin keeps the first indent pixels blank. The
// colour is passed as a function of the widget, not as a fixed value, so it is looked up from the
// theme in use.
QFrame* divider(QWidget* parent, int indent = 0) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("notification_divider"));
  line->setFixedHeight(1);
  line->setContentsMargins(indent, 0, 0, 0);
  auto* paint = new TintBox([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1.0,
                            {}, 0, line);
  auto* l = new QHBoxLayout(line);
  l->setContentsMargins(indent, 0, 0, 0);
  l->addWidget(paint);
  return line;
}

// A filter chip as wide as its text in the font it is drawn with.
class FilterChip final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // Takes the larger of the style's hint and the text width plus 36. A label 80 wide asks for at
  // least 116, even where the style would give less.
  [[nodiscard]] QSize sizeHint() const override {
    const QSize base = QPushButton::sizeHint();
    return {std::max(base.width(), fontMetrics().horizontalAdvance(text()) + 36), base.height()};
  }
  // Equal to the hint, so a layout cannot squeeze the label. When the chips do not fit, the strip
  // around them scrolls.
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton* chip(QWidget* parent, const QString& label, const QString& name) {
  auto* b = new FilterChip(label, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  // Every accessible action is a click: the toolkit's toggle would check it and filter nothing.
  core::widgets::setAccessibleRole(b, QAccessible::Button);
  b->setProperty("variant", QStringLiteral("chip"));
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  b->setCursor(Qt::PointingHandCursor);
  // Push buttons in a dialog are auto-default in Qt, so Enter could press one that the user never
  // chose.
  b->setAutoDefault(false);
  return b;
}

// Runs a list operation without waiting; a read's failure shows in the list. A change not kept
// is said with texts: the list shows what the node agent holds.
template <class F>
void fire(QWidget* context, F f, std::optional<ListActionTexts> texts = std::nullopt) {
  // Without a scope above the widget there is no notifier to call, and the action is silently
  // dropped.
  auto* container = core::state::findScope(context);
  if (container == nullptr) {
    return;
  }
  auto* notifier = &container->read(notificationListProvider.notifier());
  // Everything the coroutine needs is passed as a parameter and so copied into its frame; the
  // lambda captures nothing. It can therefore outlive this call. The widget may be gone when the
  // operation ends, so it is held by a QPointer.
  auto work = core::async::bindFrame(
      [](auto notifier, auto f, QPointer<QWidget> context, std::optional<ListActionTexts> texts) -> QCoro::Task<void> {
        try {
          co_await f(*notifier);
        } catch (...) {
          // Says something only if the widget still exists and the caller gave texts. Filter
          // changes and loading more pass none, and their failures end here.
          if (context && texts) tellListActionFailure(context, *texts, std::current_exception());
        }
      },
      notifier, f, QPointer<QWidget>(context), std::move(texts));
  work();
}

// Makes a key that stays unique when an id is listed twice: n1, n2, n1 become n1#0, n2#0, n1#1.
// The caller must start each pass with an empty seen, or the same notice would get another number
// and lose its row.
QString tileKey(const Notification& n, QHash<QString, int>& seen) {
  const QString id = n.notificationId;
  const int repeat = seen[id]++;
  return id + QLatin1Char('#') + QString::number(repeat);
}

}  // namespace

// A notice's row: the divider above all but the first, then its tile.
class NotificationRow final : public QWidget {
 public:
  NotificationRow(const Notification& n, const NotificationHost& host, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    divider_ = divider(this, 64);
    column->addWidget(divider_);
    tile_ = new NotificationTile(n, host, this);
    column->addWidget(tile_);
  }
  // Called for each row on each update. Whether a row is first depends on its place, not its
  // notice, so the divider is set even when the notice is unchanged.
  void show(const Notification& n, bool first) {
    divider_->setVisible(!first);
    // A tile renders all of itself on every set: only a notice that changed is given again.
    if (n != tile_->notification()) tile_->setNotification(n);
  }
  // A notice the user removed: blank in its height, nothing to press, until the list may move.
  void setRemoved(bool removed) {
    if (removed == removed_) return;
    removed_ = removed;
    if (removed) {
      // The current height is fixed before the tile is hidden below. The other way round the row
      // could shrink to its divider and the rows under it would jump up.
      setFixedHeight(height());
    } else {
      // setFixedHeight() set both limits, so both have to be lifted for the row to follow its
      // content again.
      setMinimumHeight(0);
      setMaximumHeight(QWIDGETSIZE_MAX);
    }
    tile_->setVisible(!removed);
  }
  [[nodiscard]] bool removed() const { return removed_; }
  [[nodiscard]] NotificationTile* tile() const { return tile_; }

 private:
  QFrame* divider_ = nullptr;
  NotificationTile* tile_ = nullptr;
  bool removed_ = false;
};

// An approval closed without an answer, with the button that opens it again.
class WaitingApprovalRow final : public QWidget {
 public:
  WaitingApprovalRow(QWidget* parent, std::function<void(const QString&)> open)
      : QWidget(parent), open_(std::move(open)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    box_ = new TintBox(warningColor(), 0.12, {}, 10, this);
    outer->addWidget(box_);
    auto* layout = new QHBoxLayout(box_);
    layout->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
    layout->setSpacing(Spacing::mdPlus);
    layout->addWidget(iconLabel(QStringLiteral("pending_actions"), 20, warningColor(), box_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = textLabel(QString(), {.role = TextRole::titleSmall, .weight = 600}, box_);
    texts->addWidget(title_);
    detail_ = textLabel(QString(), {.role = TextRole::bodySmall, .color = mutedColor(), .monospace = true}, box_);
    // The width of the text is ignored by the layout, so a long command cannot push the row wider
    // than the centre.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(detail_);
    layout->addLayout(texts, 1);
    review_ = new QPushButton(box_);
    review_->setObjectName(QStringLiteral("notification_waiting_approval_review"));
    review_->setProperty("variant", QStringLiteral("tonal"));
    review_->setAutoDefault(false);
    // Reads id_ at the moment of the click, so the button opens the approval last given to show().
    connect(review_, &QPushButton::clicked, this, [this] {
      if (open_) open_(id_);
    });
    layout->addWidget(review_, 0, Qt::AlignVCenter);
    core::widgets::setAccessibleRole(box_, QAccessible::Grouping);
  }
  // Picks the line that tells approvals apart: the command's first line, a fixed text for a
  // lifecycle hook, or the tool's name. For the command "make\nmake test" that is "make".
  void show(const ApprovalEvent& event) {
    id_ = event.approvalId;
    QString what;
    if (event.kind == ApprovalKind::terminalCommand) {
      what = event.command.section(QLatin1Char('\n'), 0, 0);
    } else if (event.kind == ApprovalKind::lifecycleHook) {
      what = t(this, QStringLiteral("notification.lifecycle_hook_approval.hook"));
    } else {
      what = event.toolName;
    }
    // The object name carries the id, so the row of one particular approval can be found by name.
    box_->setObjectName(QStringLiteral("notification_waiting_approval_") + core::debug::MCPDebugKeys::slug(id_));
    const QString title = t(this, QStringLiteral("notification.approval_waiting.title"));
    title_->setText(title);
    // A command's first line or a tool's name, as the node agent sent it: its start.
    core::widgets::setPlainText(detail_, core::widgets::textStart(what, 300, 1).text);
    review_->setText(t(this, QStringLiteral("notification.approval_waiting.review")));
    // With several approvals waiting the buttons all read the same; the description tells a screen
    // reader which one this is.
    review_->setAccessibleDescription(what);
    box_->setAccessibleName(title);
  }

 private:
  std::function<void(const QString&)> open_;
  QString id_;
  TintBox* box_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* detail_ = nullptr;
  QPushButton* review_ = nullptr;
};

// Widgets are added to the column from top to bottom: header, waiting approvals, divider, body.
// column_ has to exist before buildHeader(), which appends to it, and listContent_ before
// setupFooter(), which uses it as parent. Texts stay empty here and are filled in by updateView().
NotificationCentreView::NotificationCentreView(NotificationHost host, QWidget* parent)
    : ConsumerWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("notification_centre"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
  buildHeader();
  waiting_ = new QWidget(this);
  waiting_->setObjectName(QStringLiteral("notification_waiting_approvals"));
  auto* waitingColumn = new QVBoxLayout(waiting_);
  waitingColumn->setContentsMargins(Spacing::xl, Spacing::none, Spacing::xl, Spacing::lg);
  waitingColumn->setSpacing(Spacing::md);
  waitingRows_ = std::make_unique<core::widgets::KeyedRowList<WaitingApprovalRow>>(waitingColumn);
  // Hidden until there are approvals, so the empty block leaves no gap above the divider.
  waiting_->hide();
  column_->addWidget(waiting_);
  column_->addWidget(divider(this));
  bodyHost_ = new QWidget(this);
  bodyLayout_ = new QVBoxLayout(bodyHost_);
  bodyLayout_->setContentsMargins(Insets::none);
  column_->addWidget(bodyHost_, 1);

  listScroll_ = new QScrollArea(bodyHost_);
  listScroll_->setObjectName(QStringLiteral("notification_list"));
  listScroll_->setFrameShape(QFrame::NoFrame);
  listScroll_->setWidgetResizable(true);
  listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listScroll_->viewport()->setAutoFillBackground(false);
  listContent_ = new QWidget;
  listLayout_ = new QVBoxLayout(listContent_);
  listLayout_->setContentsMargins(Insets::none);
  listLayout_->setSpacing(Spacing::none);
  rows_ = std::make_unique<core::widgets::KeyedRowList<NotificationRow>>(listLayout_);
  setupFooter();
  listLayout_->addWidget(footer_);
  // Takes up the spare height, so a short list stays at the top with its footer directly below.
  listLayout_->addStretch(1);
  listScroll_->setWidget(listContent_);
  // The filter sits on the scroll area and not on its rows: Enter and Leave then tell whether the
  // pointer is over the list as a whole.
  listScroll_->installEventFilter(this);
  // Over the top of the list, outside its layout: it comes and goes without moving a row, and the
  // pointer on it is still over the list.
  arrivals_ = new QPushButton(listScroll_);
  arrivals_->setObjectName(QStringLiteral("notification_new_arrivals"));
  // Filled and lifted off the rows it floats over: it reads as a control, not as part of a notice.
  arrivals_->setProperty("variant", QStringLiteral("filled"));
  auto* lift = new QGraphicsDropShadowEffect(arrivals_);
  lift->setBlurRadius(16);
  lift->setOffset(0, 2);
  arrivals_->setGraphicsEffect(lift);
  arrivals_->setCursor(Qt::PointingHandCursor);
  arrivals_->setAutoDefault(false);
  arrivals_->hide();
  connect(arrivals_, &QPushButton::clicked, this, [this] {
    // Lets the next update join the held-back notices although the pointer, which has just pressed
    // this button, is still over the list.
    joinNow_ = true;
    scheduleUpdate();
  });
  // Every body starts hidden; showBody() brings up one at a time.
  listScroll_->hide();
  bodyLayout_->addWidget(listScroll_);
  // updateView() sets the colours of the badge, the icons and the shadow, so a new theme needs
  // another run of it.
  core::theme::onThemeChange(this, [this] { scheduleUpdate(); });
}

// Defined here because the row classes are complete only in this source, and destroying the row
// lists needs the complete types.
NotificationCentreView::~NotificationCentreView() = default;

bool NotificationCentreView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listScroll_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    // Entering just sets the flag; the next update reads it. Leaving also has to ask for an
    // update, since there may be no new data to bring one about.
    pointerInside_ = event->type() == QEvent::Enter;
    // Left: the rows removed meanwhile close up and the notices held back join.
    if (!pointerInside_) scheduleUpdate();
  }
  if (watched == listScroll_ && event->type() == QEvent::Resize) placeArrivals();
  // The event is only observed here and goes on to the base class, so scrolling and hovering work
  // as usual.
  return ConsumerWidget::eventFilter(watched, event);
}

// Centres the button near the top of the viewport at its preferred size: with a viewport 500 wide
// and a button 140 wide it starts 180 from the left edge. The size follows from the text, so this
// has to run again whenever the text changes.
void NotificationCentreView::placeArrivals() {
  const QRect area = listScroll_->viewport()->geometry();
  const QSize size = arrivals_->sizeHint();
  arrivals_->setGeometry(area.left() + (area.width() - size.width()) / 2, area.top() + Spacing::md, size.width(),
                         size.height());
  arrivals_->raise();
}

// Gives the ids in the order shown, each once, leaving out blank rows and notices already read.
// Since it works on shownRows_ and not on the provider's state, notices held back are left out
// too.
QStringList NotificationCentreView::shownUnreadIds() const {
  QStringList ids;
  for (const auto& row : shownRows_) {
    if (!row.removed && !row.notification.isRead && !ids.contains(row.notification.notificationId)) {
      ids.append(row.notification.notificationId);
    }
  }
  return ids;
}

void NotificationCentreView::buildHeader() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("notification_header"));
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(Spacing::xlPlus, Spacing::xl, Spacing::xl, Spacing::lg);
  layout->setSpacing(Spacing::mdPlus);
  // Its height holds whatever it shows (the badge and 全部已读 come and go with the count), so
  // that the list below never moves for it.
  topRow_ = new QWidget(header);
  auto* top = new QHBoxLayout(topRow_);
  top->setContentsMargins(Insets::none);
  top->setSpacing(Spacing::mdPlus);
  top->addWidget(iconLabel(QStringLiteral("notifications_none"), 22, primaryColor(), header));
  title_ = textLabel(QString(), {.role = TextRole::titleLarge, .weight = 600}, header);
  title_->setObjectName(QStringLiteral("notification_title"));
  top->addWidget(title_, 1);
  badge_ = new QLabel(header);
  badge_->setTextFormat(Qt::PlainText);
  badge_->setObjectName(QStringLiteral("notification_unread_badge"));
  // A pill of its own height, not stretched to the row's.
  top->addWidget(badge_, 0, Qt::AlignVCenter);
  markAllText_ = new QPushButton(header);
  markAllText_->setObjectName(QStringLiteral("notification_mark_all_read"));
  markAllText_->setProperty("variant", QStringLiteral("text"));
  markAllText_->setAutoDefault(false);
  markAllIcon_ = new QToolButton(header);
  markAllIcon_->setObjectName(QStringLiteral("notification_mark_all_read_compact"));
  markAllIcon_->setAutoRaise(true);
  markAllIcon_->setFixedSize(32, 32);
  top->addWidget(markAllText_);
  top->addWidget(markAllIcon_);
  layout->addWidget(topRow_);
  // The notices on screen, never one held back or not loaded.
  auto markAll = [this] {
    fire(
        this, [ids = shownUnreadIds()](NotificationListNotifier& n) { return n.markAllAsRead(ids); },
        ListActionTexts{QStringLiteral("notification.mark_all_read_failed"), QStringLiteral("notification.mark_all_read_refused"),
                        QStringLiteral("notification.mark_all_read_changed_nothing")});
  };
  // Both forms of the button do the same; applyHeaderWidth() shows at most one of them.
  connect(markAllText_, &QPushButton::clicked, this, markAll);
  connect(markAllIcon_, &QToolButton::clicked, this, markAll);

  auto* chipScroll = new QScrollArea(header);
  chipScroll->setObjectName(QStringLiteral("notification_filters"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->viewport()->setAutoFillBackground(false);
  chips_ = new QWidget;
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xs);
  chipRow->setSpacing(Spacing::md);
  unreadChip_ = chip(chips_, QString(), QStringLiteral("notification_filter_unread_only"));
  chipRow->addWidget(unreadChip_);
  // Qt has toggled the chip by the time clicked arrives, so checked is the new wish. The update
  // that follows sets the chip to what the list really holds, which may still be the earlier
  // filter.
  connect(unreadChip_, &QPushButton::clicked, this, [this](bool checked) {
    fire(this, [checked](NotificationListNotifier& n) { return n.setUnreadOnly(checked); });
    scheduleUpdate();
  });
  for (const auto& filter : notificationFilters()) {
    const QString key = QString::fromLatin1(filter.key);
    // Only the part of the key after its last dot goes into the object name; a key "x.y" ends in
    // "y". The whole key is kept as a property, from which updateView() gets the label.
    auto* c = chip(chips_, QString(), QStringLiteral("notification_filter_") + key.section(QLatin1Char('.'), -1));
    c->setProperty("filterKey", key);
    // Copied out of the loop variable, because the lambda runs long after the loop has ended.
    const auto type = filter.type;
    connect(c, &QPushButton::clicked, this, [this, type] {
      fire(this, [type](NotificationListNotifier& n) { return n.setTypeFilter(type); });
      scheduleUpdate();
    });
    // Kept in the order of notificationFilters(): updateView() pairs chip i with filter i.
    typeChips_.append(c);
    chipRow->addWidget(c);
  }
  chipRow->addStretch(1);
  chipScroll->setWidget(chips_);
  chipScroll->setFixedHeight(chips_->sizeHint().height() + 12);
  layout->addWidget(chipScroll);
  column_->addWidget(header);
}

// Replaces the approvals and the callback together, then renders. No provider is involved, so the
// owner has to call this again whenever its waiting list changes.
void NotificationCentreView::setWaitingApprovals(const QList<ApprovalEvent>& approvals,
                                                 std::function<void(const QString& id)> open) {
  waitingApprovals_ = approvals;
  openApproval_ = std::move(open);
  renderWaitingApprovals();
}

void NotificationCentreView::renderWaitingApprovals() {
  waiting_->setVisible(!waitingApprovals_.isEmpty());
  // Keyed by approval id, so a row keeps its widget, and the focus in it, when others come or go.
  waitingRows_->sync(
      waitingApprovals_, [](const ApprovalEvent& e) { return e.approvalId; },
      [this](const ApprovalEvent&) {
        return new WaitingApprovalRow(waiting_, [this](const QString& id) {
          // Looks up openApproval_ at the press rather than copying it into the row, so rows that
          // live through several calls use the latest callback. An empty callback makes the button
          // do nothing.
          if (openApproval_) openApproval_(id);
        });
      },
      [](WaitingApprovalRow& row, const ApprovalEvent& e) { row.show(e); });
}

// The load-more button and the total share this line. updateView() shows the button while there is
// more to load and the total once there is not.
void NotificationCentreView::setupFooter() {
  footer_ = new QWidget(listContent_);
  footer_->setObjectName(QStringLiteral("notification_list_footer"));
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  footerRow->addStretch(1);
  more_ = new core::widgets::BusyButton(QString(), footer_);
  more_->setObjectName(QStringLiteral("notification_load_more"));
  more_->setProperty("variant", QStringLiteral("outlined"));
  connect(more_, &QPushButton::clicked, this,
          [this] { fire(this, [](NotificationListNotifier& n) { return n.loadMore(); }); });
  footerRow->addWidget(more_);
  total_ = textLabel(QString(), {.role = TextRole::bodySmall, .color = mutedColor()}, footer_);
  total_->setObjectName(QStringLiteral("notification_total_count"));
  total_->setAlignment(Qt::AlignCenter);
  footerRow->addWidget(total_, 1);
  footerRow->addStretch(1);
}

// Built the first time it is needed and then kept, like the other two bodies below. It is hidden
// before it joins the layout, so it cannot show beside the current body.
QWidget* NotificationCentreView::loadingBody() {
  if (loadingBody_ == nullptr) {
    loadingBody_ = new QWidget(bodyHost_);
    loadingBody_->setObjectName(QStringLiteral("notification_loading"));
    auto* col = new QVBoxLayout(loadingBody_);
    col->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
    col->setSpacing(Spacing::lg);
    auto* items = new QWidget(loadingBody_);
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->setContentsMargins(Insets::none);
    itemsLayout->setSpacing(Spacing::lg);
    for (int i = 0; i < 5; ++i) {
      itemsLayout->addWidget(new core::widgets::ShimmerListTile(40, 160, 240, items));
    }
    col->addWidget(new core::widgets::ShimmerLoading(items, loadingBody_));
    col->addStretch(1);
    loadingBody_->hide();
    bodyLayout_->addWidget(loadingBody_);
  }
  return loadingBody_;
}

// The text is set on every call, also when the body already exists: a second failure may have
// another reason.
QWidget* NotificationCentreView::failedBody(const QString& text) {
  if (failedBody_ == nullptr) {
    failedBody_ = new QWidget(bodyHost_);
    failedBody_->setObjectName(QStringLiteral("notification_load_failed"));
    auto* col = new QVBoxLayout(failedBody_);
    col->setContentsMargins(Insets::all(Spacing::xxl));
    col->addStretch(1);
    // Wrapped, unlike the empty text, because an error message can be longer than the centre is
    // wide.
    failedText_ = textLabel(QString(), {.role = TextRole::bodyMedium, .color = errorColor(), .wrap = true}, failedBody_);
    failedText_->setAlignment(Qt::AlignCenter);
    col->addWidget(failedText_);
    col->addStretch(1);
    failedBody_->hide();
    bodyLayout_->addWidget(failedBody_);
  }
  core::widgets::setPlainText(failedText_, text);
  return failedBody_;
}

QWidget* NotificationCentreView::emptyBody(const QString& text) {
  if (emptyBody_ == nullptr) {
    emptyBody_ = new QWidget(bodyHost_);
    emptyBody_->setObjectName(QStringLiteral("notification_empty"));
    auto* col = new QVBoxLayout(emptyBody_);
    col->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xxxl));
    col->setSpacing(Spacing::lg);
    col->addStretch(1);
    col->addWidget(iconLabel(QStringLiteral("notifications_none"), 48, neutralColor(), emptyBody_), 0, Qt::AlignHCenter);
    emptyText_ = textLabel(QString(), {.role = TextRole::bodyMedium, .color = neutralColor()}, emptyBody_);
    emptyText_->setAlignment(Qt::AlignCenter);
    col->addWidget(emptyText_);
    col->addStretch(1);
    emptyBody_->hide();
    bodyLayout_->addWidget(emptyBody_);
  }
  // Set outside the block above, so a change of language reaches a body built earlier.
  emptyText_->setText(text);
  return emptyBody_;
}

// Depends on both the width and the unread count, so it runs on a resize as well as on an update.
// The comparison is strict: at exactly kCompactHeaderWidth the text button is shown. With nothing
// unread both stay hidden.
void NotificationCentreView::applyHeaderWidth() {
  const bool compact = width() < kCompactHeaderWidth;
  markAllText_->setVisible(unread_ > 0 && !compact);
  markAllIcon_->setVisible(unread_ > 0 && compact);
}

void NotificationCentreView::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applyHeaderWidth();
}

// Leaves out blank rows: their tiles still exist but are hidden and stand for notices that are
// gone.
QList<NotificationTile*> NotificationCentreView::tiles() const {
  QList<NotificationTile*> out;
  for (qsizetype i = 0; i < rows_->count(); ++i) {
    if (auto* row = rows_->at(i); row != nullptr && !row->removed()) out.append(row->tile());
  }
  return out;
}

void NotificationCentreView::showBody(QWidget* body) {
  // Returns early for the body already showing. Hiding it and showing it again would take the
  // focus away from a row at each reload.
  if (currentBody_ == body) {
    return;
  }
  if (currentBody_ != nullptr) {
    currentBody_->hide();
  }
  currentBody_ = body;
  body->show();
}

// Merges the new list into the rows on screen. Shown A, B, C and now listed N, A, C, D gives A, a
// blank for B, C and D, with held = 1 for N. N stands above a row that is kept and would push it
// down; D comes after all of them and can simply be added.
QList<NotificationCentreView::ShownRow> NotificationCentreView::rowsToShow(const NotificationListState& state, bool hold,
                                                                          int& held) const {
  held = 0;
  QList<ShownRow> now;
  QHash<QString, int> seen;
  QHash<QString, qsizetype> at;
  for (const auto& n : state.notifications) {
    now.append({tileKey(n, seen), n, false});
    at.insert(now.last().key, now.size() - 1);
  }
  // With no hold the list is taken as it is: no blanks, nothing held back. This is how the gaps
  // close and the notices join.
  if (!hold) return now;
  // The rows as shown, in their places: those gone stay blank. A notice listed above one of them
  // is held back; one below all of them (a next page, a notice moved up from it) moves nothing.
  QList<ShownRow> rows;
  QSet<QString> shown;
  // lastKept is a position in the new list and lastKeptRow one in the rows shown. Both stay -1 if
  // none of the shown notices is listed any more; then all new ones count as below and are
  // appended.
  qsizetype lastKept = -1;
  qsizetype lastKeptRow = -1;
  for (const auto& before : shownRows_) {
    shown.insert(before.key);
    const auto found = at.constFind(before.key);
    if (found == at.constEnd()) {
      // Keeps the earlier notice, as the new list has none for this key. Should it be listed again
      // in a later update, the lookup succeeds and the row is filled once more.
      rows.append({before.key, before.notification, true});
      continue;
    }
    // The maximum and not the latest value, because the new list may have the kept notices in
    // another order.
    lastKept = std::max(lastKept, *found);
    lastKeptRow = rows.size();
    rows.append(now[*found]);
  }
  // Up to this count rows and shownRows_ match index by index, which the last loop relies on. The
  // rows appended next have no counterpart.
  const qsizetype shownCount = rows.size();
  for (qsizetype i = 0; i < now.size(); ++i) {
    if (shown.contains(now[i].key)) continue;
    if (i > lastKept) {
      rows.append(now[i]);
    } else {
      ++held;
    }
  }
  // As many rows past the last one still listed, with more beyond the page, were pushed off it by
  // the notices held back: they are still there, unless the user removed them.
  if (state.hasMore) {
    // Example with a page of three: shown A, B, C, now listed N, A, B with more to come. N is
    // held, and C counts as pushed off the page by it, so C stays visible instead of going blank.
    // At most as many rows are kept this way as notices are held.
    int pushed = held;
    for (qsizetype i = lastKeptRow + 1; i < shownCount && pushed > 0; ++i) {
      if (shownRows_[i].removed || state.deleted.contains(rows[i].notification.notificationId)) continue;
      rows[i].removed = false;
      --pushed;
    }
  }
  return rows;
}

// Called whenever another body takes the place of the list. With shownRows_ empty the next list is
// shown as it comes, without a hold, and marking all as read finds no ids.
void NotificationCentreView::forgetShownRows() {
  shownRows_.clear();
  shownList_.reset();
  arrivals_->hide();
}

void NotificationCentreView::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(notificationListProvider);
  // Kept in a member because applyHeaderWidth() also needs it on a resize, when no update runs.
  unread_ = watch(unreadCountProvider);
  auto text = [&table](const QString& key, const core::i18n::I18nArgs& args = {}) { return ntr(table, key, args); };

  title_->setText(text(QStringLiteral("notification.title")));
  badge_->setVisible(unread_ > 0);
  badge_->setText(text(QStringLiteral("notification.unread_count"), {{QStringLiteral("count"), unread_}}));
  badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 1px 8px; min-height: 14px; font-size: 11px; font-weight: 600; }")
                            .arg(toQColor(ThemeContextX::statusVisual(this).error).name(),
                                 toQColor(ThemeContextX::scheme(this).onError).name()));
  const QString markAll = text(QStringLiteral("notification.mark_all_read"));
  markAllText_->setText(markAll);
  markAllText_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("done_all"),
                                                         toQColor(ThemeContextX::scheme(this).primary), 18));
  markAllIcon_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("done_all"),
                                                         toQColor(ThemeContextX::scheme(this).primary), 18));
  core::widgets::setPlainToolTip(markAllIcon_, markAll);
  markAllIcon_->setAccessibleName(markAll);
  applyHeaderWidth();
  // Takes the tallest hint of the four, also of those hidden at the moment. With hints of 28, 18,
  // 34 and 26 the row is at least 34 high even while only the title shows.
  int topHeight = 0;
  for (const QWidget* w : std::initializer_list<const QWidget*>{title_, badge_, markAllText_, markAllIcon_}) {
    topHeight = std::max(topHeight, w->sizeHint().height());
  }
  topRow_->setMinimumHeight(topHeight);

  const auto& data = list.valueOrNone();
  // Without data the default state stands in, so the chips can be set before the checks for
  // loading and failure.
  const NotificationListState state = data ? *data : NotificationListState{};
  // The filters applied to the list shown: one pressed while a change is on its way shows once
  // the list is read with it, when the change ended.
  unreadChip_->setText(text(QStringLiteral("notification.unread_only")));
  // setChecked() does not emit clicked, so bringing the chip in line with the state does not send
  // the filter again.
  unreadChip_->setChecked(state.unreadOnly);
  for (int i = 0; i < typeChips_.size(); ++i) {
    typeChips_[i]->setText(text(typeChips_[i]->property("filterKey").toString()));
    typeChips_[i]->setChecked(notificationFilters()[i].type == state.typeFilter);
  }
  // The row keeps the width of its chips in the font they are drawn with; the strip scrolls.
  chips_->layout()->invalidate();
  chips_->setMinimumWidth(chips_->layout()->sizeHint().width());

  // A reload that still carries the earlier list shows that list.
  if (list.isLoading() && !data) {
    forgetShownRows();
    showBody(loadingBody());
    return;
  }
  // A failed reload replaces the list even when earlier data exists. While a retry is running this
  // is skipped, so the old rows or the placeholders show instead.
  if (list.hasError() && !list.isLoading()) {
    forgetShownRows();
    showBody(failedBody(text(QStringLiteral("notification.load_failed"),
                             {{QStringLiteral("error"), core::services::publicErrorMessage(list.error()->exception)}})));
    return;
  }
  // A row stays the same widget while its notice (and repeat) is listed. While the pointer is over
  // the list nothing in it moves: a row gone keeps its place, blank, and notices new above are
  // held back behind a line that says how many; both until the pointer leaves or the line is
  // pressed. Another filter or session is another list, shown as listed.
  const ShownList listing{watch(core::state::sessionScopeProvider), state.typeFilter, state.unreadOnly};
  // All four conditions are needed: the pointer is over the list, the user has not asked for the
  // new notices, it is still the same list, and there are rows to keep in place.
  const bool hold = pointerInside_ && !joinNow_ && shownList_ == listing && !shownRows_.isEmpty();
  // Used up by this one update. From the next one on, notices arriving under the pointer are held
  // back again.
  joinNow_ = false;
  int held = 0;
  const auto rows = rowsToShow(state, hold, held);
  // Blank rows count as rows: if the user removes the last notice with the pointer over the list,
  // the empty body appears only after the pointer has left.
  if (rows.isEmpty()) {
    forgetShownRows();
    showBody(emptyBody(text(QStringLiteral("notification.empty"))));
    return;
  }
  rows_->sync(
      rows, [](const ShownRow& r) { return r.key; },
      [this](const ShownRow& r) { return new NotificationRow(r.notification, host_, listContent_); },
      [first = true](NotificationRow& row, const ShownRow& r) mutable {
        // The notice is set before the row is blanked or brought back, so a returning tile already
        // has its new content when it becomes visible. The first flag belongs to this one sync and
        // goes false after the topmost row.
        row.show(r.notification, first);
        row.setRemoved(r.removed);
        first = false;
      });
  // Remembered only after the rows are in step. The next update compares against this, and
  // shownUnreadIds() reads from it.
  shownRows_ = rows;
  shownList_ = listing;
  arrivals_->setText(text(QStringLiteral("notification.new_arrivals"), {{QStringLiteral("count"), held}}));
  arrivals_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_upward"),
                                                      toQColor(ThemeContextX::scheme(this).onPrimary), 18));
  if (auto* lift = qobject_cast<QGraphicsDropShadowEffect*>(arrivals_->graphicsEffect())) {
    // The shadow is a graphics effect with a colour of its own, so it has to be given the theme's
    // colour by hand.
    QColor shade = toQColor(ThemeContextX::scheme(this).shadow);
    shade.setAlphaF(0.35);
    lift->setColor(shade);
  }
  arrivals_->setAccessibleName(arrivals_->text());
  // Has to come after the text and the icon, as both change the preferred width by which the
  // button is centred.
  placeArrivals();
  arrivals_->setVisible(held > 0);

  more_->setVisible(state.hasMore);
  total_->setVisible(!state.hasMore);
  if (state.hasMore) {
    more_->setLabel(state.isLoadingMore ? text(QStringLiteral("common.loading")) : text(QStringLiteral("notification.load_more")));
    more_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("expand_more"),
                                                    toQColor(ThemeContextX::scheme(this).primary), 18));
    // Disabled while a page is on its way, so a second press cannot ask for another one meanwhile.
    more_->setEnabled(!state.isLoadingMore);
    more_->setBusy(state.isLoadingMore);
  } else {
    total_->setText(text(QStringLiteral("notification.total_count"), {{QStringLiteral("count"), state.totalCount}}));
  }
  // Comes last, so the list appears with its rows and footer already up to date.
  showBody(listScroll_);
}

namespace {

core::widgets::ResponsiveDialog::Options centreOptions(NotificationCentreView* view, QWidget* context) {
  core::widgets::ResponsiveDialog::Options o;
  o.content = view;
  o.cornerRadius = 12;
  o.barrierDismissible = true;
  o.semanticLabel = ntr(context, QStringLiteral("notification.title"));
  const int height = core::widgets::responsiveDialogMaxHeight(context, 260, 640);
  // A fixed height, so the dialog keeps its size when the body changes between loading, empty and
  // a long list.
  view->setFixedHeight(height);
  return o;
}

}  // namespace

// The base class needs the finished view among its options, before any member of this class
// exists. So the view is created here and handed to the second constructor, which gives it to the
// base and also keeps the pointer.
NotificationDialog::NotificationDialog(QWidget* context, NotificationHost host)
    : NotificationDialog(context, new NotificationCentreView(std::move(host)), 0) {}

// The unnamed int is not used; it only sets this constructor apart from the public one.
NotificationDialog::NotificationDialog(QWidget* context, NotificationCentreView* view, int)
    : ResponsiveDialog(context, centreOptions(view, context)), view_(view) {
  setObjectName(QStringLiteral("notification_dialog"));
  // The dialog is a window of its own. Sharing the scope of context lets the view inside find the
  // same container; without one, fire() would drop every action.
  core::widgets::shareScope(this, context);
}

}  // namespace features::notification
