// The account and storage sections over answers the test changes: a changed value is set on the
// row that shows it, signing in or out adds and removes only the rows that differ, and the scroll
// around the sections and the focused row stay.

#include "features/settings/presentation/sections/account_section.h"
#include "features/settings/presentation/sections/appearance_section.h"
#include "features/settings/presentation/sections/storage_section.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/presentation/settings_hooks.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace features::settings {
namespace {

namespace ss = features::storage_setup;

// Wraps a plain value in a task that finishes without suspending, for overrides of providers that
// answer asynchronously.
template <class T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

// Bumped by the test after it changed an answer: the providers read the answers again.
const core::state::StateProvider<int> answersRevision([](core::state::Ref&) { return 0; }, {.name = "sectionsAnswers"});

// Holds both sections in a scroll area under one provider scope. The overrides read the fixture's
// fields through this, so a test edits a field and calls changed() to make the sections follow.
class SettingsSectionsTest : public ::testing::Test {
 protected:
  SettingsSectionsTest() {
    // The scope is attached before the sections are created under host, so that they can find
    // their providers.
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(&host);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    auto* above = new QWidget(content);
    above->setFixedHeight(400);  // so that the sections sit below a scrolled part
    sections->addWidget(above);
    account = new AccountSettingsSection(content);
    storage = new StorageSettingsSection(content);
    sections->addWidget(account);
    sections->addWidget(storage);
    scroll->setWidget(content);
    // The window is 360 high and the filler alone is 400, so there is always something to scroll.
    host.resize(700, 360);
    host.show();
    // A widget reports hasFocus() only while its window is active, and the focus checks depend on
    // that.
    QApplication::setActiveWindow(&host);
    settle();
  }
  // Each call sets a number not used before (0, then 1, then 2), so the providers watching the
  // revision see a change and read the fields again.
  void changed() {
    container.read(answersRevision.notifier()).setState(++revision);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
    // processEvents() does not carry out deleteLater() requests, so they are delivered here.
    // Without this, QPointers to removed rows would still be set when the tests check them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The storage rows' titles, in order.
  QStringList storageTitles() const {
    QStringList titles;
    // The card is expected to exist; its layout order is the order of the titles returned.
    auto* rows = storage->findChild<QFrame*>(QStringLiteral("settings_section_card"))->layout();
    for (int i = 0; i < rows->count(); ++i) {
      // isVisibleTo() ignores scrolling and the state of the window, so a row is left out only if
      // it, or a parent below the section, is hidden.
      if (auto* tile = qobject_cast<SettingsTile*>(rows->itemAt(i)->widget()); tile && tile->isVisibleTo(storage)) {
        titles << tile->parts().title();
      }
    }
    return titles;
  }
  // Finds a row by its shown title and gives nullptr when there is none, so callers check the
  // result before using it.
  SettingsTextRow* pathRow(const QString& title) const {
    for (auto* row : storage->findChildren<SettingsTextRow*>()) {
      if (row->parts().title() == title) return row;
    }
    return nullptr;
  }

  // The answers start as a signed-in user with every path set. Editing one has no effect on the
  // widgets until changed() is called.
  bool signedIn = true;
  QString name = QStringLiteral("Ada");
  ss::ProfileStorageConfig config{QStringLiteral("/data"), QStringLiteral("/data/ada"), {}, QStringLiteral("/models")};
  ss::ProfileStorageUsage usage{.success = true, .totalBytes = 1024};
  int revision = 0;
  // Overrides that watch answersRevision are computed again by changed(); the others, such as the
  // setup status with /meta, stay constant through a test.
  core::state::ProviderContainer container{{
      core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt),
      features::auth::isLoggedInProvider.overrideWith([this](core::state::Ref& ref) {
        (void)ref.watch(answersRevision);
        return signedIn;
      }),
      features::auth::authStatusProvider.overrideWith([this](core::state::Ref& ref) {
        (void)ref.watch(answersRevision);
        return ready(features::auth::AuthStatus{.loggedIn = signedIn, .displayName = name});
      }),
      realNameVerifiedProvider.overrideWithValue(false),
      core::services::profileIdentityScopeProvider.overrideWithValue(std::nullopt),
      ss::storageSetupStatusProvider.overrideWith(
          [](core::state::Ref&) { return ready(ss::StorageSetupStatus{.metadataRoot = QStringLiteral("/meta")}); }),
      ss::profileStorageConfigProvider.overrideWith([this](core::state::Ref& ref) {
        (void)ref.watch(answersRevision);
        return ready(std::optional<ss::ProfileStorageConfig>(config));
      }),
      ss::profileStorageUsageProvider.overrideWith([this](core::state::Ref& ref) {
        (void)ref.watch(answersRevision);
        return ready(usage);
      }),
  }};
  // Declared after the container, so it is destroyed first and the sections go while their
  // providers still exist.
  QWidget host;
  QScrollArea* scroll = nullptr;
  AccountSettingsSection* account = nullptr;
  StorageSettingsSection* storage = nullptr;
};

TEST_F(SettingsSectionsTest, NewValuesAreSetOnTheSameRowsKeepingTheFocusAndTheScroll) {
  // The widgets are held through QPointers, so the second assertion after the change shows that
  // none of them was deleted and replaced.
  QPointer<SettingsTextRow> root = pathRow(QString::fromUtf8("数据存储目录"));
  QPointer<QLabel> total = storage->findChild<QLabel*>(QStringLiteral("settings_storage_total"));
  QPointer<QLabel> shownName = account->findChild<QLabel*>(QStringLiteral("settings_account_name"));
  QPointer<QWidget> logout = account->findChild<QWidget*>(QStringLiteral("settings_account_logout"));
  ASSERT_TRUE(root && total && shownName && logout);
  EXPECT_EQ(root->value(), "/data");
  logout->setFocus();
  // setValue() clamps to the maximum, so a range of 120 or less would make the final scroll
  // comparison meaningless.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 120);
  scroll->verticalScrollBar()->setValue(120);

  // Three answers change before a single refresh, which covers both sections in one update.
  config.storageRoot = QStringLiteral("/data2");
  usage.totalBytes = 4096;
  name = QStringLiteral("Bea");
  changed();
  ASSERT_TRUE(root && total && shownName && logout);
  EXPECT_EQ(root->value(), "/data2");
  EXPECT_EQ(total->text(), formatSettingsBytes(4096));
  EXPECT_EQ(shownName->text(), "Bea");
  EXPECT_TRUE(logout->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
}

TEST_F(SettingsSectionsTest, SigningOutAndInChangesOnlyTheRowsThatDiffer) {
  // All five rows are expected when signed in; signed out, only the first stays and a hint takes
  // the place of the other four.
  const QStringList signedInRows{QString::fromUtf8("启动配置目录"), QString::fromUtf8("数据存储目录"),
                                 QString::fromUtf8("个人数据目录"), QString::fromUtf8("模型缓存目录"),
                                 QString::fromUtf8("个人数据占用")};
  EXPECT_EQ(storageTitles(), signedInRows);
  QPointer<SettingsTextRow> metadata = pathRow(QString::fromUtf8("启动配置目录"));
  QPointer<SettingsTextRow> root = pathRow(QString::fromUtf8("数据存储目录"));
  QPointer<QWidget> header = account->findChild<QWidget*>(QStringLiteral("settings_account_header"));
  QPointer<QWidget> edit = account->findChild<QWidget*>(QStringLiteral("settings_account_edit_profile"));
  ASSERT_TRUE(metadata && root && header && edit);
  scroll->verticalScrollBar()->setValue(80);

  signedIn = false;
  changed();
  EXPECT_EQ(storageTitles(), (QStringList{QString::fromUtf8("启动配置目录"), QString::fromUtf8("登录后查看个人数据")}));
  EXPECT_TRUE(metadata && header);
  // Both pointers have to be null: the rows are really deleted, not just hidden.
  EXPECT_FALSE(root || edit);
  auto* login = account->findChild<SettingsActionTile*>(QStringLiteral("settings_account_login"));
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(login->isVisibleTo(account));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 80);

  // Signing in again has to restore the same titles in the same order, while the rows that
  // survived signing out are still the same widgets.
  signedIn = true;
  changed();
  EXPECT_EQ(storageTitles(), signedInRows);
  EXPECT_TRUE(metadata && header);
  // The login row existed while signed out, so finding none now means it was removed again.
  EXPECT_EQ(account->findChild<QWidget*>(QStringLiteral("settings_account_login")), nullptr);
  // The header still leads the card, above the signed-in rows.
  auto* rows = header->parentWidget()->layout();
  // Rows added on signing in have to land after the kept header, so the header is checked at index
  // 0.
  EXPECT_EQ(rows->itemAt(0)->widget(), header.data());
  EXPECT_NE(account->findChild<QWidget*>(QStringLiteral("settings_account_logout")), nullptr);
}

// A store whose reads fail with a set failure until it is cleared; its writes are recorded.
class FailingPreferences final : public UserPreferenceStore {
 public:
  // The read is counted before the failure is thrown, so failed attempts count too. A key that is
  // not in the map gives nullopt, which is different from a failure.
  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    ++reads;
    if (readFailure) std::rethrow_exception(readFailure);
    const auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  // Writing succeeds even while reads fail, so a write that should not happen would show up in the
  // record.
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    writes << key + "=" + value;
    values[key] = value;
    co_return;
  }
  std::exception_ptr readFailure;
  // Developer mode starts as stored "true", so once reads work again the switch must turn on
  // without anything being written.
  std::map<QString, QString> values{{QString::fromLatin1(kDeveloperModeKey), QStringLiteral("true")}};
  QStringList writes;
  int reads = 0;
};

// A developer switch whose read failed is not "off": it says it could not be read, and a tap reads
// it again instead of writing the opposite of a value nobody read. An absent value is off.
TEST(DeveloperSwitchRows, ASwitchThatCannotBeReadSaysSoAndATapReadsItAgain) {
  using core::services::CommonPublicFailure;
  using core::services::CommonPublicFailureKind;
  using core::services::GrpcStatusError;
  // The first two failures use the gRPC status codes 14 (unavailable) and 4 (deadline exceeded);
  // the third is a public failure of kind internal.
  const struct {
    const char* name;
    std::exception_ptr failure;  // none: the key is absent, which is off
  } cases[] = {
      {"unavailable", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(14, "down")))},
      {"past its deadline", std::make_exception_ptr(core::services::grpcPublicFailureFromError(GrpcStatusError(4, "late")))},
      {"bad answer", std::make_exception_ptr(CommonPublicFailure(2000, CommonPublicFailureKind::internal, false))},
      {"answer without the value", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<FailingPreferences>();
    store->readFailure = c.failure;
    // Removes the stored "true", so this case reads successfully but finds no value.
    if (!c.failure) store->values.clear();
    // Each case gets its own store, container and host, so no reading carries over to the next
    // one.
    core::state::ProviderContainer container{{
        core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt),
        userPreferenceStoreProvider.overrideWithValue(std::shared_ptr<UserPreferenceStore>(store)),
    }};
    QWidget host;
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    auto* section = new AppearanceSettingsSection(&host);
    column->addWidget(section);
    host.resize(700, 600);
    host.show();
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
    auto* row = section->findChild<SettingsSwitchRow*>(QStringLiteral("settings_developer_mode_row"));
    ASSERT_NE(row, nullptr);
    // The switch shows off in all four cases; only the subtitle tells an unreadable value from an
    // absent one.
    EXPECT_FALSE(row->value());
    ASSERT_TRUE(row->toggle()->isEnabled());
    const QString unreadable = QString::fromUtf8("无法读取当前设置，点按开关重新读取");
    // Compares two booleans, so the message has to appear for each failure and must not appear for
    // the absent value.
    EXPECT_EQ(row->parts().subtitle() == unreadable, c.failure != nullptr);
    // Taken before the tap, so that the reads made while the section was being built are not
    // mistaken for the retry.
    const int reads = store->reads;
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
    if (!c.failure) {
      // Off was read: the tap writes on.
      EXPECT_EQ(store->writes, QStringList{QString::fromLatin1(kDeveloperModeKey) + "=true"});
      continue;
    }
    EXPECT_TRUE(store->writes.isEmpty()) << "nothing is written over a value nobody read";
    // The store still fails here, so the tap causes another read and the switch stays unreadable.
    EXPECT_GT(store->reads, reads);
    // Readable again: the tap that retries shows what the node agent holds.
    store->readFailure = nullptr;
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
    EXPECT_TRUE(store->writes.isEmpty());
    // The value comes from the store's "true", not from flipping the off state that was shown; the
    // empty write list above confirms it.
    EXPECT_TRUE(row->value());
    EXPECT_NE(row->parts().subtitle(), unreadable);
  }
}

}  // namespace
}  // namespace features::settings
