/*
 * Drives the page against a real log service and preferences store in a temporary folder. The
 * fixture starts the service, attaches a scope and shows the page; its helpers then read or
 * operate the dropdowns by object name. The tests check which preference each choice writes and
 * that a key in a log file doesn't reach the preview.
 */
#include "features/settings/presentation/pages/log_settings_page.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/app_log_config.h"
#include "core/log/app_log_service.h"
#include "core/persistence/preferences_store.h"
#include "core/state/consumer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace features::settings {
namespace {

// A finished step may queue the next one, so a single pass isn't enough. Each turn drains the core
// loop and then handles pending Qt events for at most 10 ms.
void spin(int turns = 30) {
  for (int i = 0; i < turns; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

class LogSettingsPageTest : public ::testing::Test {
 protected:
  // The service has to be initialised and the scope attached before the page is made, since the
  // page loads its first snapshot when it is attached.
  void SetUp() override {
    service.output().setConsoleSink(nullptr);
    core::async::blockingWait(service.initialize(dir.path()));
    core::state::attachScope(host, scope);
    page = new LogSettingsPage(&service, &host);
    host.resize(900, 900);
    host.show();
    spin();
  }

  QStringList items(const char* key) {
    auto* combo = page->findChild<QComboBox*>(QString::fromLatin1(key));
    EXPECT_NE(combo, nullptr) << key;
    QStringList labels;
    // EXPECT_NE doesn't end the helper, so the loop tests combo itself and a missing dropdown
    // yields an empty list.
    for (int i = 0; combo && i < combo->count(); ++i) {
      labels << combo->itemText(i);
    }
    return labels;
  }

  void choose(const char* key, int index) {
    auto* combo = page->findChild<QComboBox*>(QString::fromLatin1(key));
    ASSERT_NE(combo, nullptr) << key;
    combo->setCurrentIndex(index);
    // setCurrentIndex() doesn't emit activated, the signal the page saves on, so it is emitted by
    // hand.
    emit combo->activated(index);
    // The log's files are handled on a thread of their own: the save completes once its queue has run.
    core::async::blockingWait(service.output().idle());
    spin();
  }

  // The order of these members matters: prefs needs the path of dir, and service needs prefs.
  // Destruction runs backwards, so host takes the page down while the service it points to still
  // exists.
  QTemporaryDir dir;
  core::persistence::PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
  core::log::AppLogService service{prefs};
  core::state::ProviderContainer scope{{}};
  QWidget host;
  LogSettingsPage* page = nullptr;
};

TEST_F(LogSettingsPageTest, TheChoicesAndThePreferenceKeysTheyWrite) {
  EXPECT_EQ(items("log_settings_level"), (QStringList{"TRACE", "DEBUG", "INFO", "WARNING", "ERROR"}));
  EXPECT_EQ(items("log_settings_max_size"), (QStringList{"5 MB", "10 MB", "20 MB", "50 MB"}));
  EXPECT_EQ(items("log_settings_file_count").size(), 3);
  EXPECT_EQ(items("log_settings_retention").size(), 3);

  choose("log_settings_level", 1);
  EXPECT_EQ(prefs.getString(core::log::kLogLevelKey), QStringLiteral("debug"));
  choose("log_settings_max_size", 3);
  EXPECT_EQ(prefs.getInt(core::log::kLogMaxFileSizeMbKey), 50);
  choose("log_settings_file_count", 2);
  EXPECT_EQ(prefs.getInt(core::log::kLogRetainedFilesKey), 10);
  choose("log_settings_retention", 0);
  EXPECT_EQ(prefs.getInt(core::log::kLogRetentionDaysKey), 7);
  // The level chosen first has survived three later saves, which shows that each save changes one
  // setting and keeps the others.
  EXPECT_EQ(service.config().level, core::log::AppLogLevel::debug);
}

TEST_F(LogSettingsPageTest, ThePreviewShowsSanitisedTextOnly) {
  ASSERT_TRUE(service.folder());
  // A line that reached the file without the writer's redaction (another writer's, or an old one).
  QFile raw(QDir(*service.folder()).filePath(QStringLiteral("node_agent.log")));
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  raw.write("2026-12-15 INFO call with api_key=sk-live-1234567890abcdef done\n");
  // Closing flushes the buffered line to disk before the refresh reads it. The page's first
  // snapshot was taken in SetUp(), before this file was written, so a new one is requested.
  raw.close();
  core::async::blockingWait(page->refresh());
  spin();
  auto* preview = page->findChild<QPlainTextEdit*>(QStringLiteral("log_settings_preview"));
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->toPlainText().contains(QStringLiteral("sk-live-1234567890abcdef")))
      << preview->toPlainText().toStdString();
}

}  // namespace
}  // namespace features::settings
