#pragma once

// A local preferences store in memory for tests, whose writes of chosen keys fail.

#include "core/async/completer.h"
#include "features/first_task/data/first_task_preferences.h"

#include <QSet>
#include <QString>

#include <map>
#include <variant>

namespace features::first_task {

// Keys in memory; writes of the keys in `failing` report failure and change nothing.
class FakeStore final : public FirstTaskPreferenceStore {
 public:
  std::map<QString, std::variant<bool, qint64>> values;
  QSet<QString> failing;
  // While set, every write waits for it first (a store that answers later).
  std::shared_ptr<core::async::Completer<>> gate;

  std::optional<bool> getBool(const QString& key) const override {
    const auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<bool>(it->second)) return std::nullopt;
    return std::get<bool>(it->second);
  }
  std::optional<qint64> getInt(const QString& key) const override {
    const auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<qint64>(it->second)) return std::nullopt;
    return std::get<qint64>(it->second);
  }
  QCoro::Task<bool> setBool(const QString& key, bool value) override { return write(key, value); }
  QCoro::Task<bool> setInt(const QString& key, qint64 value) override { return write(key, value); }
  bool containsKey(const QString& key) const override { return values.count(key) != 0; }

 private:
  QCoro::Task<bool> write(QString key, std::variant<bool, qint64> value) {
    if (auto g = gate) {
      co_await g->future();
    }
    if (failing.contains(key)) co_return false;
    values[key] = value;
    co_return true;
  }
};

}  // namespace features::first_task
