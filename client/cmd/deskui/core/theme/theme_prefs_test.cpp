/*
 * Tests the stored appearance choices from JSON text up to the installed theme. The notifier tests
 * use a temporary folder and a fake clock: reading a provider queues the file read, and advancing
 * the clock by zero runs it, so the states before and after loading can be checked apart. A new
 * container has new notifiers and thus plays the part of a restarted client. Folder settings, the
 * set-aside state and ThemeManager are shared by the whole process, so tests that change the
 * folder or the set-aside state put them back.
 */
#include "core/theme/theme_prefs.h"

#include "core/async/fake_clock.h"
#include "core/persistence/unreadable_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace core::theme {
namespace {

TEST(ThemePrefs, ParsesOnlyWhatWasStored) {
  // The rows fail at different points: "2" and null are no numbers, 2.0 is a number but not
  // written as an integer, 3 and -1 are integers without a mode, and [2], dark and the empty text
  // are not objects at all.
  const struct {
    const char* json;
    ThemeMode mode;
  } modes[] = {{R"({"theme_mode":2})", ThemeMode::dark},  {R"({"theme_mode":1,"x":5})", ThemeMode::light},
               {R"({"theme_mode":0})", ThemeMode::system}, {R"({"theme_mode":3})", ThemeMode::system},
               {R"({"theme_mode":-1})", ThemeMode::system}, {R"({"theme_mode":2.0})", ThemeMode::system},
               {R"({"theme_mode":"2"})", ThemeMode::system}, {R"({"theme_mode":null})", ThemeMode::system},
               {R"([2])", ThemeMode::system},              {"dark", ThemeMode::system},
               {"", ThemeMode::system}};
  for (const auto& c : modes) {
    EXPECT_EQ(parseThemeMode(c.json), c.mode) << c.json;
  }
  // The third row differs from the first only in one capital letter and must already give the
  // default.
  const struct {
    const char* json;
    AppThemeFamily family;
  } families[] = {{R"({"theme_family":"aiCore"})", AppThemeFamily::aiCore},
                  {R"({"theme_family":"minimal"})", AppThemeFamily::minimal},
                  {R"({"theme_family":"aicore"})", AppThemeFamily::minimal},
                  {R"({"theme_family":1})", AppThemeFamily::minimal},
                  {R"(["aiCore"])", AppThemeFamily::minimal}};
  for (const auto& c : families) {
    EXPECT_EQ(parseThemeFamily(c.json), c.family) << c.json;
  }
  // The exact bytes are compared, because these files must stay readable from one run to the next.
  EXPECT_EQ(encodeThemeMode(ThemeMode::dark), QByteArray(R"({"theme_mode":2})"));
  EXPECT_EQ(encodeThemeFamily(AppThemeFamily::aiCore), QByteArray(R"({"theme_family":"aiCore"})"));
}

class ThemeNotifiers : public ::testing::Test {
 protected:
  void SetUp() override { setThemePrefsFolderOverride(dir.path()); }
  // The override outranks the data folder, so leaving it in place would make the folder-moving
  // test look in the wrong directory.
  void TearDown() override { setThemePrefsFolderOverride(std::nullopt); }
  // A file that cannot be opened gives empty bytes, so a missing file shows up as a failed
  // comparison.
  QByteArray file(const char* name) {
    QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
  core::async::FakeClock fake;
  // Declared after the clock it installs, so it is destroyed first and the override never outlives
  // the clock.
  core::async::ScopedClockOverride use{fake};
};

TEST_F(ThemeNotifiers, DefaultsThenStoredValues) {
  {
    core::state::ProviderContainer container;
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
    EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::minimal);
    // Runs the reads that the two provider reads above have queued.
    fake.advance(core::async::Duration(0));
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);  // no files at all
    EXPECT_EQ(container.read(themeSeedColorProvider), 0xFF3B82F6u);
    EXPECT_EQ(container.read(fontScaleProvider), FontScale::medium);
  }
  ASSERT_TRUE(writeThemePrefsFile(kThemePrefsFile, R"({"theme_mode":2})"));
  ASSERT_TRUE(writeThemePrefsFile(kThemeFamilyPrefsFile, R"({"theme_family":"aiCore"})"));
  // The first container is gone by now; this one builds its notifiers anew and so queues reads of
  // the files just written.
  core::state::ProviderContainer container;
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);  // the first frames show the default
  EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::minimal);
  fake.advance(core::async::Duration(0));
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
  EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::aiCore);
}

// A damaged file is kept beside the new one and reported; an unknown value in an intact file is not.
TEST_F(ThemeNotifiers, DamagedFileIsSetAsideOnceAndTheDefaultApplies) {
  // What has been set aside is remembered across tests, so it is cleared before counting reports
  // and again at the end.
  core::persistence::resetSetAsideState();
  std::vector<QString> reported;
  core::persistence::setSetAsideReporter(
      [&reported](const core::persistence::SetAsideFile& f) { reported.push_back(QFileInfo(f.path).fileName()); });
  // The mode file is cut off in the middle and is no JSON, while the family file is a sound object
  // with an unknown name. Only the first may be reported.
  ASSERT_TRUE(writeThemePrefsFile(kThemePrefsFile, R"({"theme_mo)"));
  ASSERT_TRUE(writeThemePrefsFile(kThemeFamilyPrefsFile, R"({"theme_family":"other"})"));
  {
    core::state::ProviderContainer container;
    (void)container.read(themeModeProvider);
    (void)container.read(themeFamilyProvider);
    fake.advance(core::async::Duration(0));
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
    EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::minimal);
    // Saving after the damage must create a fresh file under the usual name and leave the kept
    // copy alone.
    container.read(themeModeProvider.notifier()).set(ThemeMode::dark);
  }
  EXPECT_EQ(reported, std::vector<QString>{QString::fromLatin1(kThemePrefsFile)});
  // Part of the kept file's name is not fixed, so it is found by pattern, and exactly one match is
  // expected.
  const QStringList aside = QDir(dir.path()).entryList({"theme_prefs.corrupt-*.json"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), R"({"theme_mo)");
  EXPECT_EQ(file(kThemePrefsFile), QByteArray(R"({"theme_mode":2})"));
  core::persistence::resetSetAsideState();
}

TEST_F(ThemeNotifiers, SetChangesAtOnceAndWritesTheWholeFile) {
  core::state::ProviderContainer container;
  (void)container.read(themeFamilyProvider);
  // The read queued by the line above has not run yet, so this choice is made while it is still
  // pending.
  container.read(themeFamilyProvider.notifier()).set(AppThemeFamily::aiCore);
  EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::aiCore);
  fake.advance(core::async::Duration(0));  // the pending read does not undo the choice
  EXPECT_EQ(container.read(themeFamilyProvider), AppThemeFamily::aiCore);
  EXPECT_EQ(file(kThemeFamilyPrefsFile), QByteArray(R"({"theme_family":"aiCore"})"));
  // The task is not awaited; the file is expected to be complete as soon as the call returns.
  container.read(themeModeProvider.notifier()).set(ThemeMode::light);
  EXPECT_EQ(file(kThemePrefsFile), QByteArray(R"({"theme_mode":1})"));
}

TEST_F(ThemeNotifiers, UnwritableFolderKeepsTheChoiceForTheRun) {
  // The path leads through a regular file, so the folder cannot be created whatever rights the
  // test runs with.
  setThemePrefsFolderOverride(dir.path() + QStringLiteral("/blocked/inner"));
  QFile blocker(dir.path() + QStringLiteral("/blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  core::state::ProviderContainer container;
  container.read(themeModeProvider.notifier()).set(ThemeMode::dark);
  EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
  fake.advance(core::async::Duration(0));
  // Plays the next start: nothing was stored, so the choice made above must not be found.
  core::state::ProviderContainer restarted;
  (void)restarted.read(themeModeProvider);
  fake.advance(core::async::Duration(0));
  EXPECT_EQ(restarted.read(themeModeProvider), ThemeMode::system);
}

// Earlier versions kept the choices in the platform's application-data folder: they move into the
// data folder once, and a choice the data folder already holds wins.
TEST(ThemePrefs, ChoicesMoveIntoTheDataFolderOnce) {
  // A plain test without the fixture, because the fixture's override would hide the data folder
  // being tested.
  QTemporaryDir legacy;
  QTemporaryDir data;
  // ASSERT_TRUE returns from the function it stands in and needs one returning void. On failure it
  // leaves only this lambda. The file is flushed and closed when f goes out of scope.
  auto put = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  put(legacy.filePath(kThemePrefsFile), encodeThemeMode(ThemeMode::dark));
  put(legacy.filePath(kThemeFamilyPrefsFile), encodeThemeFamily(AppThemeFamily::aiCore));
  // With the family in both folders and the mode only in the legacy one, a single call shows both
  // outcomes.
  put(data.filePath(kThemeFamilyPrefsFile), encodeThemeFamily(AppThemeFamily::minimal));
  useThemePrefsDataFolder(data.path(), legacy.path());
  EXPECT_EQ(themePrefsFolder(), data.path());
  // If the read failed, the empty bytes would parse as system and the comparison would fail.
  EXPECT_EQ(parseThemeMode(readThemePrefsFile(kThemePrefsFile).value_or(QByteArray())), ThemeMode::dark);
  EXPECT_FALSE(QFile::exists(legacy.filePath(kThemePrefsFile)));
  EXPECT_EQ(parseThemeFamily(readThemePrefsFile(kThemeFamilyPrefsFile).value_or(QByteArray())), AppThemeFamily::minimal);
  EXPECT_TRUE(QFile::exists(legacy.filePath(kThemeFamilyPrefsFile)));
  // Forgets the temporary folder, which is deleted when the test ends; with no legacy folder given
  // the call returns before moving anything.
  useThemePrefsDataFolder(QString(), QString());
}

TEST_F(ThemeNotifiers, BindingInstallsTheChosenThemes) {
  core::state::ProviderContainer container;
  // The binding is held to the end, since the two changes below reach the manager only while its
  // subscriptions live.
  const ThemeBinding binding = bindThemeManager(container);
  container.read(themeFamilyProvider.notifier()).set(AppThemeFamily::aiCore);
  container.read(themeModeProvider.notifier()).set(ThemeMode::dark);
  // Works with or without a QApplication: when nothing could be installed, current() answers with
  // the theme that mode picks.
  const auto current = ThemeManager::instance().current();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->family, AppThemeFamily::aiCore);
  EXPECT_EQ(current->scheme.primary, 0xFF7C8CFFu);
}

}  // namespace
}  // namespace core::theme
