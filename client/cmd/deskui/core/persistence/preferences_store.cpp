#include "core/persistence/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace core::persistence {
namespace {

constexpr auto kFileName = "preferences.json";

// Each entry is {"type": ..., "value": ...}; integers are written as decimal text so that
// 64-bit values survive JSON's doubles.
QJsonObject encode(const PreferenceValue& value) {
  QJsonObject entry;
  std::visit(
      [&entry](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          entry.insert("type", "bool");
          entry.insert("value", v);
        } else if constexpr (std::is_same_v<T, qint64>) {
          entry.insert("type", "int");
          entry.insert("value", QString::number(v));
        } else if constexpr (std::is_same_v<T, double>) {
          entry.insert("type", "double");
          entry.insert("value", v);
        } else if constexpr (std::is_same_v<T, QString>) {
          entry.insert("type", "string");
          entry.insert("value", v);
        } else {
          entry.insert("type", "stringList");
          entry.insert("value", QJsonArray::fromStringList(v));
        }
      },
      value);
  return entry;
}

std::optional<PreferenceValue> decode(const QJsonValue& json) {
  if (!json.isObject()) {
    return std::nullopt;
  }
  const QJsonObject entry = json.toObject();
  const QString type = entry.value("type").toString();
  const QJsonValue value = entry.value("value");
  if (type == "bool" && value.isBool()) {
    return value.toBool();
  }
  if (type == "int" && value.isString()) {
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    if (ok) {
      return n;
    }
    return std::nullopt;
  }
  if (type == "double" && value.isDouble()) {
    return value.toDouble();
  }
  if (type == "string" && value.isString()) {
    return value.toString();
  }
  if (type == "stringList" && value.isArray()) {
    QStringList list;
    for (const auto& item : value.toArray()) {
      if (!item.isString()) {
        return std::nullopt;
      }
      list.append(item.toString());
    }
    return list;
  }
  return std::nullopt;
}

template <class T>
std::optional<T> typed(const std::map<QString, PreferenceValue>& values, const QString& key) {
  const auto it = values.find(key);
  if (it == values.end()) {
    return std::nullopt;
  }
  if (const T* v = std::get_if<T>(&it->second)) {
    return *v;
  }
  return std::nullopt;
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) { open(filePath); }

PreferencesStore& PreferencesStore::shared() {
  static PreferencesStore store;
  return store;
}

void PreferencesStore::openShared(const QString& dataDirectory) {
  shared().open(QDir(dataDirectory).filePath(kFileName));
}

void PreferencesStore::open(const QString& filePath) {
  filePath_ = filePath;
  load();
}

void PreferencesStore::load() {
  values_.clear();
  QFile file(filePath_);
  if (!file.open(QIODevice::ReadOnly)) {
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) {
    return;
  }
  const QJsonObject root = document.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (auto value = decode(it.value())) {
      values_.emplace(it.key(), std::move(*value));
    }
  }
}

bool PreferencesStore::save() const {
  if (filePath_.isEmpty()) {
    return true;
  }
  QJsonObject root;
  for (const auto& [key, value] : values_) {
    root.insert(key, encode(value));
  }
  if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
    return false;
  }
  QSaveFile file(filePath_);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  return file.commit();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const { return typed<bool>(values_, key); }
std::optional<qint64> PreferencesStore::getInt(const QString& key) const { return typed<qint64>(values_, key); }
std::optional<double> PreferencesStore::getDouble(const QString& key) const { return typed<double>(values_, key); }
std::optional<QString> PreferencesStore::getString(const QString& key) const { return typed<QString>(values_, key); }
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
  return typed<QStringList>(values_, key);
}

QStringList PreferencesStore::keys() const {
  QStringList list;
  for (const auto& entry : values_) {
    list.append(entry.first);
  }
  return list;
}

bool PreferencesStore::set(const QString& key, PreferenceValue value) {
  values_.insert_or_assign(key, std::move(value));
  return save();
}

bool PreferencesStore::remove(const QString& key) {
  if (values_.erase(key) == 0) {
    return true;
  }
  return save();
}

bool PreferencesStore::clear() {
  values_.clear();
  return save();
}

}  // namespace core::persistence
