// preferences.json may be cut short by a full disk or edited by hand: whatever it holds, reading
// it gives typed values or none, and never a crash.

#include "core/persistence/preferences_store.h"

#include "testing/fuzz_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace core::persistence {
namespace {

// Each input becomes the file of a fresh store in one shared temporary directory; the number of
// keys and the types that come out go to the harness as features.
TEST(PreferencesStoreFuzz, AnyFileReadsAsTypedValuesOrNone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("preferences.json"));
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "preferences",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "preferences",
          .dictionary = {"{", "}", "[", "]", ":", ",", "\"", "\"type\"", "\"value\"", "\"bool\"", "\"int\"",
                         "\"double\"", "\"string\"", "\"stringList\"", "true", "null", "\"-9223372036854775809\"",
                         "1e999", "\\u0000", "\\ud800"}},
      [&](std::string_view input) {
        // A file that does not read as a JSON object is renamed beside itself by the store, so the
        // whole folder is emptied, not just the one file; otherwise the copies from earlier inputs
        // would pile up.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.filePath(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(input.data(), static_cast<qint64>(input.size()));
        file.close();
        PreferencesStore store(path);
        corvane_testing::fuzzFeature("keys", static_cast<std::uint64_t>(store.keys().size()));
        for (const QString& key : store.keys()) {
          // Exactly one getter may answer per listed key: a stored int 3 counts once through
          // getInt and not again through getDouble. A sum of 0 would be a key without a readable
          // value, 2 a value readable as two types.
          const int typed = int(store.getBool(key).has_value()) + int(store.getInt(key).has_value()) +
                            int(store.getDouble(key).has_value()) + int(store.getString(key).has_value()) +
                            int(store.getStringList(key).has_value());
          EXPECT_EQ(typed, 1) << key.toStdString();
          corvane_testing::fuzzFeature(store.getBool(key) ? "bool" : store.getInt(key) ? "int" : store.getDouble(key) ? "double"
                                       : store.getString(key) ? "string" : "list");
        }
      });
}

}  // namespace
}  // namespace core::persistence
