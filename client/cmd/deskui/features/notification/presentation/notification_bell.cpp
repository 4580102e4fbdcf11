#include "features/notification/presentation/notification_bell.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/popup_corners.h"
#include "features/notification/domain/notification_providers.h"
#include "core/widgets/unread_badge_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace features::notification {

namespace {

// The centre's pop-up surface, drawn from the theme so it looks the same in any window.
class CentrePanel final : public QFrame {
 public:
  explicit CentrePanel(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    core::widgets::applyPopupCorners(this, 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    painter.setPen(QPen(core::theme::toQColor(scheme.outlineVariant), 1));
    painter.setBrush(core::theme::toQColor(scheme.surfaceContainer));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

}  // namespace

NotificationBell::NotificationBell(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("notification_bell"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new core::widgets::UnreadBadgeButton(QStringLiteral("mail_outline"), this);
  core::debug::applyDebugKey(button_, QStringLiteral("top_bar_notifications"));
  layout->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] { openCentre(); });
}

QWidget* NotificationBell::centre() const { return centre_ != nullptr && centre_->isVisible() ? centre_ : nullptr; }

void NotificationBell::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const int unread = watch(notificationUnreadCountProvider);
  button_->setUnreadCount(unread);
  const QString tip =
      unread > 0 ? core::i18n::tr(table, QStringLiteral("notification.open_with_unread"),
                                  QStringLiteral("Notifications, {count} unread"),
                                  {{QStringLiteral("count"), core::widgets::unreadBadgeText(unread)}})
                 : core::i18n::tr(table, QStringLiteral("notification.open"), QStringLiteral("Notifications"));
  button_->setToolTip(tip);
  button_->setAccessibleName(tip);
}

void NotificationBell::openCentre() {
  if (centre_ == nullptr) {
    auto* panel = new CentrePanel(this);
    panel->setObjectName(QStringLiteral("notification_centre"));
    panel->setFixedWidth(320);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 16);
    auto* title = new QLabel(core::i18n::tr(this, QStringLiteral("notification.centre_title"), QString::fromUtf8("通知")), panel);
    core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
    column->addWidget(title);
    column->addWidget(new core::widgets::EmptyState(
        QStringLiteral("notifications_none"),
        core::i18n::tr(this, QStringLiteral("notification.empty"), QString::fromUtf8("暂无通知")),
        core::i18n::tr(this, QStringLiteral("notification.empty_hint"), QString::fromUtf8("任务完成、审批和系统消息会显示在这里")),
        nullptr, panel));
    centre_ = panel;
  }
  const QPoint anchor = button_->mapToGlobal(QPoint(button_->width(), button_->height() + 6));
  centre_->adjustSize();
  centre_->move(anchor.x() - centre_->width(), anchor.y());
  centre_->show();
}

}  // namespace features::notification
