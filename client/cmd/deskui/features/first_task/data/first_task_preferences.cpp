/*
 * Reads and writes the first-task flags through an abstract store and carries older keys over to
 * the current layout. Both load and the mark operations open a store, run the migration and then
 * read all four flags back, with a mark writing its one flag in between. No progress is cached
 * here, so each answer reflects the store at that moment. A write that reports false becomes a
 * StateError, which ends the operation before its read.
 */
#include "features/first_task/data/first_task_preferences.h"

#include "core/persistence/preferences_store.h"
#include "core/services/state_error.h"

namespace features::first_task {

namespace {

QString key(const char* k) { return QString::fromLatin1(k); }

// Coroutines here take texts by value: they outlive the caller's temporaries.
QCoro::Task<void> writeBool(FirstTaskPreferenceStore& store, QString k, bool value) {
  // k is a parameter held in the coroutine frame, so it is still there for the message after the
  // wait.
  const bool written = co_await store.setBool(k, value);
  if (!written) {
    throw core::services::StateError(QStringLiteral("首次任务偏好布尔值写入失败：") + k);
  }
}

QCoro::Task<void> writeSchemaVersion(FirstTaskPreferenceStore& store) {
  if (!co_await store.setInt(key(kFirstTaskSchemaKey), kFirstTaskSchemaVersion)) {
    throw core::services::StateError(QStringLiteral("首次任务偏好整数值写入失败：") + key(kFirstTaskSchemaKey));
  }
}

// A value already written under the new layout wins over the old one; the old key stays.
QCoro::Task<void> copyLegacyBool(FirstTaskPreferenceStore& store, QString newKey, QString legacyKey) {
  // Tests for presence, not for the value, so a new key holding false still beats an old one
  // holding true.
  if (store.containsKey(newKey)) {
    co_return;
  }
  // Tests whether the optional is filled, not the flag in it: an old false is copied as false, and
  // a missing old key writes nothing.
  if (const auto legacy = store.getBool(legacyKey)) {
    co_await writeBool(store, newKey, *legacy);
  }
}

}  // namespace

// Keeps only a reference, so the preferences store must outlive this wrapper.
SharedPreferencesFirstTaskStore::SharedPreferencesFirstTaskStore(core::persistence::PreferencesStore& store)
    : store_(store) {}

std::optional<bool> SharedPreferencesFirstTaskStore::getBool(const QString& k) const { return store_.getBool(k); }
QCoro::Task<bool> SharedPreferencesFirstTaskStore::setBool(const QString& k, bool value) {
  co_return store_.setBool(k, value);
}
std::optional<qint64> SharedPreferencesFirstTaskStore::getInt(const QString& k) const { return store_.getInt(k); }
QCoro::Task<bool> SharedPreferencesFirstTaskStore::setInt(const QString& k, qint64 value) {
  co_return store_.setInt(k, value);
}
bool SharedPreferencesFirstTaskStore::containsKey(const QString& k) const { return store_.contains(k); }

QCoro::Task<void> migrateFirstTaskPreferencesIfNeeded(FirstTaskPreferenceStore& store) {
  // A missing version counts as 1, so both an old layout and a fresh installation go on. For the
  // fresh one nothing is copied and just the version is written.
  if (store.getInt(key(kFirstTaskSchemaKey)).value_or(1) >= kFirstTaskSchemaVersion) {
    co_return;
  }
  // Static: a local array read across the awaits below was reported out of scope under the sanitizers.
  static constexpr std::pair<const char*, const char*> copies[] = {{kFirstTaskImportKey, kFirstTaskLegacyImportKey},
                                                       {kFirstTaskSearchKey, kFirstTaskLegacySearchKey},
                                                       {kFirstTaskAiAnswerKey, kFirstTaskLegacyAiAnswerKey}};
  for (const auto& [newKey, legacyKey] : copies) {
    co_await copyLegacyBool(store, key(newKey), key(legacyKey));
  }
  // Written last, as the mark of a finished migration. If a copy throws, the version stays old and
  // the next call starts over, skipping the keys already copied.
  co_await writeSchemaVersion(store);
}

// A flag that was never written reads as false. The values must follow the field order: import,
// search, answer, saved.
FirstTaskProgress readFirstTaskProgress(const FirstTaskPreferenceStore& store) {
  return {store.getBool(key(kFirstTaskImportKey)).value_or(false),
          store.getBool(key(kFirstTaskSearchKey)).value_or(false),
          store.getBool(key(kFirstTaskAiAnswerKey)).value_or(false),
          store.getBool(key(kFirstTaskResultSavedKey)).value_or(false)};
}

SharedPreferencesFirstTaskPreferences::SharedPreferencesFirstTaskPreferences(FirstTaskStoreOpener opener)
    : opener_(std::move(opener)) {}

QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>> SharedPreferencesFirstTaskPreferences::open() {
  // An empty std::function tests false, which selects the shared store.
  if (opener_) {
    co_return co_await opener_();
  }
  co_return std::make_shared<SharedPreferencesFirstTaskStore>(core::persistence::PreferencesStore::shared());
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::load() {
  const auto store = co_await open();
  co_await migrateFirstTaskPreferencesIfNeeded(*store);
  co_return readFirstTaskProgress(*store);
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::mark(QString k) {
  const auto store = co_await open();
  // Migrates before writing, so the progress read at the end includes flags carried over from the
  // old keys. The local shared pointer keeps the store alive across the waits.
  co_await migrateFirstTaskPreferencesIfNeeded(*store);
  co_await writeBool(*store, k, true);
  co_return readFirstTaskProgress(*store);
}

QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markImportSubmitted() {
  return mark(key(kFirstTaskImportKey));
}
QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markSearchSucceeded() {
  return mark(key(kFirstTaskSearchKey));
}
QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markAiAnswerSucceeded() {
  return mark(key(kFirstTaskAiAnswerKey));
}
QCoro::Task<FirstTaskProgress> SharedPreferencesFirstTaskPreferences::markResultSaved() {
  return mark(key(kFirstTaskResultSavedKey));
}

}  // namespace features::first_task
