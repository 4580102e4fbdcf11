#pragma once

// The client's local preferences: a small typed key-value store kept as one JSON file
// in the data directory. Every change rewrites the file atomically (a reader never sees
// half a file). Reads are typed: a value stored as one type is absent when read as
// another (a bool read of a string key is none), and integers keep all 64 bits.
//
// Qt thread only.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>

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

  // The store of the running client. Memory only until openShared() gives it its file.
  [[nodiscard]] static PreferencesStore& shared();
  // Points the shared store at "preferences.json" in dataDirectory and reads it; values set
  // before are dropped in favour of the file's.
  static void openShared(const QString& dataDirectory);

  // Switches to the file at filePath and reads it. An unreadable or malformed file reads as empty.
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

 private:
  bool set(const QString& key, PreferenceValue value);
  void load();
  bool save() const;

  QString filePath_;
  std::map<QString, PreferenceValue> values_;
};

}  // namespace core::persistence
