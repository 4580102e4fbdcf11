/*
 * Tests drive the set-up page, its texts and the profile storage figures, with a fake gateway in
 * place of the real one. The fixture puts that gateway into a provider container, attaches the
 * page to it and hands the page a completion callback and a picker whose results the test sets. A
 * test prepares the gateway's next answer, clicks or types, and lets drainEvents run the pending
 * coroutines before it looks at the texts, the buttons and the gateway's counters. The figures
 * tests need no page: they use the providers directly on containers of their own.
 */
#include "features/storage_setup/presentation/storage_setup_page.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/storage_setup/testing/storage_setup_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <system_error>

namespace features::storage_setup {
namespace {

using testing::FakeStorageSetupGateway;

// Units step by 1024: 1023 still prints as whole bytes, 1536 / 1024 gives 1.5 KB. TB is the
// largest unit, so 3 << 50 bytes come out as 3072.0 TB instead of moving on to a further unit.
TEST(StorageSetupTexts, SizesInBinaryUnits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  for (const Case& c : {Case{1, "1 B"}, Case{1023, "1023 B"}, Case{1536, "1.5 KB"},
                        Case{1610612736, "1.5 GB"}, Case{std::int64_t(5) << 40, "5.0 TB"},
                        Case{std::int64_t(3) << 50, "3072.0 TB"}}) {
    EXPECT_EQ(formatStorageBytes(c.bytes), c.text) << c.bytes;
  }
  // With no container for the texts, the expected strings are the fallbacks built into the outcome
  // tables. An outcome that both steps share has to read the same in both, which these lines pin
  // for notWritable and filesystemError, while alreadyInitialized has a text of its own.
  EXPECT_EQ(initializationOutcomeText(nullptr, StorageRootInitializationOutcome::notWritable),
            validationOutcomeText(nullptr, StorageRootValidationOutcome::notWritable));
  EXPECT_EQ(initializationOutcomeText(nullptr, StorageRootInitializationOutcome::filesystemError),
            QString::fromUtf8("无法访问该目录，请检查磁盘后重试"));
  EXPECT_EQ(initializationOutcomeText(nullptr, StorageRootInitializationOutcome::alreadyInitialized),
            QString::fromUtf8("数据存储目录已就绪"));
}

// Members are destroyed in reverse order: the page goes first, then the status subscription, the
// container and the gateway, so the page never outlives the container it is attached to. Keep that
// order when adding members.
class StorageSetupPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        core::connection::isConnectedProvider.overrideWithValue(true),
        storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
    });
    // The answer has to be in place before the listen below, which may already read the status.
    gateway->answer(testing::setupRequiredStatus());
    // The subscription is a member so that the status stays followed for the whole test; the
    // re-read after an initialisation is counted on it.
    statusFollow = container->listen(storageSetupStatusProvider, [](const auto&) {});
    // Both callbacks are coroutines written without captures. The fixture arrives as the parameter
    // self, which is copied into the coroutine frame, whereas a capture would live in the lambda
    // object and be lost with it.
    page = std::make_unique<StorageSetupPage>(
        core::async::bindFrame(
            [](auto* self) -> QCoro::Task<> {
              ++self->completions;
              co_return;
            },
            this),
        core::async::bindFrame(
            [](auto* self, QWidget*, QString title) -> QCoro::Task<std::optional<QString>> {
              self->pickerTitle = title;
              // An exception thrown in the coroutine is kept in its task and reaches the page
              // where it awaits the picker.
              if (self->pickerFails) {
                throw std::system_error(std::make_error_code(std::errc::no_such_device));
              }
              co_return self->picked;
            },
            this));
    core::state::attachScope(*page, *container);
    page->resize(800, 700);
    page->show();
    core::async::drainEvents();
  }
  StorageSetupNotifier& notifier() { return container->read(storageSetupNotifierProvider.notifier()); }
  QPushButton* button(const char* key) { return page->findChild<QPushButton*>(key); }
  QLineEdit* path() { return page->findChild<QLineEdit*>("storage_setup_path_input"); }
  // A failed ASSERT leaves only this helper, not the calling test. QPushButton::click does nothing
  // on a disabled button, so a test that clicks one sees no request at the gateway.
  void click(const char* key) {
    ASSERT_NE(button(key), nullptr) << key;
    button(key)->click();
    core::async::drainEvents();
  }
  // Hidden panels are still children of the page, so their labels are found too and have to be
  // filtered out. isVisibleTo asks whether a label would show along with the page, whatever the
  // state of the window. The texts come in the order of the child widgets.
  QStringList feedback() {
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>("storage_setup_feedback_text")) {
      if (label->isVisibleTo(page.get())) texts << label->text();
    }
    return texts;
  }

  std::shared_ptr<FakeStorageSetupGateway> gateway = std::make_shared<FakeStorageSetupGateway>();
  std::unique_ptr<core::state::ProviderContainer> container;
  core::state::ProviderSubscription statusFollow;
  std::unique_ptr<StorageSetupPage> page;
  int completions = 0;
  std::optional<QString> picked;
  bool pickerFails = false;
  QString pickerTitle;
};

// Follows the whole successful path: type, validate, edit, validate again with Return, initialise,
// recheck, and start over with another edit.
TEST_F(StorageSetupPageTest, ValidatedTrimmedPathInitialisesAndContinues) {
  EXPECT_FALSE(button("storage_setup_initialize")->isEnabled());
  QTest::keyClicks(path(), QStringLiteral("  /data/corvane "));
  click("storage_setup_validate_directory");
  EXPECT_EQ(gateway->validatedPaths, QStringList{"/data/corvane"});
  ASSERT_EQ(feedback().size(), 1);
  EXPECT_EQ(feedback()[0], QString::fromUtf8("目录可用\n路径：/data/corvane\n状态：将创建 / 可写\n可用空间：1.5 KB"));
  EXPECT_TRUE(page->canInitialize());
  EXPECT_TRUE(button("storage_setup_initialize")->isEnabled());

  // Any edit clears the results until the next validation.
  QTest::keyClick(path(), Qt::Key_Backspace);
  // Backspace removed just the trailing space, so the trimmed path is still /data/corvane. The
  // results are cleared all the same, because any change of the text counts, not only a change of
  // the trimmed path.
  core::async::drainEvents();
  EXPECT_FALSE(button("storage_setup_initialize")->isEnabled());
  EXPECT_TRUE(feedback().isEmpty());
  QTest::keyClicks(path(), QStringLiteral(" "));
  QTest::keyClick(path(), Qt::Key_Return);
  core::async::drainEvents();
  // Return in the field validates just as the button does: one request from the click, one from
  // the key.
  EXPECT_EQ(gateway->validatedPaths.size(), 2);

  // The fixture's own listening has already caused reads, so only the difference to this count
  // says anything.
  const int readsBefore = gateway->statusReads;
  click("storage_setup_initialize");
  EXPECT_EQ(gateway->initializedPaths, QStringList{"/data/corvane"});
  EXPECT_EQ(completions, 1);
  EXPECT_GT(gateway->statusReads, readsBefore);  // the status was read again
  EXPECT_TRUE(feedback().last().startsWith(QString::fromUtf8("数据存储目录已初始化\nnode_agent 正在启动")));
  EXPECT_FALSE(button("storage_setup_initialize")->isVisible());
  ASSERT_TRUE(button("storage_setup_recheck")->isVisible());
  // The field stays open after success, which the edit at the end of this test relies on.
  EXPECT_TRUE(path()->isEnabled());
  const int reconnectsBefore = gateway->reconnects;
  click("storage_setup_recheck");
  EXPECT_EQ(gateway->reconnects, reconnectsBefore + 1);
  // An edit after the initialisation returns the page to its start.
  QTest::keyClicks(path(), QStringLiteral("x"));
  // The edit drops the initialisation result, which brings the initialise button back in place of
  // the recheck. It is disabled because the validation was dropped as well.
  core::async::drainEvents();
  EXPECT_TRUE(button("storage_setup_initialize")->isVisible());
  EXPECT_FALSE(button("storage_setup_initialize")->isEnabled());
}

TEST_F(StorageSetupPageTest, NegativeOutcomesAndFailedRequestsShowTheirTexts) {
  // The fields after the path tell whether the directory exists, whether it can be written and how
  // many bytes are free. With 0 free bytes the message has no line for the space. The path shown
  // is the one in the answer, /ro, although the field is empty.
  gateway->validation = {StorageRootValidationOutcome::notWritable, "/ro", true, false, 0};
  click("storage_setup_validate_directory");
  EXPECT_EQ(gateway->validatedPaths, QStringList{""});  // an empty field is sent as it is
  EXPECT_EQ(feedback(), QStringList{QString::fromUtf8("目录不可写，请检查权限\n路径：/ro\n状态：已存在 / 不可写")});
  EXPECT_FALSE(button("storage_setup_initialize")->isEnabled());

  gateway->failValidation = true;
  click("storage_setup_validate_directory");
  // One text only: the earlier outcome for /ro is gone, since a failed request leaves no
  // validation behind.
  EXPECT_EQ(feedback(), QStringList{QString::fromUtf8("暂时无法校验目录，请重试")});
  EXPECT_EQ(notifier().state().requestFailure, StorageSetupRequestFailure::validationUnavailable);

  gateway->failValidation = false;
  gateway->validation = {StorageRootValidationOutcome::valid, "/data", false, true, 0};
  QTest::keyClicks(path(), QStringLiteral("/data"));
  click("storage_setup_validate_directory");
  gateway->failInitialization = true;
  click("storage_setup_initialize");
  // The validation stays and the button stays enabled for a retry.
  EXPECT_EQ(feedback().size(), 2);
  // Index 1 because the validation message comes first and the failure follows it.
  EXPECT_EQ(feedback()[1], QString::fromUtf8("暂时无法初始化目录，请重试"));
  EXPECT_TRUE(button("storage_setup_initialize")->isEnabled());
  EXPECT_EQ(completions, 0);

  gateway->failInitialization = false;
  // This is an answer, not a failed request: it is kept as the initialisation result, but does not
  // count as success. So its text is shown, the completion callback is not awaited and the button
  // stays enabled.
  gateway->initialization = {StorageRootInitializationOutcome::alreadyConfiguredDifferentRoot};
  click("storage_setup_initialize");
  EXPECT_EQ(feedback().last(), QString::fromUtf8("数据存储目录已经配置，如需更换请在设置中迁移"));
  EXPECT_TRUE(button("storage_setup_initialize")->isEnabled());
  EXPECT_EQ(completions, 0);
}

// Three picks in a row: a chosen directory, a cancelled picker and one that throws.
TEST_F(StorageSetupPageTest, PickedDirectoryIsValidatedAtOnceAndAFailedPickerSaysSo) {
  picked = QStringLiteral("/home/u/数据");
  click("storage_setup_pick_directory");
  EXPECT_EQ(pickerTitle, QString::fromUtf8("选择数据存储目录"));
  EXPECT_EQ(path()->text(), QString::fromUtf8("/home/u/数据"));
  // Nobody clicked validate: picking a directory sends the request by itself, and exactly once.
  EXPECT_EQ(gateway->validatedPaths, QStringList{QString::fromUtf8("/home/u/数据")});

  picked.reset();  // cancelled: nothing changes
  click("storage_setup_pick_directory");
  EXPECT_EQ(gateway->validatedPaths.size(), 1);

  // The capture has to exist before the failing pick, or the log line would be missed.
  core::connection::testing::LogCapture log;
  pickerFails = true;
  click("storage_setup_pick_directory");
  EXPECT_TRUE(feedback().contains(QString::fromUtf8("无法打开目录选择器，请重试。")));
  EXPECT_EQ(log.containing(QStringLiteral("[StorageSetup] - 目录选择器调用失败: code=")).size(), 1);
  // The pick button has to come back after the exception, otherwise the user could not try again.
  EXPECT_TRUE(button("storage_setup_pick_directory")->isEnabled());
  QTest::keyClicks(path(), QStringLiteral("x"));
  core::async::drainEvents();
  EXPECT_FALSE(feedback().contains(QString::fromUtf8("无法打开目录选择器，请重试。")));
}

// Validating from the keyboard in a short window: the messages change on the same panels while
// the field keeps the focus and what was typed, and the page stays scrolled where it was.
TEST_F(StorageSetupPageTest, MessagesChangeInPlaceWhileTheFieldKeepsTheFocus) {
  // At a height of 260 the content no longer fits and the page must scroll; the assertion on the
  // maximum makes sure of that, as the test would prove nothing without a scroll range.
  page->resize(800, 260);
  core::async::drainEvents();
  auto* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  path()->setFocus();
  QTest::keyClicks(path(), QStringLiteral("/data"));
  gateway->validation = {StorageRootValidationOutcome::notWritable, "/data", true, false, 0};
  QTest::keyClick(path(), Qt::Key_Return);
  core::async::drainEvents();
  ASSERT_EQ(feedback().size(), 1);
  // A QPointer turns null when its label is destroyed. If the page rebuilt its messages instead of
  // updating them, the check after the second validation would fail.
  QPointer<QLabel> shown;
  for (auto* label : page->findChildren<QLabel*>("storage_setup_feedback_text")) {
    if (label->isVisibleTo(page.get())) shown = label;
  }
  ASSERT_TRUE(shown);
  // The middle of the range, so that a jump to the top or to the bottom would both be noticed.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  // The second validation passes through a loading state without any result before the new answer
  // arrives. Neither that step nor the changed text may move the focus, the typed path or the
  // scroll position.
  gateway->validation = {StorageRootValidationOutcome::valid, "/data", true, true, 0};
  QTest::keyClick(path(), Qt::Key_Return);
  core::async::drainEvents();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->isVisibleTo(page.get()));
  EXPECT_EQ(shown->text(), QString::fromUtf8("目录可用\n路径：/data\n状态：已存在 / 可写"));
  EXPECT_TRUE(path()->hasFocus());
  EXPECT_EQ(path()->text(), QStringLiteral("/data"));
  EXPECT_EQ(bar->value(), position);
}

// Both conditions are needed: a login alone or ready storage alone measures nothing. The
// unmeasured cases answer an empty usage and no config instead of failing.
TEST(ProfileStorageFigures, OnlyASignedInProfileOnReadyStorageIsMeasured) {
  struct Case {
    const char* name;
    bool signedIn;
    StorageSetupStatus status;
    bool measured;
  };
  for (const Case& c : {Case{"signed out", false, testing::readyStatus(), false},
                        Case{"storage starting", true, testing::startingStatus(), false},
                        Case{"signed in, ready", true, testing::readyStatus(), true}}) {
    auto gateway = std::make_shared<FakeStorageSetupGateway>();
    gateway->answer(c.status);
    core::state::ProviderContainer scope({
        core::connection::isConnectedProvider.overrideWithValue(true),
        features::auth::isLoggedInProvider.overrideWithValue(c.signedIn),
        storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
    });
    const auto usage = core::async::blockingWait(scope.read(profileStorageUsageProvider.future()));
    const auto config = core::async::blockingWait(scope.read(profileStorageConfigProvider.future()));
    EXPECT_EQ(usage, c.measured ? gateway->usage : ProfileStorageUsage::empty()) << c.name;
    EXPECT_EQ(config, c.measured ? gateway->config : std::nullopt) << c.name;
    // The sum is 2 when usage and config were read once each. 0 proves that the gateway was not
    // asked at all, which the empty values alone would not show.
    EXPECT_EQ(gateway->usageReads + gateway->configReads, c.measured ? 2 : 0) << c.name;
  }
}

// The gateway answers here without throwing, but with success false. Taking that answer would show
// the user a usage of zero, so the provider has to turn it into an exception.
TEST(ProfileStorageFigures, AnUnmeasuredUsageAnswerIsAFailureNotZeroBytes) {
  auto gateway = std::make_shared<FakeStorageSetupGateway>();
  gateway->answer(testing::readyStatus());
  gateway->usage = ProfileStorageUsage{.success = false, .message = QStringLiteral("disk busy")};
  core::state::ProviderContainer scope({
      core::connection::isConnectedProvider.overrideWithValue(true),
      features::auth::isLoggedInProvider.overrideWithValue(true),
      storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
  });
  // The same failure the wire mapping makes of an answer without error.
  const auto expected = core::services::commonPublicFailureFromError(nullptr);
  // The expected failure was built from no error at all, so the gateway's own message, "disk
  // busy", plays no part in the comparison.
  try {
    (void)core::async::blockingWait(scope.read(profileStorageUsageProvider.future()));
    ADD_FAILURE() << "an unmeasured answer was taken";
  } catch (const core::services::CommonPublicFailure& e) {
    EXPECT_EQ(e.code(), expected.code());
    EXPECT_EQ(e.kind(), expected.kind());
    EXPECT_EQ(e.retryable(), expected.retryable());
    EXPECT_EQ(e.safeFallbackMessage(), expected.safeFallbackMessage());
  }
}

TEST(ProfileStorageFigures, ASuccessfulInitialisationMeasuresAgain) {
  auto gateway = std::make_shared<FakeStorageSetupGateway>();
  gateway->answer(testing::readyStatus());
  core::state::ProviderContainer scope({
      core::connection::isConnectedProvider.overrideWithValue(true),
      features::auth::isLoggedInProvider.overrideWithValue(true),
      storageSetupGatewayProvider.overrideWithValue(std::shared_ptr<StorageSetupGateway>(gateway)),
  });
  // The two subscriptions keep the figures followed, so an invalidation leads to a new read
  // without the test asking for one.
  auto followUsage = scope.listen(profileStorageUsageProvider, [](const auto&) {});
  auto followConfig = scope.listen(profileStorageConfigProvider, [](const auto&) {});
  core::async::drainEvents();
  ASSERT_EQ(gateway->usageReads, 1);
  auto& notifier = scope.read(storageSetupNotifierProvider.notifier());
  // A negative outcome leaves the figures alone, so the count stays at 1.
  gateway->initialization = {StorageRootInitializationOutcome::notWritable};
  (void)core::async::blockingWait(notifier.initializeRoot("/data"));
  core::async::drainEvents();
  EXPECT_EQ(gateway->usageReads, 1);
  // alreadyInitialized counts as success too, so both figures are invalidated and each count goes
  // from 1 to 2.
  gateway->initialization = {StorageRootInitializationOutcome::alreadyInitialized};
  (void)core::async::blockingWait(notifier.initializeRoot("/data"));
  core::async::drainEvents();
  EXPECT_EQ(gateway->usageReads, 2);
  EXPECT_EQ(gateway->configReads, 2);
}

// The state is still the initial one, so clearValidation returns before it sets anything and the
// listener is not called.
TEST_F(StorageSetupPageTest, ClearingNothingPublishesNothing) {
  int changes = 0;
  auto sub = container->listen(storageSetupNotifierProvider, [&](const StorageSetupActionState&) { ++changes; });
  notifier().clearValidation();
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace features::storage_setup
