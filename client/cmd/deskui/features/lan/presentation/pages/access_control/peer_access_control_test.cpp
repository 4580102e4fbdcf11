// The access rule editor against a fake repository: what it refuses to send, what it sends
// (trimmed, with the mode the user left selected), a failed save that keeps the dialog open with
// what was typed, and an edited rule that starts on its own mode.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_list_page.h"

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include <ctime>
#include <stdexcept>
#include <utility>

namespace features::lan_sharing {
namespace {

class AccessRulesFake final : public PeerAccessControlRepository {
 public:
  QCoro::Task<QList<PeerAccessControlRecord>> list() override {
    ++lists;
    co_return std::as_const(records);  // QCoro moves from a non-const lvalue
  }
  QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString) override { co_return std::nullopt; }
  QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override {
    saved.append(record);
    if (auto gate = hold) co_await gate->wait();
    if (failNext) {
      failNext = false;
      throw LanServiceRefusal(QStringLiteral("refused"));
    }
    record.recordId = record.recordId.isEmpty() ? QStringLiteral("acl-new") : record.recordId;
    co_return record;
  }
  QCoro::Task<void> remove(QString recordId) override {
    removed.append(recordId);
    if (failRemove) throw LanServiceRefusal(QStringLiteral("refused"));
    records.removeIf([&recordId](const PeerAccessControlRecord& r) { return r.recordId == recordId; });
    co_return;
  }

  QList<PeerAccessControlRecord> records;
  QList<PeerAccessControlRecord> saved;
  bool failNext = false;
  bool failRemove = false;
  // While set, saves wait for it.
  std::shared_ptr<core::async::Completer<>> hold;
  int lists = 0;
  QStringList removed;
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

// 保存 with the node agent held: Escape, a click outside and the window's close leave the editor;
// the page it opened from then closes (the editor stays above the window) or its whole window
// closes (the editor goes with it), and the answer comes. A stored rule closes the editor; a
// refused one keeps what was typed; nothing that went is told.
TEST_F(PeerAccessControlDialogTest, AnEditorWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", stored"));
      auto* window = new QWidget;
      window->resize(800, 600);
      core::state::attachScope(*window, container);
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      core::async::drainEvents();
      auto shown = showPeerAccessControlDialog(owner, QString(), std::nullopt);
      core::async::drainEvents();
      QPointer<core::widgets::ResponsiveDialog> editor = dialog();
      ASSERT_TRUE(editor);
      field("access-control-ip")->setText(QStringLiteral("10.0.0.8"));
      rules->hold = std::make_shared<core::async::Completer<>>();
      rules->failNext = refused;
      save();
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(editor), QStringList());
      ASSERT_TRUE(editor);
      const auto told = lastFeedback();

      deskui_testing::closeOwner(windowClosed, window, owner);
      core::async::drainEvents();
      QApplication::processEvents();
      EXPECT_EQ(bool(editor), !windowClosed);
      std::exchange(rules->hold, nullptr)->complete();
      core::async::drainEvents();
      QApplication::processEvents();
      if (windowClosed) EXPECT_EQ(lastFeedback().has_value(), told.has_value()) << "nothing that went is told";
      if (!windowClosed && refused) {
        ASSERT_TRUE(editor) << "a refused save keeps the editor";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(field("access-control-ip")->text(), QStringLiteral("10.0.0.8"));
        editor->reject();
        core::async::drainEvents();
        QApplication::processEvents();
      }
      EXPECT_FALSE(editor && editor->isVisible());
      EXPECT_EQ(core::async::blockingWait(shown), !windowClosed && !refused ? std::optional<bool>(true) : std::nullopt);
      delete window;
    }
  }
}

// While the rule is on its way nothing closes the editor; a failure keeps what was typed, and an
// answer after the editor went (its window closed) touches nothing.
TEST_F(PeerAccessControlDialogTest, ASaveHoldsTheEditorAndOutlivesIt) {
  auto shown = showPeerAccessControlDialog(&host, QString(), std::nullopt);
  core::async::drainEvents();
  QPointer<core::widgets::ResponsiveDialog> editor = dialog();
  ASSERT_TRUE(editor);
  field("access-control-ip")->setText(QStringLiteral("10.0.0.8"));
  rules->hold = std::make_shared<core::async::Completer<>>();
  rules->failNext = true;
  save();
  QTest::keyClick(editor, Qt::Key_Escape);
  editor->close();
  button("access-control-cancel")->click();
  core::async::drainEvents();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isVisible());
  rules->hold->complete();
  core::async::drainEvents();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(field("access-control-ip")->text(), QStringLiteral("10.0.0.8"));
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);

  rules->hold = std::make_shared<core::async::Completer<>>();
  save();
  delete editor.data();
  rules->hold->complete();
  core::async::drainEvents();
  EXPECT_EQ(rules->saved.size(), 2);
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);  // no word for a closed editor
  EXPECT_EQ(core::async::blockingWait(shown), std::nullopt);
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

PeerAccessControlRecord accessRule(const QString& id, PeerAccessMode mode) {
  PeerAccessControlRecord r;
  r.recordId = id;
  r.nodeId = QStringLiteral("node-") + id;
  r.accessMode = mode;
  return r;
}

// Picks the second entry ("remove") of the card's menu once it is open.
void chooseRemoveInMenu() {
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(menu->actions().at(1));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
  });
}

core::widgets::ResponsiveDialog* shownConfirmation() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<core::widgets::ResponsiveDialog*>(top); d != nullptr && d->isVisible()) return d;
  }
  return nullptr;
}

// Removal asks first (Escape keeps the rule), removes and re-reads on confirmation, and a failed
// removal leaves the list as it was.
TEST_F(PeerAccessControlDialogTest, RemovalAsksFirstAndAFailureKeepsTheList) {
  rules->records = {accessRule(QStringLiteral("a"), PeerAccessMode::deny), accessRule(QStringLiteral("b"), PeerAccessMode::allow)};
  PeerAccessControlListPage page(&host);
  page.resize(800, 600);
  page.show();
  core::async::drainEvents();
  QApplication::processEvents();
  const int listed = rules->lists;
  EXPECT_GE(listed, 1);
  const auto menuOf = [&page](const char* id) {
    return page.findChild<QToolButton*>(QStringLiteral("lan_access_rule_menu_") + QLatin1String(id));
  };
  ASSERT_NE(menuOf("a"), nullptr);
  ASSERT_NE(menuOf("b"), nullptr);

  chooseRemoveInMenu();
  menuOf("a")->click();
  core::async::drainEvents();
  auto* confirm = shownConfirmation();
  ASSERT_NE(confirm, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(confirm, &escape);
  core::async::drainEvents();
  QApplication::processEvents();
  EXPECT_TRUE(rules->removed.isEmpty()) << "anything but an explicit confirmation keeps the rule";

  const auto confirmRemoval = [] {
    auto* dialog = shownConfirmation();
    ASSERT_NE(dialog, nullptr);
    QPushButton* danger = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>()) {
      if (b->property("variant").toString() == QLatin1String("danger")) danger = b;
    }
    ASSERT_NE(danger, nullptr);
    EXPECT_FALSE(danger->isDefault()) << "the destructive action is never the default";
    danger->click();
    core::async::drainEvents();
    QApplication::processEvents();
  };
  rules->failRemove = true;
  chooseRemoveInMenu();
  menuOf("a")->click();
  core::async::drainEvents();
  confirmRemoval();
  EXPECT_EQ(rules->removed, QStringList{QStringLiteral("a")});
  EXPECT_EQ(rules->lists, listed) << "a failed removal does not re-read the list";
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);

  rules->failRemove = false;
  chooseRemoveInMenu();
  menuOf("a")->click();
  core::async::drainEvents();
  confirmRemoval();
  EXPECT_EQ(rules->removed.size(), 2);
  EXPECT_GT(rules->lists, listed);
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  for (int i = 0; i < 5; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
  EXPECT_EQ(menuOf("a"), nullptr);
  EXPECT_NE(menuOf("b"), nullptr);
}

// A list read again sets the cards it has: the focused menu button, the scroll and the cards of
// the rules that stay are the same; a rule moved to the other list gets a card there.
TEST_F(PeerAccessControlDialogTest, AListReadAgainKeepsTheCardsTheFocusedMenuAndTheScroll) {
  for (int i = 0; i < 12; ++i) rules->records.append(accessRule(QStringLiteral("d%1").arg(i), PeerAccessMode::deny));
  rules->records.append(accessRule(QStringLiteral("w"), PeerAccessMode::allow));
  PeerAccessControlListPage page(&host);
  page.resize(800, 420);
  page.show();
  QApplication::setActiveWindow(&page);
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  settle();
  QPointer<QWidget> card = page.findChild<QWidget*>(QStringLiteral("lan_access_rule_d5"));
  QPointer<QToolButton> menu = page.findChild<QToolButton*>(QStringLiteral("lan_access_rule_menu_d5"));
  ASSERT_TRUE(card && menu);
  menu->setFocus();
  auto* bar = page.findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  rules->records[5].note = QStringLiteral("printer");
  rules->records[0].accessMode = PeerAccessMode::allow;
  page.findChild<QToolButton*>(QStringLiteral("access-control-refresh"))->click();
  settle();
  ASSERT_TRUE(card && menu);
  EXPECT_EQ(QApplication::focusWidget(), menu.data());
  EXPECT_EQ(bar->value(), position);
  QStringList texts;
  for (auto* t : card->findChildren<core::widgets::ElidedText*>()) {
    if (t->isVisibleTo(card)) texts << t->text();
  }
  EXPECT_TRUE(texts.contains(QString::fromUtf8("备注：printer"))) << texts.join('|').toStdString();
  auto* moved = page.findChild<QWidget*>(QStringLiteral("lan_access_rule_d0"));
  auto* whitelist = page.findChild<QWidget*>(QStringLiteral("lan_access_whitelist"));
  ASSERT_TRUE(moved && whitelist);
  EXPECT_TRUE(whitelist->isAncestorOf(moved));
}

TEST(AccessRuleTimeTest, RelativeTexts) {
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "ABC-08");  // eight hours east of UTC: a local date would be the next day
  tzset();
  const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(20, 0), Qt::UTC);
  struct Case {
    qint64 secondsAgo;
    QString text;
  };
  const QString eightDaysAgo = QStringLiteral("2026-12-08");
  for (const auto& c : {Case{-30, QString::fromUtf8("刚刚")}, Case{59, QString::fromUtf8("刚刚")},
                        Case{61 * 60, QString::fromUtf8("1 小时前")}, Case{6 * 86400 + 23 * 3600, QString::fromUtf8("6 天前")},
                        Case{8 * 86400, eightDaysAgo}}) {
    EXPECT_EQ(accessRuleRelativeTime(nullptr, now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
  }
  if (zone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", zone);
  }
  tzset();
}

}  // namespace
}  // namespace features::lan_sharing
