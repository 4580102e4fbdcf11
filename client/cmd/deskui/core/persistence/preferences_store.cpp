/*
 * Keeps typed preferences in a map and mirrors the whole map to one JSON file. Opening a path
 * first writes what is still owed to the old one, then loads the new one. set(), remove() and
 * clear() write at once, while setCoalesced() shares one deferred write among its callers through
 * pending_. Both routes end in save(), which settles the waiting callers with the result. With an
 * empty path the values live in memory only.
 */
#include "core/persistence/preferences_store.h"

#include "core/async/event_loop.h"
#include "core/persistence/save_file.h"
#include "core/persistence/unreadable_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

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
          // The branch for the one alternative left, the string list; a type added to the variant
          // needs its own branch above and a matching case in decode().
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
  // The named type and the JSON kind must both fit. {"type": "int", "value": 5} is refused,
  // because integers are stored as text.
  if (type == "bool" && value.isBool()) {
    return value.toBool();
  }
  if (type == "int" && value.isString()) {
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    // Text such as "12x", or a number beyond 64 bits, counts as undecodable instead of becoming 0.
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
      // One item that is not a string rejects the whole list, so a caller never gets a shortened
      // one.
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
  // No conversion takes place: a key stored as an integer reads as absent through getDouble(),
  // just like a missing key.
  if (const T* v = std::get_if<T>(&it->second)) {
    return *v;
  }
  return std::nullopt;
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) { open(filePath); }

// Writes a deferred change that the event loop has not reached yet and settles its waiters.
PreferencesStore::~PreferencesStore() { flush(); }

PreferencesStore& PreferencesStore::shared() {
  static PreferencesStore store;
  return store;
}

void PreferencesStore::openShared(const QString& dataDirectory) {
  shared().open(QDir(dataDirectory).filePath(kFileName));
}

void PreferencesStore::open(const QString& filePath) {
  // Must come before the path changes: a deferred write belongs to the old file, and load() is
  // about to clear the values it would save.
  flush();
  filePath_ = filePath;
  load();
}

void PreferencesStore::load() {
  // Cleared first, so a missing or unreadable file leaves an empty store and not the values of the
  // previous path.
  values_.clear();
  QFile file(filePath_);
  if (!file.exists()) {
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    setAsideUnreadableFile(filePath_, QStringLiteral("cannot be opened"));
    return;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  file.close();
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    // Truncated or damaged: the values in it are the user's and stay on disk beside the new file.
    setAsideUnreadableFile(filePath_, error.error != QJsonParseError::NoError ? QStringLiteral("not valid JSON")
                                                                               : QStringLiteral("not a JSON object"));
    return;
  }
  const QJsonObject root = document.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    // An entry that does not decode is skipped, and the others still load.
    if (auto value = decode(it.value())) {
      values_.emplace(it.key(), std::move(*value));
    }
  }
}

bool PreferencesStore::save() {
  const bool written = writeFile();
  // The completer is taken out before it is completed, so a setCoalesced() made in response gets a
  // new one. An immediate set() also lands here: it writes the whole map, deferred values
  // included, and so settles their callers too.
  if (auto pending = std::exchange(pending_, nullptr)) {
    pending->complete(written);
  }
  return written;
}

bool PreferencesStore::writeFile() const {
  if (filePath_.isEmpty()) {
    // Without a path there is nothing to write, which counts as success.
    return true;
  }
  QJsonObject root;
  for (const auto& [key, value] : values_) {
    root.insert(key, encode(value));
  }
  return saveFileAtomically(filePath_, QJsonDocument(root).toJson(QJsonDocument::Indented));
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
  // Removing an absent key changes nothing, so the file is left alone and the answer is success.
  if (values_.erase(key) == 0) {
    return true;
  }
  return save();
}

bool PreferencesStore::clear() {
  values_.clear();
  return save();
}

QCoro::Task<bool> PreferencesStore::setCoalesced(QString key, PreferenceValue value) {
  // The map is updated before anything is awaited, so getters see the new value while the write is
  // still due.
  values_.insert_or_assign(std::move(key), std::move(value));
  if (filePath_.isEmpty()) {
    co_return true;
  }
  if (QCoreApplication::instance() == nullptr) {
    co_return save();  // no loop to defer to
  }
  // The completer is held here: the store may be gone by the time the write settles it.
  const auto pending = schedule();
  co_return co_await pending->wait();
}

bool PreferencesStore::flush() {
  // No deferred write is owed. The posted flush ends here when an immediate save has already done
  // its work.
  if (!pending_) {
    return true;
  }
  return save();
}

std::shared_ptr<async::Completer<bool>> PreferencesStore::schedule() {
  // Later callers join the write already due: three changes before the loop turns give one write
  // with the final values and one shared result.
  if (pending_) {
    return pending_;
  }
  pending_ = std::make_shared<async::Completer<bool>>();
  // Created once, so the quit hook is connected once. As the context object it ends that
  // connection when it is destroyed, which keeps the captured `this` from being used afterwards.
  if (!guard_) {
    guard_ = std::make_unique<QObject>();
    // Posted work does not run once the loop has quit; the quit hook writes what is left.
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, guard_.get(), [this] { flush(); });
    }
  }
  async::post(guard_.get(), [this] { flush(); });
  return pending_;
}

}  // namespace core::persistence
