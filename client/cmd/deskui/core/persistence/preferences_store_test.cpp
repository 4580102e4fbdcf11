/*
 * Exercises the store against real files in a temporary directory. Several cases write through one
 * store and then open a second one on the same path, so the check sees what reached the disk and
 * not the first store's memory. Coalesced writes are followed through outcome(), whose result
 * stays empty until the write has settled; async::drainEvents() runs the posted write where a test
 * wants the turn to end.
 */
#include "core/persistence/preferences_store.h"

#include "core/async/event_loop.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace core::persistence {
namespace {

// The answer of a coalesced write once it has one.
std::shared_ptr<std::optional<bool>> outcome(QCoro::Task<bool> task) {
  // The lambda takes the task and the result as parameters, not captures: parameters live in the
  // coroutine frame, while captures would go with the temporary lambda at the end of this
  // statement, before a pending task resumes.
  auto out = std::make_shared<std::optional<bool>>();
  [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> o) -> QCoro::Task<> { *o = co_await t; }(
      std::move(task), out);
  return out;
}

class PreferencesStoreTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath("prefs/preferences.json"); }
  QTemporaryDir dir_;
};

TEST_F(PreferencesStoreTest, ReadsAreTyped) {
  PreferencesStore store(path());
  // Text that spells a bool, and 3 against 3.0, are the tempting conversions; the stored type
  // decides, so none of them may be read across.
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
  // 2^53 + 1: passing through a double would round it to 9007199254740992 and fail the check after
  // reopening.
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

// A damaged file reads as empty, but its bytes stay beside the new file and the fault is reported once.
TEST_F(PreferencesStoreTest, UnreadableFileIsSetAsideReportedOnceAndStartsEmpty) {
  const std::pair<const char*, QByteArray> cases[] = {
      {"truncated", R"({"a": {"type": "bool", "val)"}, {"empty", ""}, {"array", "[1, 2]"}, {"text", "not json"}};
  for (const auto& [name, bytes] : cases) {
    // Drops the previous round's reporter, which refers to a vector that no longer exists, and any
    // path closed to writes.
    resetSetAsideState();
    std::vector<SetAsideFile> reports;
    setSetAsideReporter([&reports](const SetAsideFile& f) { reports.push_back(f); });
    QDir(dir_.filePath("prefs")).removeRecursively();
    QDir().mkpath(dir_.filePath("prefs"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    PreferencesStore store(path());
    EXPECT_TRUE(store.keys().isEmpty()) << name;
    // Reading false back proves a stored value, since an absent key gives nullopt; the path is
    // still writable once the damaged file has moved away.
    ASSERT_TRUE(store.setBool("x", false)) << name;
    PreferencesStore again(path());
    EXPECT_EQ(again.getBool("x"), false) << name;

    // One report although two stores opened the path: the second finds the valid file written by
    // the first.
    ASSERT_EQ(reports.size(), 1u) << name;
    ASSERT_TRUE(reports[0].keptAs) << name;
    EXPECT_TRUE(QFileInfo(*reports[0].keptAs).fileName().startsWith("preferences.corrupt-")) << name;
    EXPECT_TRUE(reports[0].keptAs->endsWith(".json")) << name;
    QFile kept(*reports[0].keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << name;
    EXPECT_EQ(kept.readAll(), bytes) << name;
  }
  resetSetAsideState();
}

TEST_F(PreferencesStoreTest, FailedWriteReportsFalseAndKeepsValueInMemory) {
  // A plain file stands where the store needs a folder, so creating the path under it fails.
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
  // Opening replaces the values in memory with the file's, and this directory has no file yet, so
  // "before" is gone.
  EXPECT_FALSE(shared.contains("before"));
  ASSERT_TRUE(shared.setInt("after", 2));
  EXPECT_EQ(PreferencesStore(dir_.filePath("preferences.json")).getInt("after"), 2);
}

TEST_F(PreferencesStoreTest, CoalescedChangesOfOneTurnShareOneWriteAfterTheTurn) {
  PreferencesStore store(path());
  // Written at once, so the file exists before the coalesced changes; the later whole-file write
  // must carry this value too.
  ASSERT_TRUE(store.setInt("kept", 7));
  const auto first = outcome(store.setCoalesced("q", QStringList{"a"}));
  const auto second = outcome(store.setCoalesced("q", QStringList{"a", "b"}));
  const auto third = outcome(store.setCoalesced("flag", true));

  EXPECT_EQ(store.getStringList("q"), QStringList({"a", "b"})) << "reads see the change at once";
  EXPECT_FALSE(PreferencesStore(path()).contains("q")) << "the file waits for the end of the turn";
  EXPECT_FALSE(first->has_value());

  async::drainEvents();
  EXPECT_EQ(*first, true);
  EXPECT_EQ(*second, true);
  EXPECT_EQ(*third, true);
  EXPECT_FALSE(store.writePending());
  PreferencesStore again(path());
  EXPECT_EQ(again.getStringList("q"), QStringList({"a", "b"}));
  EXPECT_EQ(again.getBool("flag"), true);
  EXPECT_EQ(again.getInt("kept"), 7);
}

TEST_F(PreferencesStoreTest, AnEarlierWriteTakesPendingChangesAlong) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<PreferencesStore>&, const QString& other)> write;
  };
  const Case cases[] = {
      {"immediate setter", [](auto& store, const QString&) { store->setBool("other", true); }},
      {"flush", [](auto& store, const QString&) { EXPECT_TRUE(store->flush()); }},
      {"destruction", [](auto& store, const QString&) { store.reset(); }},
      {"open of another file", [](auto& store, const QString& other) { store->open(other); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the 42 left by the previous round would satisfy the last check even if this
    // round wrote nothing.
    QFile::remove(path());
    auto store = std::make_unique<PreferencesStore>(path());
    const auto written = outcome(store->setCoalesced("pending", qint64(42)));
    // For open(), the pending value belongs to the previous file, which is why the check below
    // reads path() and not other.json.
    c.write(store, dir_.filePath("other.json"));
    EXPECT_EQ(*written, true) << "settled by that write, not by the end of the turn";
    EXPECT_EQ(PreferencesStore(path()).getInt("pending"), 42);
  }
  async::drainEvents();  // the posted writes of the cases find nothing left to do
}

TEST_F(PreferencesStoreTest, FailedCoalescedWriteAnswersFalseAndKeepsTheValue) {
  QFile blocker(dir_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore store(dir_.filePath("blocker/preferences.json"));
  const auto written = outcome(store.setCoalesced("k", qint64(1)));
  async::drainEvents();
  EXPECT_EQ(*written, false);
  EXPECT_EQ(store.getInt("k"), 1);

  PreferencesStore memory;
  // No drainEvents() here: without a file there is no write to wait for, so the result is filled
  // before outcome() returns.
  EXPECT_EQ(*outcome(memory.setCoalesced("k", qint64(2))), true) << "a memory-only store answers at once";
}

}  // namespace
}  // namespace core::persistence
