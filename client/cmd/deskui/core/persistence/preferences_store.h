#pragma once

// The client's local preferences: a small typed key-value store kept as one JSON file
// in the data directory. Every write replaces the file atomically and synced (a reader never
// sees half a file, a crash leaves the old or the new one). Reads are typed: a value stored as
// one type is absent when read as another (a bool read of a string key is none), and integers
// keep all 64 bits.
//
// Two ways to change a value: the immediate setters write the file before they return; the
// coalesced setter writes once after the current event-loop turn for every change made in it,
// which keeps hot paths (a queue persisted on every append) from paying one synced rewrite each.
//
// Qt thread only.

#include "core/async/completer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace core::persistence {

using PreferenceValue = std::variant<bool, qint64, double, QString, QStringList>;

class PreferencesStore final {
 public:
  // Memory only: nothing is read or written until open().
  PreferencesStore() = default;
  // Backed by the file at filePath (read now, created on the first write).
  explicit PreferencesStore(QString filePath);
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;
  // Writes what is still pending.
  ~PreferencesStore();

  // The store of the running client. Memory only until openShared() gives it its file.
  [[nodiscard]] static PreferencesStore& shared();
  // Points the shared store at "preferences.json" in dataDirectory and reads it; values set
  // before are dropped in favour of the file's.
  static void openShared(const QString& dataDirectory);

  // Switches to the file at filePath and reads it. A file that cannot be read or is not a JSON
  // object reads as empty and is moved aside first (unreadable_file.h), never written over.
  // Pending coalesced changes are written to the previous file first.
  void open(const QString& filePath);
  [[nodiscard]] const QString& filePath() const { return filePath_; }

  [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
  [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
  [[nodiscard]] bool contains(const QString& key) const { return values_.count(key) != 0; }
  [[nodiscard]] QStringList keys() const;

  // Each answers whether the change reached the file (always true for a memory-only store).
  // On a failed write the change is kept in memory for this run.
  bool setBool(const QString& key, bool value) { return set(key, value); }
  bool setInt(const QString& key, qint64 value) { return set(key, value); }
  bool setDouble(const QString& key, double value) { return set(key, value); }
  bool setString(const QString& key, const QString& value) { return set(key, value); }
  bool setStringList(const QString& key, const QStringList& value) { return set(key, value); }
  bool remove(const QString& key);
  bool clear();

  // Changes the value in memory at once (reads see it) and writes it after the current
  // event-loop turn, with every other change of that turn, in one replace of the file. An
  // earlier write of any kind (an immediate setter, flush(), open(), the application's quit,
  // destruction) takes the pending changes along. The task answers whether the write that
  // carried this change reached the file; it is true at once for a memory-only store. On a
  // failed write the change is kept in memory for this run and goes with the next write.
  QCoro::Task<bool> setCoalesced(QString key, PreferenceValue value);
  // Writes pending coalesced changes now; true when there were none or they reached the file.
  bool flush();
  [[nodiscard]] bool writePending() const { return pending_ != nullptr; }

 private:
  bool set(const QString& key, PreferenceValue value);
  void load();
  // Writes every value and settles the pending coalesced write with the outcome.
  bool save();
  [[nodiscard]] bool writeFile() const;
  std::shared_ptr<async::Completer<bool>> schedule();

  QString filePath_;
  std::map<QString, PreferenceValue> values_;
  std::shared_ptr<async::Completer<bool>> pending_;
  // Context of the posted write and the quit hook: they die with the store.
  std::unique_ptr<QObject> guard_;
};

}  // namespace core::persistence
