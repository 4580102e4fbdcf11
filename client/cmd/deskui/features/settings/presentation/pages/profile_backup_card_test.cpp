/*
 * Drives the backup card through clicks on its buttons and checks the messages, the summary, the
 * button states and the busy flag. The fixture puts a scripted backup gateway and a fake storage
 * gateway into a provider container, attaches that to a window and gives the card a picker that
 * takes its folders from a queue. A press queues a folder, clicks and then spins the event loops,
 * so a test can check the outcome on the next line. Expected texts are the built-in Chinese ones,
 * because the container supplies no i18n service.
 */
#include "features/settings/presentation/pages/profile_backup_card.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/storage_setup/domain/profile_backup_gateway.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <deque>
#include <functional>
#include <stdexcept>

namespace features::settings {
namespace {

namespace ss = features::storage_setup;
using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

// Answers without suspending, so nothing here needs a timer or a thread. Accepted submissions
// carry a task id, and the task query reports "completed" whatever id it is given, so a started
// backup or restore never stays running.
class ScriptedBackupGateway final : public ss::ProfileBackupGateway {
 public:
  QCoro::Task<ss::ProfileBackupSubmission> createProfileBackup(QString folder, QString) override {
    calls.append(QStringLiteral("create ") + folder);
    // Thrown inside a coroutine, so the exception is kept in the returned task and surfaces where
    // the task is awaited, not at the call. The call is recorded first, which means failed
    // attempts are listed too.
    if (failing == QLatin1String("create")) throw std::runtime_error("create broke");
    co_return ss::ProfileBackupSubmission{ss::ProfileBackupOutcome::accepted, QStringLiteral("t-create")};
  }
  QCoro::Task<ss::ProfileBackupInspection> inspectProfileBackup(QString folder) override {
    calls.append(QStringLiteral("inspect ") + folder);
    if (failing == QLatin1String("inspect")) throw std::runtime_error("inspect broke");
    // Returned as const, so the answer is copied and a later inspection finds the same one.
    co_return std::as_const(inspection);
  }
  QCoro::Task<ss::ProfileBackupSubmission> restoreProfileBackup(QString folder, QString) override {
    calls.append(QStringLiteral("restore ") + folder);
    if (failing == QLatin1String("restore")) throw std::runtime_error("restore broke");
    co_return ss::ProfileBackupSubmission{ss::ProfileBackupOutcome::accepted, QStringLiteral("t-restore")};
  }
  QCoro::Task<ss::StorageMaintenanceTask> getStorageMaintenanceTask(QString) override {
    co_return ss::StorageMaintenanceTask{true, QStringLiteral("completed")};
  }

  ss::ProfileBackupInspection inspection;
  QString failing;  // the operation that throws something other than a request failure
  QStringList calls;
};

// The manifest is the same for each outcome, so a refused backup also has something to put in the
// summary.
ss::ProfileBackupInspection inspected(ss::ProfileBackupOutcome outcome) {
  return {outcome, ss::ProfileBackupManifestSummary{.sourceAppVersion = QStringLiteral("2.4.0"), .totalBytes = 2048,
                                                    .fileCount = 12}};
}

class ProfileBackupCardTest : public ::testing::Test {
 protected:
  ProfileBackupCardTest() {
    // The provider holds an optional; an empty value is no message and is not recorded.
    shown_ = container.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) shown.push_back(*e);
    });
    // Followed as the settings page follows them, so that a refresh reads them again.
    follows.push_back(container.listen(ss::storageSetupStatusProvider, [](const auto&) {}));
    follows.push_back(container.listen(ss::profileStorageConfigProvider, [](const auto&) {}));
    follows.push_back(container.listen(ss::profileStorageUsageProvider, [](const auto&) {}));
    core::state::attachScope(window, container);
    // The coroutine lambda captures nothing and gets the fixture as an argument. Parameters are
    // copied into the coroutine's frame, whereas captures would stay in the lambda object.
    card = new ProfileBackupCard(core::async::bindFrame(
                                     [](auto* self, QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
                                       std::optional<QString> next;
                                       // An empty queue yields no folder, the same answer as a
                                       // cancelled picker.
                                       if (!self->folders.empty()) {
                                         next = self->folders.front();
                                         self->folders.pop_front();
                                       }
                                       co_return next;
                                     },
                                     this),
                                 &window);
    // The card starts disabled, so without this press() would fail on its first check.
    card->setCardEnabled(true);
    window.resize(800, 600);
    window.show();
    spin();
  }
  // A test that stopped early can leave the confirmation open. Rejecting it and spinning lets the
  // waiting code finish while the card, the window and the container still exist; the members are
  // destroyed only after this body.
  ~ProfileBackupCardTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
    }
    spin();
  }

  // One step can post the next one to either loop, so the two are drained in turn. The fixed
  // number of rounds also ends the wait when something keeps posting.
  static void spin() {
    for (int i = 0; i < 20; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  QPushButton* button(const char* key) const { return card->findChild<QPushButton*>(QString::fromLatin1(key)); }
  // The assertion leaves this helper only, not the calling test; the button is then not clicked
  // and a queued folder stays in the queue. Without a folder nothing is queued, which suits
  // restore, as it works on the backup inspected before.
  void press(const char* key, const QString& folder = {}) {
    if (!folder.isEmpty()) folders.push_back(folder);
    ASSERT_TRUE(button(key)->isEnabled()) << key;
    button(key)->click();
    spin();
  }
  // The confirmation is a window of its own and not a child found through the card, so the
  // top-level widgets are searched for its button.
  void confirmRestore() {
    press("profile_backup_restore");
    QPushButton* confirm = nullptr;
    for (auto* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && confirm == nullptr) {
        confirm = top->findChild<QPushButton*>(QStringLiteral("profile_backup_restore_confirm"));
      }
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    spin();
  }
  // With nothing shown, a default event makes the caller's comparison fail instead of reading the
  // back of an empty vector.
  [[nodiscard]] AppFeedbackEvent last() const { return shown.empty() ? AppFeedbackEvent{} : shown.back(); }
  // Asks for visibility relative to the card, so the state of the window around it does not
  // matter.
  [[nodiscard]] bool summaryShown() const {
    return card->findChild<QWidget*>(QStringLiteral("profile_backup_summary"))->isVisibleTo(card);
  }

  // Both gateways are declared ahead of the container, whose overrides are built from them.
  std::shared_ptr<ScriptedBackupGateway> backups = std::make_shared<ScriptedBackupGateway>();
  std::shared_ptr<ss::testing::FakeStorageSetupGateway> storage = [] {
    auto fake = std::make_shared<ss::testing::FakeStorageSetupGateway>();
    fake->answer(ss::testing::readyStatus());
    return fake;
  }();
  core::state::ProviderContainer container{
      {ss::profileBackupGatewayProvider.overrideWithValue(std::shared_ptr<ss::ProfileBackupGateway>(backups)),
       ss::storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<ss::StorageSetupGateway>(storage)),
       features::auth::isLoggedInProvider.overrideWithValue(true),
       core::connection::isConnectedProvider.overrideWithValue(true),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  std::vector<core::state::ProviderSubscription> follows;
  core::state::ProviderSubscription shown_;
  std::vector<AppFeedbackEvent> shown;
  std::deque<QString> folders;
  // Declared after the container and the folder queue, so the window and its child card are
  // destroyed before either of them.
  QWidget window;
  ProfileBackupCard* card = nullptr;
};

TEST_F(ProfileBackupCardTest, CreateInspectAnotherDevicesBackupAndACompletedRestore) {
  press("profile_backup_create", QStringLiteral("/backups/new"));
  EXPECT_EQ(backups->calls, QStringList{"create /backups/new"});
  EXPECT_EQ(last().severity, AppFeedbackSeverity::success);
  EXPECT_EQ(last().message, QStringLiteral("备份已创建"));
  EXPECT_FALSE(card->isBusy());

  // Another device's backup: its summary is shown, but it cannot be restored here.
  backups->inspection = inspected(ss::ProfileBackupOutcome::differentDevice);
  press("profile_backup_inspect", QStringLiteral("/backups/other"));
  EXPECT_EQ(last().severity, AppFeedbackSeverity::error);
  EXPECT_EQ(last().message, QStringLiteral("该备份来自另一台设备，不能在本机恢复"));
  EXPECT_TRUE(summaryShown());
  EXPECT_FALSE(button("profile_backup_restore")->isEnabled());
  // A refused backup leaves no path behind, so there is nothing a restore could start from.
  EXPECT_FALSE(card->selectedBackupPath().has_value());

  backups->inspection = inspected(ss::ProfileBackupOutcome::valid);
  press("profile_backup_inspect", QStringLiteral("/backups/mine"));
  ASSERT_TRUE(button("profile_backup_restore")->isEnabled());
  // A restore replaces the storage, so these three must be read again. The checks below ask for
  // more reads, not for an exact number, and so hold when a refresh reads twice.
  const int statusReads = storage->statusReads;
  const int configReads = storage->configReads;
  const int usageReads = storage->usageReads;
  confirmRestore();
  EXPECT_EQ(backups->calls.last(), QStringLiteral("restore /backups/mine"));
  EXPECT_GT(storage->statusReads, statusReads);
  EXPECT_GT(storage->configReads, configReads);
  EXPECT_GT(storage->usageReads, usageReads);
  EXPECT_EQ(last().severity, AppFeedbackSeverity::success);
  EXPECT_EQ(last().message, QStringLiteral("备份已恢复"));
  EXPECT_FALSE(card->isBusy());
}

// A failure that is no request failure still tells the user, and the card is idle again.
TEST_F(ProfileBackupCardTest, AFailedCreateInspectOrRestoreShowsItsMessage) {
  backups->inspection = inspected(ss::ProfileBackupOutcome::valid);
  // Restore is enabled only after a valid inspection, so one is made while no operation is set to
  // fail.
  press("profile_backup_inspect", QStringLiteral("/backups/mine"));
  // The restore step uses the selection made above, so it runs before another inspection can touch
  // it.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"create", [this] { press("profile_backup_create", QStringLiteral("/backups/new")); }},
      {"restore", [this] { confirmRestore(); }},
      {"inspect", [this] { press("profile_backup_inspect", QStringLiteral("/backups/mine")); }},
  };
  for (const auto& [operation, run] : steps) {
    SCOPED_TRACE(operation);
    backups->failing = QString::fromLatin1(operation);
    // Counted because last() would also return a message left over from an earlier step.
    const auto before = shown.size();
    run();
    ASSERT_GT(shown.size(), before) << "nothing shown";
    EXPECT_EQ(last().severity, AppFeedbackSeverity::error);
    EXPECT_FALSE(last().message.isEmpty());
    EXPECT_FALSE(last().message.contains(QStringLiteral("broke"))) << "never the failure's own text";
    EXPECT_FALSE(card->isBusy());
  }
}

}  // namespace
}  // namespace features::settings
