// Renders the notification centre and the approval dialogs offscreen from the demo run's own
// answers (scenarios/demo.d/notification.json), in Chinese and English, light and dark, to PNG
// files under the build tree (notification_renders/), so that anyone can look at them.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/presentation/notification_bell.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/tool_approval_dialog.h"
#include "features/notification/testing/notification_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <google/protobuf/util/json_util.h>

#include "vantrel/common/language.pb.h"

namespace features::notification {
namespace {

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

// The answer of the rule without a match: the first page as the demo run shows it.
pb::ListNotificationsResponse firstPage(const QJsonObject& methods) {
  for (const auto& rule : methods.value(kService + "ListNotifications").toArray()) {
    if (!rule.toObject().contains("match")) {
      return fromJson<pb::ListNotificationsResponse>(rule.toObject().value("response").toObject());
    }
  }
  return {};
}

QList<pb::ApprovalEvent> approvals(const QJsonObject& methods) {
  QList<pb::ApprovalEvent> out;
  for (const auto& step : methods.value(kService + "WatchApprovals").toArray().at(0).toObject().value("stream").toArray()) {
    out.append(fromJson<pb::ApprovalEvent>(step.toObject().value("message").toObject()));
  }
  return out;
}

bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 40) {
        return true;
      }
    }
  }
  return false;
}

void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

class Panel final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::visual(this).contentPanelFill));
  }
};

struct Look {
  const char* suffix;
  bool dark;
  vantrel::common::Language language;
};
const Look kLooks[] = {
    {"zh_light", false, vantrel::common::LANGUAGE_ZH_CN},
    {"zh_dark", true, vantrel::common::LANGUAGE_ZH_CN},
    {"en_light", false, vantrel::common::LANGUAGE_EN_US},
    {"en_dark", true, vantrel::common::LANGUAGE_EN_US},
};

void prepare(Panel& host, const Look& look) {
  core::theme::ThemeScope::set(
      &host, std::make_shared<const core::theme::ThemeData>(
                 look.dark ? core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::aiCore,
                                                                 core::theme::kDefaultSeedColor)
                           : core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore,
                                                                  core::theme::kDefaultSeedColor)));
  host.resize(1180, 860);
  new QVBoxLayout(&host);
}

void save(QWidget& host, QWidget* dialog, const QString& name) {
  const QString dir = QStringLiteral(NOTIFICATION_RENDER_DIR);
  QDir().mkpath(dir);
  QImage image(host.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    host.render(&painter);
    dialog->render(&painter, dialog->mapTo(dialog->window(), QPoint(0, 0)), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
}

TEST(NotificationRender, TheCentreAndTheApprovalDialogsInEveryLook) {
  const auto methods = demoMethods();
  const auto listed = firstPage(methods);
  ASSERT_GT(listed.notifications_size(), 5);
  const auto events = approvals(methods);
  ASSERT_EQ(events.size(), 2);
  for (const auto& look : kLooks) {
    auto texts = core::async::blockingWait(core::i18n::I18nService::load(look.language));
    testing::NotificationScope scope(texts);
    scope.signIn();
    for (int i = 0; i < 4; ++i) {
      scope.gateway->pages.push_back(listed);
    }
    pb::UnreadCountEvent count;
    count.set_count(5);
    const QString suffix = QString::fromLatin1(look.suffix);

    Panel host;
    prepare(host, look);
    core::state::attachScope(host, scope.container);
    auto* bell = new NotificationBell(&host);
    host.layout()->addWidget(bell);
    host.show();
    spinFor(100);
    scope.gateway->unread.add(count);
    bell->button()->click();
    spinFor(400);
    auto* centre = bell->centre();
    ASSERT_NE(centre, nullptr);
    save(host, centre, QStringLiteral("centre_") + suffix);
    static_cast<QDialog*>(centre)->close();
    spinFor(100);

    for (const auto& event : events) {
      auto* dialog = new ToolApprovalDialog(&host, event, [](QString, bool, bool, QString) -> QCoro::Task<bool> {
        co_return true;
      });
      dialog->open();
      spinFor(300);
      const QString kind = event.kind() == pb::APPROVAL_KIND_TERMINAL_COMMAND ? QStringLiteral("terminal")
                                                                              : QStringLiteral("tool");
      save(host, dialog, QStringLiteral("approval_") + kind + QLatin1Char('_') + suffix);
      // The end of the content: the workspace, the trust box and the countdown.
      if (auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("tool_approval_scroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        spinFor(100);
        save(host, dialog, QStringLiteral("approval_") + kind + QStringLiteral("_end_") + suffix);
      }
      delete dialog;
    }
  }
}

}  // namespace
}  // namespace features::notification
