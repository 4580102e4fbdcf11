#pragma once

// Where the first-task milestones are kept: four booleans in the local preferences, with a
// schema version so that the older three-key layout is carried over once.

#include "features/first_task/domain/first_task_progress.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core::persistence {
class PreferencesStore;
}

namespace features::first_task {

inline constexpr const char* kFirstTaskImportKey = "onboarding.first_task.v2.import_submitted";
inline constexpr const char* kFirstTaskSearchKey = "onboarding.first_task.v2.search_succeeded";
inline constexpr const char* kFirstTaskAiAnswerKey = "onboarding.first_task.v2.ai_answer_succeeded";
inline constexpr const char* kFirstTaskResultSavedKey = "onboarding.first_task.v2.result_saved";
inline constexpr const char* kFirstTaskSchemaKey = "onboarding.first_task.schema_version";
inline constexpr const char* kFirstTaskLegacyImportKey = "onboarding.first_task.v1.import_submitted";
inline constexpr const char* kFirstTaskLegacySearchKey = "onboarding.first_task.v1.search_succeeded";
inline constexpr const char* kFirstTaskLegacyAiAnswerKey = "onboarding.first_task.v1.ai_answer_succeeded";
inline constexpr int kFirstTaskSchemaVersion = 2;

// One preferences instance as the milestones need it. Writes answer whether they succeeded.
class FirstTaskPreferenceStore {
 public:
  virtual ~FirstTaskPreferenceStore() = default;
  [[nodiscard]] virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual QCoro::Task<bool> setBool(const QString& key, bool value) = 0;
  [[nodiscard]] virtual std::optional<qint64> getInt(const QString& key) const = 0;
  virtual QCoro::Task<bool> setInt(const QString& key, qint64 value) = 0;
  [[nodiscard]] virtual bool containsKey(const QString& key) const = 0;
};

// Over the client's local preferences (the shared store unless another is given).
class SharedPreferencesFirstTaskStore final : public FirstTaskPreferenceStore {
 public:
  explicit SharedPreferencesFirstTaskStore(core::persistence::PreferencesStore& store);
  [[nodiscard]] std::optional<bool> getBool(const QString& key) const override;
  QCoro::Task<bool> setBool(const QString& key, bool value) override;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key) const override;
  QCoro::Task<bool> setInt(const QString& key, qint64 value) override;
  [[nodiscard]] bool containsKey(const QString& key) const override;

 private:
  core::persistence::PreferencesStore& store_;
};

// Each operation answers the progress read back after it. Failures are thrown
// (core::services::StateError with the failing key).
class FirstTaskPreferences {
 public:
  virtual ~FirstTaskPreferences() = default;
  virtual QCoro::Task<FirstTaskProgress> load() = 0;
  virtual QCoro::Task<FirstTaskProgress> markImportSubmitted() = 0;
  virtual QCoro::Task<FirstTaskProgress> markSearchSucceeded() = 0;
  virtual QCoro::Task<FirstTaskProgress> markAiAnswerSucceeded() = 0;
  virtual QCoro::Task<FirstTaskProgress> markResultSaved() = 0;
};

using FirstTaskStoreOpener = std::function<QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>>()>;

class SharedPreferencesFirstTaskPreferences final : public FirstTaskPreferences {
 public:
  // No opener: the client's shared local preferences.
  explicit SharedPreferencesFirstTaskPreferences(FirstTaskStoreOpener opener = {});

  QCoro::Task<FirstTaskProgress> load() override;
  QCoro::Task<FirstTaskProgress> markImportSubmitted() override;
  QCoro::Task<FirstTaskProgress> markSearchSucceeded() override;
  QCoro::Task<FirstTaskProgress> markAiAnswerSucceeded() override;
  QCoro::Task<FirstTaskProgress> markResultSaved() override;

 private:
  QCoro::Task<FirstTaskProgress> mark(QString key);
  QCoro::Task<std::shared_ptr<FirstTaskPreferenceStore>> open();

  FirstTaskStoreOpener opener_;
};

// Exposed for tests of stores that fail half-way.
QCoro::Task<void> migrateFirstTaskPreferencesIfNeeded(FirstTaskPreferenceStore& store);
[[nodiscard]] FirstTaskProgress readFirstTaskProgress(const FirstTaskPreferenceStore& store);

}  // namespace features::first_task
