// Renders the notification centre and the approval dialogs offscreen from the demo run's own
// answers (scenarios/demo.d/notification.json), in Chinese and English, light and dark, to PNG
// files under the build tree (notification_renders/), so that anyone can look at them.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/data/notification_wire.h"
#include "features/notification/presentation/notification_bell.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/tool_approval_dialog.h"
#include "features/notification/testing/notification_test_support.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <google/protobuf/util/json_util.h>

namespace features::notification {
namespace {

namespace pb = wire::pb;

const QString kService = QStringLiteral("/vantrel.facade.notification.NotificationService/");

QJsonObject demoMethods() {
  QFile file(QStringLiteral(NOTIFICATION_DEMO_FRAGMENT));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
}

template <class M>
M fromJson(const QJsonObject& object) {
  M message;
  const auto text = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
  EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(text, &message).ok());
  return message;
}

// The first page as the demo run shows it: the first notices the demo's live list holds.
NotificationPage firstPage(const QJsonObject& methods) {
  const auto options = methods.value(kService + "ListNotifications").toArray().at(0).toObject().value("options").toObject();
  const auto seed = options.value("seed").toArray();
  const int limit = options.value("pageLimit").toInt(20);
  QJsonArray shown;
  int unread = 0;
  for (int i = 0; i < seed.size(); ++i) {
    // The demo dates its notices in minutes before now, as its node agent reads them.
    auto notice = seed.at(i).toObject();
    if (notice.contains("createdMinutesAgo")) {
      const auto minutes = notice.take("createdMinutesAgo").toInteger();
      notice.insert("createdAt", QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate));
    }
    if (i < limit) shown.append(notice);
    unread += seed.at(i).toObject().value("isRead").toBool() ? 0 : 1;
  }
  return wire::pageOf(fromJson<pb::ListNotificationsResponse>(QJsonObject{{"notifications", shown},
                                                                          {"totalCount", static_cast<int>(seed.size())},
                                                                          {"unreadCount", unread},
                                                                          {"page", 1},
                                                                          {"pageSize", limit},
                                                                          {"hasMore", seed.size() > limit}}));
}

QList<ApprovalEvent> approvals(const QJsonObject& methods) {
  QList<ApprovalEvent> out;
  for (const auto& step : methods.value(kService + "WatchApprovals").toArray().at(0).toObject().value("stream").toArray()) {
    out.append(wire::approvalEventOf(fromJson<pb::ApprovalEvent>(step.toObject().value("message").toObject())));
  }
  return out;
}

void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

using Panel = deskui_testing::RenderPanel;

// The looks under their short names ("zh_light", "en_dark"), drawn at twice the pixels. The walk
// stays off: the demo answers carry Chinese titles and tool ids ("web_search") into every look.
void save(QWidget& host, QWidget* dialog, const QString& name, const deskui_testing::RenderLook& look) {
  deskui_testing::saveRender(host, dialog, QStringLiteral(NOTIFICATION_RENDER_DIR),
                             name + look.tag.left(2) + look.suffix.mid(look.tag.size()), look.rules,
                             {.colours = 40, .accessibility = false, .pixelRatio = 2});
}

TEST(NotificationRender, TheCentreAndTheApprovalDialogsInEveryLook) {
  const auto methods = demoMethods();
  const auto listed = firstPage(methods);
  ASSERT_GT(listed.notifications.size(), 5);
  const auto events = approvals(methods);
  ASSERT_EQ(events.size(), 2);
  for (const auto& look : deskui_testing::renderLooks()) {
    testing::NotificationScope scope(look.table);
    scope.signIn();
    for (int i = 0; i < 4; ++i) {
      scope.gateway->pages.push_back(listed);
    }
    Panel host(deskui_testing::RenderFill::contentPanel);
    core::theme::ThemeScope::set(&host, look.theme);
    host.resize(1180, 860);
    new QVBoxLayout(&host);
    core::state::attachScope(host, scope.container);
    auto* bell = new NotificationBell(&host);
    host.layout()->addWidget(bell);
    host.show();
    spinFor(100);
    scope.gateway->unread.add(5);
    bell->button()->click();
    spinFor(400);
    auto* centre = bell->centre();
    ASSERT_NE(centre, nullptr);
    save(host, centre, QStringLiteral("centre_"), look);
    // A notice arrived while the pointer is on the list: it waits behind the line above it.
    if (auto* list = centre->findChild<QScrollArea*>(QStringLiteral("notification_list"))) {
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(list, &enter);
      auto arrived = listed;
      Notification fresh = listed.notifications.first();
      fresh.notificationId = QStringLiteral("arrived");
      arrived.notifications.prepend(fresh);
      arrived.notifications.removeLast();
      scope.gateway->pages.push_front(arrived);
      scope.list().refresh();
      spinFor(200);
      save(host, centre, QStringLiteral("centre_held_"), look);
      // A notice removed meanwhile stays blank in its place until the pointer leaves.
      const QString removed = listed.notifications.at(2).notificationId;
      auto after = arrived;
      after.notifications.removeIf([&](const Notification& n) { return n.notificationId == removed; });
      scope.gateway->pages.push_front(after);
      (void)scope.list().deleteNotifications({removed});
      spinFor(300);
      save(host, centre, QStringLiteral("centre_removed_held_"), look);
    }
    static_cast<QDialog*>(centre)->close();
    spinFor(100);

    for (const auto& event : events) {
      auto* dialog = new ToolApprovalDialog(&host, event, [](QString, bool, bool, QString) -> QCoro::Task<bool> {
        co_return true;
      });
      dialog->open();
      spinFor(300);
      const QString kind =
          event.kind == ApprovalKind::terminalCommand ? QStringLiteral("terminal") : QStringLiteral("tool");
      save(host, dialog, QStringLiteral("approval_") + kind + QLatin1Char('_'), look);
      // The end of the content: the workspace, the trust box and the countdown.
      if (auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("tool_approval_scroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        spinFor(100);
        save(host, dialog, QStringLiteral("approval_") + kind + QStringLiteral("_end_"), look);
      }
      delete dialog;
    }
  }
}

}  // namespace
}  // namespace features::notification
