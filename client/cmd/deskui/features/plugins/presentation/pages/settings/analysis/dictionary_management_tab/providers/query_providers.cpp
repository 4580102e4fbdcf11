#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_rule_wire.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"

namespace features::plugin_manager::analysis {

namespace {

namespace querypb = ::vantrel::facade::analysis;
namespace querysync = ::vantrel::client::node_agent::sync;

constexpr std::chrono::seconds kDictionaryQueryDeadline{10};
constexpr std::chrono::seconds kEntryQueryDeadline{20};

core::connection::CallOptions queryDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

QCoro::Task<querypb::GetFacadeAnalysisAssetContentResponse> assetContent(core::state::Ref& ref,
                                                                           const AssetContentKey& key) {
  const auto client = requireDictionaryClient(ref);
  querypb::GetFacadeAnalysisAssetContentRequest request;
  request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
  request.set_type(static_cast<querysync::AnalysisAssetType>(key.assetType));
  request.set_language(key.language.toStdString());
  request.set_asset_id(key.assetId.toStdString());
  auto response = co_await client->getAnalysisAssetContent(std::move(request), queryDeadline(kDictionaryQueryDeadline));
  analysisResponseChecked(response);
  co_return response;
}

}  // namespace

const core::state::FutureProvider<QList<SupportedLanguage>> supportedLanguagesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<SupportedLanguage>> {
      const auto client = requireDictionaryClient(ref);
      const auto response = co_await client->getSupportedLanguages({}, queryDeadline(kDictionaryQueryDeadline));
      analysisResponseChecked(response);
      QList<SupportedLanguage> languages;
      for (const auto& language : response.languages()) {
        languages.append(SupportedLanguage::fromPb(language));
      }
      co_return languages;
    },
    {.name = "supportedLanguagesProvider"});

const core::state::Family<DictionaryList, LanguageSpaceKey> dictionariesBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QList<DictionaryInfo>> {
      const auto client = requireDictionaryClient(ref);
      querypb::ListDictionariesRequest request;
      request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
      request.set_language(key.language.toStdString());
      request.set_kind("custom");
      request.set_enabled_only(false);
      const auto response = co_await client->listDictionaries(std::move(request), queryDeadline(kDictionaryQueryDeadline));
      analysisResponseChecked(response);
      QList<DictionaryInfo> list;
      for (const auto& info : response.dictionaries()) {
        list.append(dictionaryInfoFromPb(info));
      }
      co_return list;
    },
    {.name = "dictionariesBySpaceProvider"});

const core::state::Family<DictionaryList, QString> dictionariesProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QList<DictionaryInfo>> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      co_return co_await ref.watch(dictionariesBySpaceProvider({language, space}).future());
    },
    {.name = "dictionariesProvider"});

const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesSpaceKey>
    dictionaryEntriesBySpaceProvider(
        [](core::state::Ref& ref, const DictionaryEntriesSpaceKey& key) -> QCoro::Task<DictionaryEntriesResult> {
          const auto client = requireDictionaryClient(ref);
          querypb::QueryEntriesRequest request;
          request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
          request.set_dictionary_id(key.entries.dictionaryId.toStdString());
          request.set_keyword(key.entries.keyword.toStdString());
          request.set_offset(key.entries.offset);
          request.set_limit(key.entries.limit);
          const auto response = co_await client->queryEntries(std::move(request), queryDeadline(kEntryQueryDeadline));
          analysisResponseChecked(response);
          DictionaryEntriesResult result;
          for (const auto& entry : response.entries()) {
            result.entries.append(dictionaryEntryFromPb(entry));
          }
          result.totalCount = response.total_count();
          co_return result;
        },
        {.name = "dictionaryEntriesBySpaceProvider"});

const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesKey>
    dictionaryEntriesProvider(
        [](core::state::Ref& ref, const DictionaryEntriesKey& key) -> QCoro::Task<DictionaryEntriesResult> {
          const QString space = watchActiveAnalysisSpaceId(ref);
          co_return co_await ref.watch(dictionaryEntriesBySpaceProvider({key, space}).future());
        },
        {.name = "dictionaryEntriesProvider"});

const core::state::Family<StopwordList, LanguageSpaceKey> stopwordsBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QStringList> {
      const auto client = requireDictionaryClient(ref);
      querypb::GetStopwordsRequest request;
      request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
      request.set_language(key.language.toStdString());
      const auto response = co_await client->getStopwords(std::move(request), queryDeadline(kDictionaryQueryDeadline));
      analysisResponseChecked(response);
      QStringList words;
      words.reserve(response.words_size());
      for (const auto& word : response.words()) {
        words.append(QString::fromStdString(word));
      }
      co_return words;
    },
    {.name = "stopwordsBySpaceProvider"});

const core::state::Family<StopwordList, QString> stopwordsProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QStringList> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      co_return co_await ref.watch(stopwordsBySpaceProvider({language, space}).future());
    },
    {.name = "stopwordsProvider"});

const core::state::Family<SynonymGroupList, LanguageSpaceKey> synonymGroupsBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QList<SynonymGroup>> {
      const auto client = requireDictionaryClient(ref);
      querypb::ListSynonymGroupsRequest request;
      request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
      request.set_language(key.language.toStdString());
      const auto response =
          co_await client->listSynonymGroups(std::move(request), queryDeadline(kDictionaryQueryDeadline));
      analysisResponseChecked(response);
      QList<SynonymGroup> groups;
      for (const auto& group : response.groups()) {
        groups.append(synonymGroupFromPb(group));
      }
      co_return groups;
    },
    {.name = "synonymGroupsBySpaceProvider"});

const core::state::Family<SynonymGroupList, QString> synonymGroupsProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QList<SynonymGroup>> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      co_return co_await ref.watch(synonymGroupsBySpaceProvider({language, space}).future());
    },
    {.name = "synonymGroupsProvider"});

const core::state::Family<TextAssetList, AssetTypeLanguageSpaceKey> analysisTextAssetsBySpaceProvider(
    [](core::state::Ref& ref, const AssetTypeLanguageSpaceKey& key) -> QCoro::Task<QList<AnalysisTextAsset>> {
      const auto client = requireDictionaryClient(ref);
      const auto table = ref.read(core::i18n::effectiveI18nProvider);
      querypb::ListFacadeAnalysisAssetsRequest request;
      request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
      request.add_types(static_cast<querysync::AnalysisAssetType>(key.assetType));
      request.set_language(key.language.toStdString());
      const auto response =
          co_await client->listAnalysisAssets(std::move(request), queryDeadline(kDictionaryQueryDeadline));
      analysisResponseChecked(response);
      QList<AnalysisTextAsset> assets;
      for (const auto& manifest : response.assets()) {
        assets.append(analysisTextAssetFromPb(manifest, table));
      }
      co_return assets;
    },
    {.name = "analysisTextAssetsBySpaceProvider"});

const core::state::Family<TextAssetList, AssetTypeLanguageKey> analysisTextAssetsProvider(
    [](core::state::Ref& ref, const AssetTypeLanguageKey& key) -> QCoro::Task<QList<AnalysisTextAsset>> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      co_return co_await ref.watch(analysisTextAssetsBySpaceProvider({key.assetType, key.language, space}).future());
    },
    {.name = "analysisTextAssetsProvider"});

const core::state::Family<core::state::FutureProvider<QString>, AssetContentKey> analysisTextAssetContentProvider(
    [](core::state::Ref& ref, const AssetContentKey& key) -> QCoro::Task<QString> {
      const auto response = co_await assetContent(ref, key);
      co_return QString::fromStdString(response.content());
    },
    {.name = "analysisTextAssetContentProvider"});

const core::state::Family<core::state::FutureProvider<AnalysisAssetPayload>, AssetContentKey>
    analysisAssetPayloadProvider(
        [](core::state::Ref& ref, const AssetContentKey& key) -> QCoro::Task<AnalysisAssetPayload> {
          co_return analysisAssetPayloadFromResponse(co_await assetContent(ref, key));
        },
        {.name = "analysisAssetPayloadProvider"});

namespace {

struct RuleFormOptionsKey final {
  int language = 0;
  QString spaceId;
  bool operator==(const RuleFormOptionsKey&) const = default;
};
[[maybe_unused]] size_t qHash(const RuleFormOptionsKey& key, size_t seed = 0) {
  return ::qHash(key.spaceId, seed) ^ static_cast<size_t>(key.language);
}

const core::state::Family<core::state::FutureProvider<AnalysisRuleFormOptions>, RuleFormOptionsKey>
    analysisRuleFormOptionsBySpaceProvider(
        [](core::state::Ref& ref, const RuleFormOptionsKey& key) -> QCoro::Task<AnalysisRuleFormOptions> {
          const auto client = requireDictionaryClient(ref);
          querypb::ListAnalysisRuleFormOptionsRequest request;
          request.set_space_id(normalizedAnalysisSpaceId(key.spaceId).toStdString());
          request.set_language(static_cast<vantrel::common::Language>(key.language));
          for (const auto group : {RuleFormOptionGroup::entityType, RuleFormOptionGroup::relationPredicate,
                                   RuleFormOptionGroup::dependencyRole, RuleFormOptionGroup::tokenPos,
                                   RuleFormOptionGroup::windowTokens}) {
            request.add_groups(toFacadeRuleFormOptionGroup(group));
          }
          const auto response =
              co_await client->listAnalysisRuleFormOptions(std::move(request), queryDeadline(kDictionaryQueryDeadline));
          co_return analysisRuleFormOptionsFromPb(analysisResponseChecked(response));
        },
        {.name = "analysisRuleFormOptionsBySpaceProvider"});

}  // namespace

const core::state::FutureProvider<AnalysisRuleFormOptions> analysisRuleFormOptionsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<AnalysisRuleFormOptions> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      const auto language = static_cast<int>(ref.watch(core::i18n::languageProvider));
      co_return co_await ref.watch(analysisRuleFormOptionsBySpaceProvider({language, space}).future());
    },
    {.name = "analysisRuleFormOptionsProvider"});

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

const core::state::StateProvider<QString> selectedLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("zh"); }, {.name = "selectedLanguageProvider"});

}  // namespace features::plugin_manager::analysis
