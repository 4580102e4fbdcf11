#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_rule_wire.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

namespace features::plugin_manager::analysis {

namespace {

namespace oppb = ::vantrel::facade::analysis;
namespace opsync = ::vantrel::client::node_agent::sync;

constexpr std::chrono::seconds kShortOperation{10};
constexpr std::chrono::seconds kEntryOperation{20};

core::connection::CallOptions operationDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

// The user reads the public message of any failure, never a transport's or a state error's own text.
QString operationErrorText(const std::exception_ptr& failure) { return core::services::publicErrorMessage(failure); }

}  // namespace

#define CORVANE_DICTIONARY_TEXT(key, fallback, ...)                                              \
  core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral(key), QStringLiteral(fallback), \
                 core::i18n::I18nArgs{__VA_ARGS__})

DictionaryOperationState DictionaryOperationNotifier::clearMessage() {
  setState({});
  return {};
}

void DictionaryOperationNotifier::succeed(QString text) { setState(state().copyWith(std::move(text))); }
void DictionaryOperationNotifier::fail(QString text) { setState(state().copyWith(std::nullopt, std::move(text))); }

QString DictionaryOperationNotifier::spaceId() { return readActiveAnalysisSpaceId(ref()); }

void DictionaryOperationNotifier::invalidateDictionaries(const QString& language) {
  ref().invalidate(dictionariesBySpaceProvider({language, spaceId()}));
  ref().invalidate(dictionariesProvider(language));
}

void DictionaryOperationNotifier::invalidateDictionaryEntries() {
  ref().container().invalidateFamily(dictionaryEntriesBySpaceProvider.id());
  ref().container().invalidateFamily(dictionaryEntriesProvider.id());
}

void DictionaryOperationNotifier::invalidateStopwords(const QString& language) {
  ref().invalidate(stopwordsBySpaceProvider({language, spaceId()}));
  ref().invalidate(stopwordsProvider(language));
}

void DictionaryOperationNotifier::invalidateSynonymGroups(const QString& language) {
  ref().invalidate(synonymGroupsBySpaceProvider({language, spaceId()}));
  ref().invalidate(synonymGroupsProvider(language));
}

void DictionaryOperationNotifier::invalidateAnalysisTextAssets(const QString& language, int assetType) {
  ref().invalidate(analysisTextAssetsBySpaceProvider({assetType, language, spaceId()}));
  ref().invalidate(analysisTextAssetsProvider({assetType, language}));
  ref().container().invalidateFamily(analysisTextAssetContentProvider.id());
  ref().container().invalidateFamily(analysisAssetPayloadProvider.id());
}

QCoro::Task<> DictionaryOperationNotifier::createDictionary(QString name, QString language,
                                                            std::optional<QString> description) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpsertDictionaryRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_name(name.toStdString());
    request.set_language(language.toStdString());
    request.set_description(description.value_or(QString()).toStdString());
    analysisResponseChecked(co_await client->upsertDictionary(std::move(request), operationDeadline(kShortOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.create_failed", "创建失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.created", "词典创建成功"));
  invalidateDictionaries(language);
}

QCoro::Task<> DictionaryOperationNotifier::deleteDictionary(QString dictionaryId, QString language) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::DeleteDictionaryRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    analysisResponseChecked(co_await client->deleteDictionary(std::move(request), operationDeadline(kShortOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.deleted", "词典已删除"));
  invalidateDictionaries(language);
}

QCoro::Task<> DictionaryOperationNotifier::updateDictionaryEnabled(QString dictionaryId, bool enabled,
                                                                   QString language) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpdateDictionaryEnabledRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.set_enabled(enabled);
    analysisResponseChecked(
        co_await client->updateDictionaryEnabled(std::move(request), operationDeadline(kShortOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.update_failed", "Update failed"));
    co_return;
  }
  succeed(enabled ? CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.enabled", "词典已启用")
                  : CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.disabled", "词典已禁用"));
  invalidateDictionaries(language);
}

QCoro::Task<> DictionaryOperationNotifier::addDictionaryEntry(QString dictionaryId, QString language, QString word,
                                                              std::optional<QString> pos, double weight) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::AddDictionaryEntriesRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    auto* entry = request.add_entries();
    entry->set_word(word.toStdString());
    entry->set_pos(pos.value_or(QString()).toStdString());
    entry->set_weight(weight);
    request.set_skip_existing(true);
    analysisResponseChecked(co_await client->addDictionaryEntries(std::move(request), operationDeadline(kEntryOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_added", "词条已添加"));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::batchAddDictionaryEntries(QString content, QString dictionaryId,
                                                                     QString language) {
  auto alive = token();
  const auto lines = parseBatchEntries(content);
  if (lines.isEmpty()) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_empty", "未能解析出有效词条"));
    co_return;
  }
  std::exception_ptr failure;
  int processed = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::AddDictionaryEntriesRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    for (const auto& line : lines) {
      auto* entry = request.add_entries();
      entry->set_word(line.word.toStdString());
      if (line.pos) {
        entry->set_pos(line.pos->toStdString());
      }
      if (line.weight) {
        entry->set_weight(*line.weight);
      }
    }
    request.set_skip_existing(true);
    const auto response =
        co_await client->addDictionaryEntries(std::move(request), operationDeadline(kEntryOperation));
    analysisResponseChecked(response);
    processed = response.added_count() + response.updated_count();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_failed", "批量添加失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_done", "已处理 {count} 条词条", {"count", processed}));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::updateDictionaryEntry(QString dictionaryId, QString word,
                                                                 std::optional<QString> pos, double weight) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpdateDictionaryEntryRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.mutable_entry()->set_word(word.toStdString());
    request.mutable_entry()->set_pos(pos.value_or(QString()).toStdString());
    request.mutable_entry()->set_weight(weight);
    analysisResponseChecked(co_await client->updateDictionaryEntry(std::move(request), operationDeadline(kEntryOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.update_failed", "Update failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_updated", "词条已更新"));
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::removeDictionaryEntry(QString dictionaryId, QString language, QString word) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::RemoveDictionaryEntriesRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.add_words(word.toStdString());
    analysisResponseChecked(
        co_await client->removeDictionaryEntries(std::move(request), operationDeadline(kEntryOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_deleted", "词条已删除"));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::addStopwords(QString language, QStringList words) {
  auto alive = token();
  std::exception_ptr failure;
  int added = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::AddStopwordsRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_language(language.toStdString());
    for (const auto& word : words) {
      request.add_words(word.toStdString());
    }
    const auto response = co_await client->addStopwords(std::move(request), operationDeadline(kShortOperation));
    added = analysisResponseChecked(response).added_count();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.stopwords_added", "已添加 {count} 个停用词",
                                  {"count", added}));
  invalidateStopwords(language);
}

QCoro::Task<> DictionaryOperationNotifier::removeStopwords(QString language, QStringList words) {
  auto alive = token();
  bool ok = false;
  int removed = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::RemoveStopwordsRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_language(language.toStdString());
    for (const auto& word : words) {
      request.add_words(word.toStdString());
    }
    const auto response = co_await client->removeStopwords(std::move(request), operationDeadline(kShortOperation));
    removed = analysisResponseChecked(response).removed_count();
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.stopwords_removed", "已删除 {count} 个停用词",
                                  {"count", removed}));
  invalidateStopwords(language);
}

QCoro::Task<> DictionaryOperationNotifier::addSynonymGroup(QString language, QString mainWord, QStringList synonyms) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpsertSynonymGroupRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_language(language.toStdString());
    request.set_main_word(mainWord.toStdString());
    for (const auto& synonym : synonyms) {
      request.add_synonyms(synonym.toStdString());
    }
    analysisResponseChecked(co_await client->upsertSynonymGroup(std::move(request), operationDeadline(kShortOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_added", "同义词组已添加"));
  invalidateSynonymGroups(language);
}

QCoro::Task<> DictionaryOperationNotifier::updateSynonymGroup(QString groupId, QString language,
                                                              std::optional<QString> mainWord,
                                                              std::optional<QStringList> synonyms) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpsertSynonymGroupRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_group_id(groupId.toStdString());
    request.set_language(language.toStdString());
    request.set_main_word(mainWord.value_or(QString()).toStdString());
    for (const auto& synonym : synonyms.value_or(QStringList())) {
      request.add_synonyms(synonym.toStdString());
    }
    analysisResponseChecked(co_await client->upsertSynonymGroup(std::move(request), operationDeadline(kShortOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.update_failed", "Update failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_updated", "同义词组已更新"));
  invalidateSynonymGroups(language);
}

QCoro::Task<> DictionaryOperationNotifier::deleteSynonymGroup(QString groupId, QString language) {
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::DeleteSynonymGroupRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_group_id(groupId.toStdString());
    request.set_language(language.toStdString());
    analysisResponseChecked(co_await client->deleteSynonymGroup(std::move(request), operationDeadline(kShortOperation)));
    ok = true;
  } catch (...) {
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_deleted", "同义词组已删除"));
  invalidateSynonymGroups(language);
}

QCoro::Task<> DictionaryOperationNotifier::saveAnalysisTextAsset(QString assetId, int assetType, QString content,
                                                                 QString displayName, QString fileName,
                                                                 QString language) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpsertFacadeAnalysisAssetRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_type(static_cast<opsync::AnalysisAssetType>(assetType));
    request.set_language(language.toStdString());
    request.set_asset_id(assetId.toStdString());
    request.set_display_name(displayName.toStdString());
    request.set_format(opsync::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8);
    request.set_content(content.toStdString());
    request.set_enabled(true);
    request.set_file_name(fileName.toStdString());
    analysisResponseChecked(co_await client->upsertAnalysisAsset(std::move(request), operationDeadline(kEntryOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.save_failed", "保存失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.saved", "{name} 已保存", {"name", displayName}));
  invalidateAnalysisTextAssets(language, assetType);
}

QCoro::Task<> DictionaryOperationNotifier::saveAnalysisRuleAsset(
    QString assetId, int assetType, QString displayName, QString fileName, QString language,
    AnalysisExtractionRulePattern pattern) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::UpsertFacadeAnalysisAssetRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_type(static_cast<opsync::AnalysisAssetType>(assetType));
    request.set_language(language.toStdString());
    request.set_asset_id(assetId.toStdString());
    request.set_display_name(displayName.toStdString());
    request.set_format(opsync::ANALYSIS_ASSET_FORMAT_PROTO_BINARY);
    request.set_enabled(true);
    request.set_file_name(fileName.toStdString());
    *request.mutable_payload()->mutable_extraction_rule_pattern() = analysisRulePatternToPb(pattern);
    analysisResponseChecked(co_await client->upsertAnalysisAsset(std::move(request), operationDeadline(kEntryOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.save_failed", "保存失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.saved", "{name} 已保存", {"name", displayName}));
  invalidateAnalysisTextAssets(language, assetType);
}

QCoro::Task<> DictionaryOperationNotifier::deleteAnalysisTextAsset(QString assetId, int assetType, QString displayName,
                                                                   QString language) {
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    oppb::DeleteFacadeAnalysisAssetRequest request;
    request.set_space_id(spaceId().toStdString());
    request.set_type(static_cast<opsync::AnalysisAssetType>(assetType));
    request.set_language(language.toStdString());
    request.set_asset_id(assetId.toStdString());
    analysisResponseChecked(co_await client->deleteAnalysisAsset(std::move(request), operationDeadline(kShortOperation)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.delete_failed", "删除失败: {error}",
                                 {"error", operationErrorText(failure)}));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.deleted", "{name} 已删除", {"name", displayName}));
  invalidateAnalysisTextAssets(language, assetType);
}

#undef CORVANE_DICTIONARY_TEXT

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

const core::state::NotifierProvider<DictionaryOperationNotifier> dictionaryOperationProvider(
    {.name = "dictionaryOperationProvider"});

const core::state::NotifierProvider<DictionaryOperationNotifier>& analysisOperationProvider =
    dictionaryOperationProvider;

}  // namespace features::plugin_manager::analysis
