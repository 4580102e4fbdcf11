/*
 * Turns the language resources behind the dictionary client into cached asynchronous values. The
 * lists, the entries and the rule form options take two steps: an outer provider watches the
 * active space and builds a key from it, then watches the inner family whose body makes the
 * request under a deadline. A switch of space therefore selects another inner key instead of
 * replacing the value under the old one. Asset content and payload take one step, with the space
 * given by the caller. Nothing here catches, so a failed fetch passes through the awaits to
 * whoever watches the outer provider.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "features/plugins/data/analysis/analysis_dictionary_queries.h"
#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_list_store.h"

namespace features::plugin_manager::analysis {

namespace {

constexpr std::chrono::seconds kDictionaryQueryDeadline{10};
// Entry queries get 20 seconds, twice the 10 that the other fetches here are given.
constexpr std::chrono::seconds kEntryQueryDeadline{20};

// Widens whole seconds to the milliseconds the shared helper is called with, so 10 s goes in as
// 10000 ms.
core::connection::CallOptions queryDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

}  // namespace

// Takes no key and watches neither the space nor the interface language in this body, so one value
// serves them all.
const core::state::FutureProvider<QList<SupportedLanguage>> supportedLanguagesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<SupportedLanguage>> {
      co_return co_await fetchSupportedLanguages(requireDictionaryClient(ref), queryDeadline(kDictionaryQueryDeadline));
    },
    {.name = "supportedLanguagesProvider"});

// Unlike its siblings this one does not call a fetch function directly: the list store does the
// read, so that switch writes and the displayed list start from the same data.
const core::state::Family<DictionaryList, LanguageSpaceKey> dictionariesBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QList<DictionaryInfo>> {
      // The switches' store builds its writes on what this read brings.
      co_return co_await readDictionaryList(ref, key);
    },
    {.name = "dictionariesBySpaceProvider"});

const core::state::Family<DictionaryList, QString> dictionariesProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QList<DictionaryInfo>> {
      // Watched, not read: when the active space changes this body runs again and moves on to the
      // member for the new space.
      const QString space = watchActiveAnalysisSpaceId(ref);
      co_return co_await ref.watch(dictionariesBySpaceProvider({language, space}).future());
    },
    {.name = "dictionariesProvider"});

const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesSpaceKey>
    dictionaryEntriesBySpaceProvider(
        [](core::state::Ref& ref, const DictionaryEntriesSpaceKey& key) -> QCoro::Task<DictionaryEntriesResult> {
          // The call takes the offset before the limit, while the key declares the limit first.
          // Both are plain ints, so a swap would compile and fetch the wrong page.
          co_return co_await fetchDictionaryEntries(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId),
                                                    key.entries.dictionaryId, key.entries.keyword, key.entries.offset,
                                                    key.entries.limit, queryDeadline(kEntryQueryDeadline));
        },
        {.name = "dictionaryEntriesBySpaceProvider"});

const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesKey>
    dictionaryEntriesProvider(
        [](core::state::Ref& ref, const DictionaryEntriesKey& key) -> QCoro::Task<DictionaryEntriesResult> {
          const QString space = watchActiveAnalysisSpaceId(ref);
          // The whole entries key is nested in the space key, so another keyword, limit or offset
          // is a separate cached result within the same space.
          co_return co_await ref.watch(dictionaryEntriesBySpaceProvider({key, space}).future());
        },
        {.name = "dictionaryEntriesProvider"});

const core::state::Family<StopwordList, LanguageSpaceKey> stopwordsBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QStringList> {
      // The id is normalized for the request alone; the cache key keeps it as the caller gave it.
      // An invalidation has to name the same unnormalized id to reach this member.
      co_return co_await fetchStopwords(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId), key.language,
                                        queryDeadline(kDictionaryQueryDeadline));
    },
    {.name = "stopwordsBySpaceProvider"});

const core::state::Family<StopwordList, QString> stopwordsProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QStringList> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      // The key is filled by position, language first and space second. Both are strings, so the
      // compiler would not notice a swap.
      co_return co_await ref.watch(stopwordsBySpaceProvider({language, space}).future());
    },
    {.name = "stopwordsProvider"});

const core::state::Family<SynonymGroupList, LanguageSpaceKey> synonymGroupsBySpaceProvider(
    [](core::state::Ref& ref, const LanguageSpaceKey& key) -> QCoro::Task<QList<SynonymGroup>> {
      // Language and space both come from the key and not from watched state, so a member for a
      // space that is no longer active still describes that space.
      co_return co_await fetchSynonymGroups(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId),
                                            key.language, queryDeadline(kDictionaryQueryDeadline));
    },
    {.name = "synonymGroupsBySpaceProvider"});

const core::state::Family<SynonymGroupList, QString> synonymGroupsProvider(
    [](core::state::Ref& ref, const QString& language) -> QCoro::Task<QList<SynonymGroup>> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      // Awaits the inner member's future, so this value stays pending while that fetch runs and
      // fails when it fails.
      co_return co_await ref.watch(synonymGroupsBySpaceProvider({language, space}).future());
    },
    {.name = "synonymGroupsProvider"});

const core::state::Family<TextAssetList, AssetTypeLanguageSpaceKey> analysisTextAssetsBySpaceProvider(
    [](core::state::Ref& ref, const AssetTypeLanguageSpaceKey& key) -> QCoro::Task<QList<AnalysisTextAsset>> {
      const auto client = requireDictionaryClient(ref);
      // Read, not watched: this line does not make a change of the interface language refetch the
      // assets. Labels filled in below keep the language that was in effect at the fetch.
      const auto table = ref.read(core::i18n::effectiveI18nProvider);
      auto assets = co_await fetchTextAssets(client, normalizedAnalysisSpaceId(key.spaceId), key.assetType, key.language,
                                             queryDeadline(kDictionaryQueryDeadline));
      for (auto& asset : assets) {
        // An asset with a name of its own keeps it; one without gets the label of its type, so
        // views that show the name have a text to show. The label comes from the asset's own type,
        // not from the type in the key.
        if (asset.displayName.isEmpty()) {
          asset.displayName = analysisTextAssetTypeLabel(asset.assetType, table);
        }
      }
      co_return assets;
    },
    {.name = "analysisTextAssetsBySpaceProvider"});

const core::state::Family<TextAssetList, AssetTypeLanguageKey> analysisTextAssetsProvider(
    [](core::state::Ref& ref, const AssetTypeLanguageKey& key) -> QCoro::Task<QList<AnalysisTextAsset>> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      // The aggregate is built in the order type, language, space, as the key declares them.
      co_return co_await ref.watch(analysisTextAssetsBySpaceProvider({key.assetType, key.language, space}).future());
    },
    {.name = "analysisTextAssetsProvider"});

// Has no counterpart that follows the active space: the caller puts the space into the key and
// must build a new key after a switch.
const core::state::Family<core::state::FutureProvider<QString>, AssetContentKey> analysisTextAssetContentProvider(
    [](core::state::Ref& ref, const AssetContentKey& key) -> QCoro::Task<QString> {
      co_return co_await fetchTextAssetContent(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId),
                                               key.assetType, key.language, key.assetId,
                                               queryDeadline(kDictionaryQueryDeadline));
    },
    {.name = "analysisTextAssetContentProvider"});

const core::state::Family<core::state::FutureProvider<AnalysisAssetPayload>, AssetContentKey>
    analysisAssetPayloadProvider(
        [](core::state::Ref& ref, const AssetContentKey& key) -> QCoro::Task<AnalysisAssetPayload> {
          // Takes the same key as the text content above but is cached apart from it, so a changed
          // asset has to be invalidated in both families.
          co_return co_await fetchAssetPayload(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId),
                                               key.assetType, key.language, key.assetId,
                                               queryDeadline(kDictionaryQueryDeadline));
        },
        {.name = "analysisAssetPayloadProvider"});

namespace {

// Private to this file, since the inner family is reached through analysisRuleFormOptionsProvider
// alone. The language is the interface language as a number, not a language code as in the other
// keys.
struct RuleFormOptionsKey final {
  int language = 0;
  QString spaceId;
  bool operator==(const RuleFormOptionsKey&) const = default;
};
// Found by the hash container through the key's namespace and not by a direct call, hence the
// attribute against an unused warning.
[[maybe_unused]] size_t qHash(const RuleFormOptionsKey& key, size_t seed = 0) {
  // The small language number changes low bits of the space's hash, so two languages of one space
  // get different hashes.
  return ::qHash(key.spaceId, seed) ^ static_cast<size_t>(key.language);
}

const core::state::Family<core::state::FutureProvider<AnalysisRuleFormOptions>, RuleFormOptionsKey>
    analysisRuleFormOptionsBySpaceProvider(
        [](core::state::Ref& ref, const RuleFormOptionsKey& key) -> QCoro::Task<AnalysisRuleFormOptions> {
          co_return co_await fetchRuleFormOptions(requireDictionaryClient(ref), normalizedAnalysisSpaceId(key.spaceId),
                                                  key.language, queryDeadline(kDictionaryQueryDeadline));
        },
        {.name = "analysisRuleFormOptionsBySpaceProvider"});

}  // namespace

const core::state::FutureProvider<AnalysisRuleFormOptions> analysisRuleFormOptionsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<AnalysisRuleFormOptions> {
      const QString space = watchActiveAnalysisSpaceId(ref);
      // Watched like the space above, so a change of either one runs this body again. A pair seen
      // before finds its cached options in the inner family.
      const auto language = static_cast<int>(ref.watch(core::i18n::languageProvider));
      co_return co_await ref.watch(analysisRuleFormOptionsBySpaceProvider({language, space}).future());
    },
    {.name = "analysisRuleFormOptionsProvider"});

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

// Independent of the interface language that the rule form options follow: changing one does not
// change the other.
const core::state::StateProvider<QString> selectedLanguageProvider(
    [](core::state::Ref&) { return QStringLiteral("zh"); }, {.name = "selectedLanguageProvider"});

}  // namespace features::plugin_manager::analysis
