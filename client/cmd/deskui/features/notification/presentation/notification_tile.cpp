/*
 * Draws one notice as a row and carries out what can be done with it. render() rebuilds the texts,
 * colours and icons from notification_, after construction, on a theme change and when
 * setNotification replaces the notice. Mouse, keys, buttons and menu lead to activatePrimary,
 * markRead or remove, which start coroutines on the list notifier found through the widget's
 * scope. These may outlast the row, so they carry copies, a QPointer or the scope, never a bare
 * pointer to the tile. The primary path first marks an unread notice read, then opens a link, a
 * client page or the detail dialog.
 */
#include "features/notification/presentation/notification_tile.h"

#include "core/async/clock.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/log/log.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/domain/notification_rules.h"
#include "features/notification/presentation/notification_texts.h"
#include "features/notification/presentation/notification_widgets.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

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

// An icon name and a translation key, not a finished text: the key goes through t() each time it
// is shown.
struct ActionLook {
  QString icon;
  QString key;
};

// The default also covers NotificationAction::none, so a notice without an action still gets an
// icon and a tooltip; render() and openMenu() show that entry disabled.
ActionLook lookOf(NotificationAction action) {
  switch (action) {
    case NotificationAction::openUrl:
      return {QStringLiteral("open_in_new"), QStringLiteral("notification.open_link")};
    case NotificationAction::openRoute:
      return {QStringLiteral("arrow_forward"), QStringLiteral("notification.open_route")};
    case NotificationAction::openClassifierReview:
      return {QStringLiteral("rate_review"), QStringLiteral("notification.open_review")};
    case NotificationAction::openServerDetail:
      return {QStringLiteral("article"), QStringLiteral("notification.view_detail")};
    default:
      return {QStringLiteral("visibility"), QStringLiteral("notification.view_detail")};
  }
}

// Gives a function that is asked for the colour with a widget at hand, so the result follows the
// theme of that widget. Levels other than error and warning take the primary colour.
ThemeColor levelColor(NotificationLevel level) {
  switch (level) {
    case NotificationLevel::error:
      return errorColor();
    case NotificationLevel::warning:
      return warningColor();
    default:
      return primaryColor();
  }
}

QString levelIcon(NotificationLevel level) {
  switch (level) {
    case NotificationLevel::error:
      return QStringLiteral("error_outline");
    case NotificationLevel::warning:
      return QStringLiteral("warning_amber");
    default:
      return QStringLiteral("info_outline");
  }
}

// Null when the widget is in no scope; the caller has to check before it uses the notifier.
NotificationListNotifier* listNotifier(const QWidget* w) {
  auto* container = core::state::findScope(w);
  return container != nullptr ? &container->read(notificationListProvider.notifier()) : nullptr;
}

// Only stores the icon's name in the "iconName" property. The button stays blank until paintIcon()
// draws that name in the theme's colour, which is why render() ends with painting all four
// buttons.
QToolButton* iconButton(QWidget* parent, const QString& name, const char* objectName) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(objectName));
  b->setAutoRaise(true);
  b->setFixedSize(32, 32);
  b->setIconSize(QSize(18, 18));
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("iconName", name);
  return b;
}

// Reads the name, the theme and the enabled state as they are now, so it has to run again after a
// change of any of them. A disabled button gets the colour at 0.38 opacity, an alpha of about 97
// out of 255.
void paintIcon(QToolButton* b) {
  const QString name = b->property("iconName").toString();
  QColor color = toQColor(ThemeContextX::scheme(b).onSurfaceVariant);
  if (!b->isEnabled()) {
    color.setAlphaF(0.38);
  }
  b->setIcon(core::theme::MaterialIcons::icon(name, color, 18));
}

// Built at the first call, not during static initialisation.
const core::log::TaggedLogger& tileLog() {
  static const core::log::TaggedLogger log(QStringLiteral("NotificationTile"));
  return log;
}

// A press that opens nothing says why, and the log keeps it: refusedKey when the node agent
// answered that it did not do it.
void reportPressFailure(const QPointer<NotificationTile>& tile, const char* key, const char* refusedKey,
                        const std::exception_ptr& error) {
  // Logged before the tile is looked at, so a failure is kept in the log even when the row is gone
  // and nobody can be told on screen.
  tileLog().w(QString::fromLatin1(key), core::log::LogError::of(error));
  auto* container = tile ? core::state::findScope(tile) : nullptr;
  if (container == nullptr) {
    return;
  }
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  // An exception_ptr can't be asked for its type; it has to be thrown again and caught. This needs
  // a non-null error, which both callers take from std::current_exception() inside a catch block.
  bool refused = false;
  try {
    std::rethrow_exception(error);
  } catch (const NotificationActionRefused&) {
    refused = true;
  } catch (...) {
  }
  if (refused) {
    // A refusal is an answer, not a broken call: it gets its own text without the failure's words,
    // and is posted as leaving the data unchanged, with a retry open to the user.
    feedback.error(t(tile, QString::fromLatin1(refusedKey)), std::nullopt, std::nullopt, std::nullopt,
                   core::feedback::AppFeedbackDataState::unchanged, core::feedback::AppFeedbackRetryState::userRetryAvailable);
    return;
  }
  // Any other failure is turned into words first, and these fill the {error} argument of the
  // translated text.
  const auto caught = core::feedback::caughtFailure(tile.data(), error);
  core::feedback::postFailure(feedback, caught.told(t(tile, QString::fromLatin1(key), {{QStringLiteral("error"), caught.text}})));
}

// Takes its arguments by value because it runs on after activatePrimary() has returned: a later
// setNotification() or the end of the tile doesn't change the notice or the host it works with.
// The tile is only a QPointer and is checked again after each wait.
QCoro::Task<void> runPrimary(QPointer<NotificationTile> tile, Notification n, NotificationHost host) {
  auto* notifier = listNotifier(tile);
  if (notifier == nullptr) {
    co_return;
  }
  const QString id = n.notificationId;
  // Remembers that this press did the marking. A failed link below then tells the user that this
  // part was kept; for a notice that was read before, nothing is said about it.
  const bool markedNow = !n.isRead;
  if (!n.isRead) {
    std::exception_ptr failure;
    bool marked = false;
    try {
      QStringList ids{id};
      marked = co_await notifier->markAsRead(std::move(ids));
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // Nothing is opened: the notice stays unread as the list shows it.
      reportPressFailure(tile, "notification.mark_read_failed", "notification.mark_read_refused", failure);
      co_return;
    }
    // The session ended first: nothing of it opens, and nobody refused.
    if (!marked) co_return;
  }
  // The row may have been destroyed while the call ran. Without it there is no widget to open
  // anything from, so the press ends here, with the notice already marked read.
  if (!tile) {
    co_return;
  }
  switch (primaryActionOf(n)) {
    case NotificationAction::openClassifierReview:
      if (host.go) {
        host.go(classifierReviewLocation(reviewIdOf(n)));
      }
      co_return;
    case NotificationAction::openUrl: {
      const auto url = launchableUrl(n.url);
      // Evaluated left to right: without a launchable link the host isn't asked, and a host
      // without openUrl counts as not opened. Only a true answer from the host means success.
      const bool opened = url && host.openUrl && host.openUrl(*url);
      if (!opened && tile) {
        if (auto* container = core::state::findScope(tile)) {
          // Refused on this machine (no link it may open, or no program took it); the notice was
          // marked read before, and stays so.
          auto refusal = core::feedback::localRefusal(
              ntr(tile, QStringLiteral("notification.open_link_failed")),
              url ? core::feedback::LocalNextStep::checkSystemOpener : core::feedback::LocalNextStep::retry);
          if (markedNow) refusal.localDataState = core::feedback::AppFeedbackDataState::existingResultsPreserved;
          core::feedback::postFailure(container->read(core::feedback::appFeedbackProvider.notifier()), refusal);
        }
      }
      co_return;
    }
    case NotificationAction::openRoute: {
      const QString route = n.route;
      // The route comes with the notice, so it is followed only when isClientLocation() accepts
      // it; otherwise the press ends without opening anything.
      if (host.go && isClientLocation(route)) {
        host.go(route);
      }
      co_return;
    }
    default:
      break;
  }
  // The remaining actions show the detail, which is fetched anew. An empty answer isn't an error:
  // the dialog then shows the notice as the row had it.
  std::optional<Notification> detail;
  try {
    detail = co_await notifier->getDetail(id);
  } catch (...) {
    reportPressFailure(tile, "notification.detail_failed", "notification.detail_failed", std::current_exception());
    co_return;
  }
  if (tile) {
    showNotificationDetail(tile, detail ? *detail : n);
  }
}

}  // namespace

// Creates every child before the theme callback is registered and render() runs, because render()
// uses them all without null checks.
NotificationTile::NotificationTile(Notification notification, NotificationHost host, QWidget* parent)
    : QFrame(parent), notification_(std::move(notification)), host_(std::move(host)) {
  setObjectName(QStringLiteral("notification_tile"));
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  // Lets the row take focus by Tab as well as by click; without focus keyPressEvent() would get no
  // keys.
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::xl, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
  row->setSpacing(Spacing::lg);
  // The primary colour only stands in until render() sets the level's colour. A radius of 18 on a
  // 36 by 36 box makes it a circle.
  iconCircle_ = new TintBox(primaryColor(), 0.12, {}, 18, this);
  iconCircle_->setFixedSize(36, 36);
  auto* circleLayout = new QVBoxLayout(iconCircle_);
  circleLayout->setContentsMargins(Insets::none);
  icon_ = new QLabel(iconCircle_);
  icon_->setAlignment(Qt::AlignCenter);
  circleLayout->addWidget(icon_);
  row->addWidget(iconCircle_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = new QLabel(this);
  // Plain text shows markup in a title as typed instead of letting QLabel interpret it.
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("notification_tile_title"));
  texts->addWidget(title_);
  body_ = new core::widgets::ElidedText(QString(), this);
  body_->setMaxLines(2);
  body_->setTextRole(TextRole::bodyMedium);
  body_->setColorOf(mutedColor());
  body_->setObjectName(QStringLiteral("notification_tile_body"));
  texts->addWidget(body_);
  // Has no parent yet; the tile becomes its parent when the texts layout is added to the row
  // below.
  age_ = textLabel(QString(), {.role = TextRole::labelSmall, .color = mutedColor()});
  age_->setObjectName(QStringLiteral("notification_tile_age"));
  texts->addWidget(age_);
  row->addLayout(texts, 1);

  buttons_ = new QWidget(this);
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(Insets::none);
  buttonRow->setSpacing(Spacing::none);
  markReadButton_ = iconButton(buttons_, QStringLiteral("mark_email_read"), "notification_mark_read");
  // No icon name here, since it depends on the notice's action; render() fills it in.
  openButton_ = iconButton(buttons_, QString(), "notification_open");
  deleteButton_ = iconButton(buttons_, QStringLiteral("delete_outline"), "notification_delete");
  buttonRow->addWidget(markReadButton_);
  buttonRow->addWidget(openButton_);
  buttonRow->addWidget(deleteButton_);
  row->addWidget(buttons_, 0, Qt::AlignTop);
  menuButton_ = iconButton(this, QStringLiteral("more_vert"), "notification_more");
  row->addWidget(menuButton_, 0, Qt::AlignTop);

  connect(markReadButton_, &QToolButton::clicked, this, [this] { markRead(); });
  connect(openButton_, &QToolButton::clicked, this, [this] { activatePrimary(); });
  connect(deleteButton_, &QToolButton::clicked, this, [this] { remove(); });
  connect(menuButton_, &QToolButton::clicked, this, [this] { openMenu(); });
  core::theme::onThemeChange(this, [this] { render(); });
  render();
  // Chooses between buttons and menu for the starting width, before any resize event has arrived.
  applyWidth(width());
}

void NotificationTile::setNotification(const Notification& notification) {
  notification_ = notification;
  render();
}

// Asks isHidden(), not isVisible(): the answer is then right also while the tile or its window
// isn't shown yet.
bool NotificationTile::showsButtons() const { return !buttons_->isHidden(); }

void NotificationTile::render() {
  const auto& n = notification_;
  const ThemeColor color = levelColor(n.level);
  // The member is declared as a plain QWidget. The cast holds because the constructor puts nothing
  // but a TintBox there, and must be changed together with it.
  static_cast<TintBox*>(iconCircle_)->setFill(color);
  icon_->setPixmap(core::theme::MaterialIcons::pixmap(levelIcon(n.level), 20, color(this), devicePixelRatioF()));
  title_->setText(n.title);
  QFont f = core::theme::fontFor(ThemeContextX::theme(this), TextRole::bodyLarge, ThemeContextX::textScale(this));
  f.setWeight(n.isRead ? QFont::Medium : QFont::Bold);
  title_->setFont(f);
  // At most two lines of the body.
  const QString& content = n.content;
  body_->setText(content);
  const auto age = notificationAge(n, core::async::now());
  // Three cases: an empty key means no age, "date" means that age.date is shown as it is, and any
  // other key is translated with its count. A label left empty is hidden below, so it takes no
  // room in the column.
  if (age.key.isEmpty()) {
    age_->clear();
  } else if (age.key == QLatin1String("date")) {
    age_->setText(age.date);
  } else {
    age_->setText(t(this, age.key, {{QStringLiteral("count"), age.count}}));
  }
  age_->setVisible(!age_->text().isEmpty());

  const auto action = primaryActionOf(n);
  const bool hasAction = action != NotificationAction::none;
  const auto look = lookOf(action);
  // Independent of the width: this hides one button within buttons_, while applyWidth() shows or
  // hides the whole group.
  markReadButton_->setVisible(!n.isRead);
  markReadButton_->setToolTip(ntr(this, QStringLiteral("notification.mark_read")));
  markReadButton_->setAccessibleName(markReadButton_->toolTip());
  // The icon name and the enabled state must be set before the paintIcon() loop below, which reads
  // both; set after it, the button would keep its former look.
  openButton_->setProperty("iconName", look.icon);
  openButton_->setEnabled(hasAction);
  openButton_->setToolTip(t(this, look.key));
  openButton_->setAccessibleName(openButton_->toolTip());
  deleteButton_->setToolTip(ntr(this, QStringLiteral("common.delete")));
  deleteButton_->setAccessibleName(deleteButton_->toolTip());
  menuButton_->setToolTip(ntr(this, QStringLiteral("common.more")));
  menuButton_->setAccessibleName(menuButton_->toolTip());
  for (auto* b : {markReadButton_, openButton_, deleteButton_, menuButton_}) {
    paintIcon(b);
  }
  setCursor(hasAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAccessibleName(n.title);
  setAccessibleDescription(content);
}

// Shows exactly one of the two, the button group or the menu button: a width of 440 gives the
// buttons, 439 the menu.
void NotificationTile::applyWidth(int width) {
  const bool wide = width >= kButtonsMinWidth;
  buttons_->setVisible(wide);
  menuButton_->setVisible(!wide);
}

void NotificationTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  applyWidth(width());
}

void NotificationTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Only a left button let go inside the row counts, so a press can be called off by dragging out
  // of it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    activatePrimary();
  }
}

void NotificationTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    activatePrimary();
    // Returns without the base class, which would ignore the key and let it pass on to the parent
    // widget.
    return;
  }
  QFrame::keyPressEvent(event);
}

// Row press, keys, open button and menu entry all come through here, so this one check keeps a
// notice without an action from starting anything.
void NotificationTile::activatePrimary() {
  if (!hasPrimaryAction(notification_)) {
    return;
  }
  // The task is dropped on purpose of control flow: a QCoro task starts at once and runs on
  // without its handle, and runPrimary() catches the failures of its calls itself.
  runPrimary(QPointer<NotificationTile>(this), notification_, host_);
}

// The list's change from this tile; its failure is said in the tile's scope, also once the
// tile is gone (a deleted notice's row goes at once). A change the session's end cut short says
// nothing: the node agent refused nothing.
void NotificationTile::markRead() {
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) return;
  // The scope and the id are passed as parameters, not captured: a coroutine copies its parameters
  // into its own frame, while captures would stay in the lambda object. The tile itself isn't used
  // after the wait.
  auto work = core::async::bindFrame(
      [](core::state::ProviderContainer* scope, QString id) -> QCoro::Task<void> {
        try {
          QStringList ids{id};
          (void)co_await scope->read(notificationListProvider.notifier()).markAsRead(std::move(ids));
        } catch (...) {
          // Not kept: said, and the tile shows what the node agent holds.
          tellListActionFailure(*scope,
                                {QStringLiteral("notification.mark_one_read_failed"),
                                 QStringLiteral("notification.mark_one_read_refused"), QString()},
                                std::current_exception());
        }
      },
      scope, notification_.notificationId);
  work();
}

void NotificationTile::remove() {
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) return;
  // Starts the deletion at once, without a question. As in markRead(), only the scope and the id
  // go along, since this very row may vanish during the call. Unlike there, a third text covers
  // the answer that nothing was changed.
  auto work = core::async::bindFrame(
      [](core::state::ProviderContainer* scope, QString id) -> QCoro::Task<void> {
        try {
          QStringList ids{id};
          co_await scope->read(notificationListProvider.notifier()).deleteNotifications(std::move(ids));
        } catch (...) {
          // The notice is back in the list (or was gone already): why is said.
          tellListActionFailure(*scope,
                                {QStringLiteral("notification.delete_failed"), QStringLiteral("notification.delete_refused"),
                                 QStringLiteral("notification.delete_changed_nothing")},
                                std::current_exception());
        }
      },
      scope, notification_.notificationId);
  work();
}

// Built anew at each opening, so it fits the notice of that moment. Each entry carries a fixed
// word as data, and the choice is told by that word, not by the translated text.
void NotificationTile::openMenu() {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("notification_tile_menu"));
  const QColor iconColor = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  if (!notification_.isRead) {
    auto* markRead = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("mark_email_read"), iconColor, 18),
                                    ntr(this, QStringLiteral("notification.mark_read")));
    markRead->setData(QStringLiteral("mark_read"));
  }
  const auto look = lookOf(primaryActionOf(notification_));
  auto* open = menu.addAction(core::theme::MaterialIcons::icon(look.icon, iconColor, 18), t(this, look.key));
  open->setData(QStringLiteral("open"));
  // Kept in the menu but greyed out when there is nothing to open, like the open button of the
  // wide layout.
  open->setEnabled(hasPrimaryAction(notification_));
  auto* del = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("delete_outline"), iconColor, 18),
                             ntr(this, QStringLiteral("common.delete")));
  del->setData(QStringLiteral("delete"));
  QPointer<NotificationTile> self(this);
  // Opens at the lower left corner of the menu button and waits for the choice; null means that
  // the menu was closed without one.
  auto* chosen = menu.exec(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
  if (!self || chosen == nullptr) {
    return;
  }
  const QString value = chosen->data().toString();
  if (value == QLatin1String("mark_read")) {
    markRead();
  } else if (value == QLatin1String("open")) {
    activatePrimary();
  } else if (value == QLatin1String("delete")) {
    remove();
  }
}

namespace {

// A label and its value; at least 420 wide side by side, narrower stacked.
class DetailRow final : public QWidget {
 public:
  DetailRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notification_detail_row"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(Insets::none);
    layout_->setSpacing(Spacing::md);
    label_ = textLabel(label, {.role = TextRole::labelMedium, .color = mutedColor(), .wrap = true}, this);
    value_ = textLabel(value, {.role = TextRole::bodyMedium, .wrap = true, .selectable = true}, this);
    // Ties the pair together for screen readers: the value is announced under its label's name.
    value_->setAccessibleName(label);
    value_->setAccessibleDescription(value);
    layout_->addWidget(label_);
    layout_->addWidget(value_, 1);
    apply();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    apply();
  }

 private:
  // Run from the constructor and at each resize. At 420 the label stands beside the value, at 419
  // above it.
  void apply() {
    const bool wide = width() >= 420;
    layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int lines = wide ? 4 : 2;
    // Caps a long label at 4 lines beside the value or 2 above it, plus 2 pixels. With a line
    // spacing of 16 that is 66 or 34 pixels.
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * lines + 2);
    if (wide) {
      label_->setFixedWidth(120);
    } else {
      // setFixedWidth() set both the minimum and the maximum to 120, so both have to be released,
      // or a stacked label would stay 120 wide.
      label_->setMinimumWidth(0);
      label_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }

  QBoxLayout* layout_;
  QLabel* label_;
  QLabel* value_;
};

}  // namespace

// Returns while the dialog is still open. The notice is only read during the call, so the caller's
// copy may go afterwards.
void showNotificationDetail(QWidget* context, const Notification& n) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* body = textLabel(n.content, {.role = TextRole::bodyMedium, .wrap = true,
                                                                .selectable = true},
                         content);
  body->setObjectName(QStringLiteral("notification_detail_content"));
  column->addWidget(body);
  const auto rows = notificationDetailRows(n);
  // Without rows the extra gap is left out too, and the text ends the dialog's content.
  if (!rows.isEmpty()) {
    column->addSpacing(16);
    for (const auto& [key, value] : rows) {
      column->addWidget(new DetailRow(t(context, key), value, content));
    }
  }
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so with the horizontal bar off long texts wrap
  // instead of being cut at the side.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context));
  // Asks for the content's height plus 8, but no more than the dialog may have. With a limit of
  // 600, content of 200 gets at least 208, and content of 900 gets 600 and scrolls.
  scroll->setMinimumHeight(std::min(content->sizeHint().height() + 8, core::widgets::responsiveDialogMaxHeight(context)));

  auto* close = new QPushButton(ntr(context, QStringLiteral("common.close")));
  close->setObjectName(QStringLiteral("notification_detail_close"));
  close->setProperty("variant", QStringLiteral("filled"));
  // Keeps the button from becoming the dialog's default button for Enter merely because it has
  // focus.
  close->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options o;
  o.title = textLabel(n.title, {.role = TextRole::titleLarge, .weight = 600, .wrap = true});
  o.content = scroll;
  o.actions = {close};
  o.semanticLabel = n.title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("notification_detail_dialog"));
  // Nobody keeps a pointer to the dialog, so it deletes itself once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
  dialog->open();
}

}  // namespace features::notification
