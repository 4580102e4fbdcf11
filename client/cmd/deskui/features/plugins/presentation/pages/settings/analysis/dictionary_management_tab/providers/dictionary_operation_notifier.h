#pragma once

// The one state holder through which every change to the analysis language resources runs. Each
// operation sends one request (an import: one per synonym group, or one stream), publishes one
// success or failure text and, on success only, invalidates what it changed. No operation throws
// to its caller. The host page shows each text once and clears it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/held_saves.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/state/state.h"
#include "features/plugins/domain/analysis_rule_patterns.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"

namespace features::plugin_manager::analysis {

struct DictionaryOperationState final {
  std::optional<QString> message;
  std::optional<QString> error;
  // A failure of a file on this machine, not of the node agent.
  core::feedback::AppFeedbackFailureOrigin errorOrigin = core::feedback::AppFeedbackFailureOrigin::service;
  // What a service's error text names itself (a public failure text its id and guidance).
  core::feedback::AppFeedbackMessageForm errorForm = core::feedback::AppFeedbackMessageForm::bare;
  // For a local failure: what the person can do about its cause.
  core::feedback::LocalNextStep errorNextStep = core::feedback::LocalNextStep::retry;
  // Fields not given become absent: a state carries at most the one text it sets.
  [[nodiscard]] DictionaryOperationState copyWith(
      std::optional<QString> nextMessage = std::nullopt, std::optional<QString> nextError = std::nullopt,
      core::feedback::AppFeedbackFailureOrigin origin = core::feedback::AppFeedbackFailureOrigin::service,
      core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::bare,
      core::feedback::LocalNextStep nextStep = core::feedback::LocalNextStep::retry) const {
    return {std::move(nextMessage), std::move(nextError), origin, form, nextStep};
  }
  bool operator==(const DictionaryOperationState&) const = default;
};

class DictionaryOperationNotifier final : public core::state::Notifier<DictionaryOperationState> {
 public:
  DictionaryOperationState build() override { return {}; }
  // Every text counts, also one equal to the last.
  [[nodiscard]] bool updateShouldNotify(const DictionaryOperationState&, const DictionaryOperationState&) const override {
    return true;
  }
  DictionaryOperationState clearMessage();

  // Dictionaries and entries.
  QCoro::Task<> createDictionary(QString name, QString language, std::optional<QString> description = std::nullopt);
  QCoro::Task<> deleteDictionary(QString dictionaryId, QString language);
  // The dictionary's switch, through the store of its list: on the list as read, after the
  // switches before it. A refused one shows the stored switch again and says what was not kept.
  QCoro::Task<> switchDictionary(QString dictionaryId, bool enabled, QString language);
  QCoro::Task<> addDictionaryEntry(QString dictionaryId, QString language, QString word, std::optional<QString> pos,
                                   double weight);
  QCoro::Task<> batchAddDictionaryEntries(QString content, QString dictionaryId, QString language);
  QCoro::Task<> updateDictionaryEntry(QString dictionaryId, QString word, std::optional<QString> pos, double weight);
  QCoro::Task<> removeDictionaryEntry(QString dictionaryId, QString language, QString word);
  // Stopwords and synonyms.
  QCoro::Task<> addStopwords(QString language, QStringList words);
  QCoro::Task<> removeStopwords(QString language, QStringList words);
  QCoro::Task<> addSynonymGroup(QString language, QString mainWord, QStringList synonyms);
  QCoro::Task<> updateSynonymGroup(QString groupId, QString language, std::optional<QString> mainWord,
                                   std::optional<QStringList> synonyms);
  QCoro::Task<> deleteSynonymGroup(QString groupId, QString language);
  // Text and rule assets (types are AnalysisAssetType numbers).
  QCoro::Task<> saveAnalysisTextAsset(QString assetId, int assetType, QString content, QString displayName,
                                      QString fileName, QString language);
  QCoro::Task<> saveAnalysisRuleAsset(QString assetId, int assetType, QString displayName, QString fileName,
                                      QString language, AnalysisExtractionRulePattern pattern);
  QCoro::Task<> deleteAnalysisTextAsset(QString assetId, int assetType, QString displayName, QString language);
  // Import and export.
  QCoro::Task<> importDictionary(QString filePath, QString language, DictionaryType dictType = DictionaryType::user,
                                 std::optional<QString> name = std::nullopt);
  QCoro::Task<> exportDictionary(QString dictionaryId, QString language, QString outputPath);

  // The context of the operations: the active analysis space and what a change refreshes.
  [[nodiscard]] QString spaceId();
  void invalidateDictionaries(const QString& language);
  void invalidateDictionaryEntries();
  void invalidateStopwords(const QString& language);
  void invalidateSynonymGroups(const QString& language);
  void invalidateAnalysisTextAssets(const QString& language, int assetType);

 private:
  // Held while an operation runs, whether or not its dialog is still open: the window's close waits
  // for it, and one that failed keeps the window open.
  [[nodiscard]] std::shared_ptr<core::async::HeldSave> holdWhileRunning();
  void markNotKept();
  void succeed(QString text);
  void fail(QString text,
            core::feedback::AppFeedbackFailureOrigin origin = core::feedback::AppFeedbackFailureOrigin::service,
            core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::bare);
  void fail(const core::feedback::CaughtFailure& failure);

  std::vector<std::weak_ptr<core::async::HeldSave>> running_;
};

extern const core::state::NotifierProvider<DictionaryOperationNotifier> dictionaryOperationProvider;
// The same provider under the name the views use.
extern const core::state::NotifierProvider<DictionaryOperationNotifier>& analysisOperationProvider;

}  // namespace features::plugin_manager::analysis
