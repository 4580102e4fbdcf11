// The access rule editor against a fake repository: what it refuses to send, what it sends
// (trimmed, with the mode the user left selected), a failed save that keeps the dialog open with
// what was typed, and an edited rule that starts on its own mode.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan_sharing/domain/lan_gateways.h"
#include "features/lan_sharing/presentation/pages/access_control/peer_access_control_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace features::lan_sharing {
namespace {

class AccessRulesFake final : public PeerAccessControlRepository {
 public:
  QCoro::Task<QList<PeerAccessControlRecord>> list() override { co_return records; }
  QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString) override { co_return std::nullopt; }
  QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override {
    saved.append(record);
    if (failNext) {
      failNext = false;
      throw LanServiceRefusal(QStringLiteral("refused"));
    }
    record.recordId = record.recordId.isEmpty() ? QStringLiteral("acl-new") : record.recordId;
    co_return record;
  }
  QCoro::Task<void> remove(QString) override { co_return; }

  QList<PeerAccessControlRecord> records;
  QList<PeerAccessControlRecord> saved;
  bool failNext = false;
};

class PeerAccessControlDialogTest : public ::testing::Test {
 protected:
  PeerAccessControlDialogTest() {
    core::state::attachScope(host, container);
    host.resize(800, 600);
    host.show();
  }

  static core::widgets::ResponsiveDialog* dialog() {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<core::widgets::ResponsiveDialog*>(top);
          d != nullptr && d->isVisible() && d->objectName() == QLatin1String("lan_access_control_dialog")) {
        return d;
      }
    }
    return nullptr;
  }
  static QLineEdit* field(const char* key) {
    auto* d = dialog();
    return d ? d->findChild<QLineEdit*>(QString::fromLatin1(key)) : nullptr;
  }
  static QPushButton* button(const char* key) {
    auto* d = dialog();
    return d ? d->findChild<QPushButton*>(QString::fromLatin1(key)) : nullptr;
  }
  void save() {
    button("access-control-save")->click();
    core::async::drainEvents();
    QApplication::processEvents();
  }
  [[nodiscard]] std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return container.read(core::feedback::appFeedbackProvider);
  }

  std::shared_ptr<AccessRulesFake> rules = std::make_shared<AccessRulesFake>();
  core::state::ProviderContainer container{{peerAccessControlRepositoryProvider.overrideWithValue(
      std::shared_ptr<PeerAccessControlRepository>(rules))}};
  QWidget host;
};

TEST_F(PeerAccessControlDialogTest, RefusesWhatItCannotSendThenSavesTrimmed) {
  auto shown = showPeerAccessControlDialog(&host, QString(), std::nullopt);
  core::async::drainEvents();
  ASSERT_NE(dialog(), nullptr);
  // A new rule starts on the blacklist.
  EXPECT_TRUE(button("access-control-mode-deny")->isChecked());

  // Neither a node id nor an address: a warning, nothing sent.
  save();
  EXPECT_TRUE(rules->saved.isEmpty());
  ASSERT_TRUE(lastFeedback().has_value());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::warning);

  // Addresses that are not IP literals are refused before anything is sent.
  for (const char* bad : {"192.168.1.300", "nas.local", "1.2.3"}) {
    field("access-control-ip")->setText(QString::fromLatin1(bad));
    save();
    EXPECT_TRUE(rules->saved.isEmpty()) << bad;
    EXPECT_NE(dialog(), nullptr) << bad;
  }

  // An address alone is enough; blanks around it are not sent. A failed save keeps the dialog and
  // what was typed, and the same press succeeds afterwards.
  field("access-control-ip")->setText(QStringLiteral("  2001:db8::1 "));
  rules->failNext = true;
  save();
  ASSERT_EQ(rules->saved.size(), 1);
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(field("access-control-ip")->text(), QStringLiteral("  2001:db8::1 "));
  EXPECT_TRUE(button("access-control-save")->isEnabled());

  save();
  ASSERT_EQ(rules->saved.size(), 2);
  const auto& sent = rules->saved.last();
  EXPECT_EQ(sent.ipAddress, QStringLiteral("2001:db8::1"));
  EXPECT_TRUE(sent.nodeId.isEmpty());
  EXPECT_TRUE(sent.recordId.isEmpty());
  EXPECT_EQ(sent.accessMode, PeerAccessMode::deny);
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  core::async::drainEvents();
  EXPECT_TRUE(shown.isReady());
  EXPECT_EQ(core::async::blockingWait(shown), std::optional<bool>(true));
}

TEST_F(PeerAccessControlDialogTest, AnEditedRuleKeepsItsIdAndModeAndCancelGivesNoResult) {
  PeerAccessControlRecord rule;
  rule.recordId = QStringLiteral("acl-7");
  rule.nodeId = QStringLiteral("node-7");
  rule.accessMode = PeerAccessMode::allow;
  rule.note = QStringLiteral("office");
  auto edited = showPeerAccessControlDialog(&host, QStringLiteral("Studio"), rule);
  core::async::drainEvents();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(button("access-control-mode-allow")->isChecked());
  EXPECT_EQ(field("access-control-node-id")->text(), QStringLiteral("node-7"));
  save();
  ASSERT_EQ(rules->saved.size(), 1);
  EXPECT_EQ(rules->saved[0].recordId, QStringLiteral("acl-7"));
  EXPECT_EQ(rules->saved[0].accessMode, PeerAccessMode::allow);
  EXPECT_EQ(rules->saved[0].note, QStringLiteral("office"));
  EXPECT_EQ(core::async::blockingWait(edited), std::optional<bool>(true));

  // From the peers page: the peer's node id is filled in; cancel closes without a result.
  auto added = showPeerAccessControlDialog(&host, QStringLiteral("Studio (192.168.1.20)"), std::nullopt,
                                           QStringLiteral("node-9"));
  core::async::drainEvents();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(field("access-control-node-id")->text(), QStringLiteral("node-9"));
  button("access-control-cancel")->click();
  core::async::drainEvents();
  EXPECT_EQ(core::async::blockingWait(added), std::nullopt);
  EXPECT_EQ(rules->saved.size(), 1);
}

}  // namespace
}  // namespace features::lan_sharing
