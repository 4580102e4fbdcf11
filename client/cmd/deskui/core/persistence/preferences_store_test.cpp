#include "core/persistence/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::persistence {
namespace {

class PreferencesStoreTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath("prefs/preferences.json"); }
  QTemporaryDir dir_;
};

TEST_F(PreferencesStoreTest, ReadsAreTyped) {
  PreferencesStore store(path());
  store.setString("s", "true");
  store.setInt("i", 3);
  store.setDouble("d", 3.0);
  store.setBool("b", true);
  store.setStringList("l", {"a", "b"});

  EXPECT_EQ(store.getBool("s"), std::nullopt);
  EXPECT_EQ(store.getString("s"), QString("true"));
  EXPECT_EQ(store.getDouble("i"), std::nullopt);
  EXPECT_EQ(store.getInt("d"), std::nullopt);
  EXPECT_EQ(store.getString("b"), std::nullopt);
  EXPECT_EQ(store.getBool("b"), true);
  EXPECT_EQ(store.getStringList("l"), QStringList({"a", "b"}));
  EXPECT_EQ(store.getInt("missing"), std::nullopt);
}

TEST_F(PreferencesStoreTest, SurvivesReopenWithFull64BitIntegers) {
  const qint64 big = 9007199254740993LL;  // not representable as a double
  {
    PreferencesStore store(path());
    ASSERT_TRUE(store.setInt("seed", big));
    ASSERT_TRUE(store.setString("name", "值"));
    ASSERT_TRUE(store.setInt("gone", 1));
    ASSERT_TRUE(store.remove("gone"));
  }
  PreferencesStore again(path());
  EXPECT_EQ(again.getInt("seed"), big);
  EXPECT_EQ(again.getString("name"), QString("值"));
  EXPECT_FALSE(again.contains("gone"));
}

TEST_F(PreferencesStoreTest, MalformedFileReadsAsEmptyAndIsReplacedOnWrite) {
  QDir().mkpath(dir_.filePath("prefs"));
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{not json");
  file.close();

  PreferencesStore store(path());
  EXPECT_TRUE(store.keys().isEmpty());
  ASSERT_TRUE(store.setBool("x", false));
  EXPECT_EQ(PreferencesStore(path()).getBool("x"), false);
}

TEST_F(PreferencesStoreTest, FailedWriteReportsFalseAndKeepsValueInMemory) {
  QFile blocker(dir_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore store(dir_.filePath("blocker/preferences.json"));
  EXPECT_FALSE(store.setInt("k", 1));
  EXPECT_EQ(store.getInt("k"), 1);
}

TEST_F(PreferencesStoreTest, SharedStoreIsMemoryOnlyUntilOpened) {
  auto& shared = PreferencesStore::shared();
  EXPECT_TRUE(shared.setInt("before", 1));
  PreferencesStore::openShared(dir_.path());
  EXPECT_FALSE(shared.contains("before"));
  ASSERT_TRUE(shared.setInt("after", 2));
  EXPECT_EQ(PreferencesStore(dir_.filePath("preferences.json")).getInt("after"), 2);
}

}  // namespace
}  // namespace core::persistence
