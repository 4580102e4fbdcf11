/*
 * Runs the log service against temporary directories and its own preference stores, so the shared
 * instance is not involved. The tests follow the service's life: first start with partly unusable
 * preferences, start over a damaged settings copy, a change of settings, a start without a data
 * directory and a start that must fail. Results are read back from the files, the store and the
 * output's configuration. The asynchronous calls are run to their end with blockingWait before
 * anything is checked.
 */
#include "core/log/app_log_service.h"

#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::log {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  // The marker keeps a file that cannot be opened apart from an empty one when a comparison fails.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(AppLogService, InitializeReadsPreferencesAndWritesSettingsCopy) {
  QTemporaryDir dir;
  persistence::PreferencesStore prefs(dir.filePath("preferences.json"));
  prefs.setBool(kLogFileEnabledKey, false);
  prefs.setString(kLogLevelKey, "verbose");  // not one of the five names
  prefs.setInt(kLogRetainedFilesKey, 3);
  prefs.setString(kLogRetentionDaysKey, "7");  // wrong type reads as absent

  AppLogService service(prefs);
  service.output().setConsoleSink(nullptr);
  async::blockingWait(service.initialize(dir.path()));
  // Only the switch and the file count come from the store. The unknown level name and the
  // retention stored as text fall back to info and 14, and the absent size to 10.
  EXPECT_EQ(service.config(), (AppLogConfig{.fileLoggingEnabled = false, .level = AppLogLevel::info,
                                            .maxFileSizeMb = 10, .retainedFiles = 3, .retentionDays = 14}));
  EXPECT_EQ(service.folder(), dir.filePath("logs"));
  EXPECT_EQ(readAll(dir.filePath("logs/logging.json")),
            R"({"enabled":false,"level":"info","maxFileSizeMb":10,"retainedFiles":3,"retentionDays":14})");
  // No temporary file may stay behind after the copy has been swapped in.
  EXPECT_FALSE(QFile::exists(dir.filePath("logs/logging.json.tmp")));
}

TEST(AppLogService, AnUnreadableSettingsCopyIsKeptAsideBeforeTheNewOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("logs")));
  QFile broken(dir.filePath("logs/logging.json"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Cut off in the middle of "true", so the parser reports an error, as after an interrupted
  // write.
  broken.write("{\"enabled\": tr");
  broken.close();
  // Called before and after the test, so that set-aside state is not carried over between tests.
  persistence::resetSetAsideState();
  persistence::PreferencesStore prefs(dir.filePath("preferences.json"));
  AppLogService service(prefs);
  service.output().setConsoleSink(nullptr);
  async::blockingWait(service.initialize(dir.path()));
  const QStringList kept = QDir(dir.filePath("logs")).entryList({"logging.corrupt-*.json"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readAll(dir.filePath("logs/" + kept[0])), "{\"enabled\": tr");
  // The new copy is built from the preferences, which are empty here, so it starts with the
  // default true and takes nothing from the broken text.
  EXPECT_TRUE(readAll(dir.filePath("logs/logging.json")).startsWith("{\"enabled\":true"));
  persistence::resetSetAsideState();
}

TEST(AppLogService, UpdateConfigStoresAppliesAndCopies) {
  QTemporaryDir dir;
  persistence::PreferencesStore prefs(dir.filePath("preferences.json"));
  AppLogService service(prefs);
  service.output().setConsoleSink(nullptr);
  async::blockingWait(service.initialize(dir.path()));

  // Two fields change; the comparisons below also prove that the other three keep their values.
  const AppLogConfig next = service.config().copyWith({.level = AppLogLevel::debug, .retentionDays = 2});
  async::blockingWait(service.updateConfig(next));
  EXPECT_EQ(service.config(), next);
  EXPECT_EQ(service.output().config(), next);
  EXPECT_EQ(prefs.getString(kLogLevelKey), QString("debug"));
  EXPECT_EQ(prefs.getInt(kLogRetentionDaysKey), 2);
  // Never changed here, yet stored: updateConfig writes all five settings, not just the differing
  // ones.
  EXPECT_EQ(prefs.getBool(kLogFileEnabledKey), true);
  EXPECT_EQ(readAll(dir.filePath("logs/logging.json")),
            R"({"enabled":true,"level":"debug","maxFileSizeMb":10,"retainedFiles":5,"retentionDays":2})");
}

TEST(AppLogService, WithoutDataDirectoryStaysOnConsole) {
  persistence::PreferencesStore prefs;
  AppLogService service(prefs);
  async::blockingWait(service.initialize(std::nullopt));
  // No folder is set, so the snapshot below is the empty one made by the service itself.
  EXPECT_FALSE(service.folder());
  EXPECT_EQ(async::blockingWait(service.snapshot()), AppLogSnapshot{});
}

TEST(AppLogService, InitializeFailsWhenFolderCannotBeMade) {
  QTemporaryDir dir;
  // A plain file stands where the data directory should be, so "logs" cannot be created below it.
  QFile blocker(dir.filePath("data"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  persistence::PreferencesStore prefs;
  AppLogService service(prefs);
  EXPECT_ANY_THROW(async::blockingWait(service.initialize(dir.filePath("data"))));
}

}  // namespace
}  // namespace core::log
