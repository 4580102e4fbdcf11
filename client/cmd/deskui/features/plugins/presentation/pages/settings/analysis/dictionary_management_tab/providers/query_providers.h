/*
 * Declares the cache keys and the providers that views watch for dictionaries, entries, stopwords,
 * synonyms and assets. A key's equality decides whether two watchers share one fetch, and its
 * qHash must use nothing that equality ignores, or equal keys would miss each other. The keys are
 * aggregates filled by position, so reordering their members silently changes what callers pass. A
 * new member belongs in the hash as well, to keep keys spread out.
 */
#pragma once

// The read side of the analysis language resources: one facade call per fetch, cached per key
// for the whole run; the dictionary operations invalidate what they change. The by-space
// families do the call; the plain ones follow the active space and hand on the matching member.

#include <QList>
#include <QString>
#include <QStringList>

#include "core/state/state.h"
#include "features/plugins/domain/analysis_rule_patterns.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

namespace features::plugin_manager::analysis {

// The language the dictionary management tab works on; "zh" at first, kept for the run.
extern const core::state::StateProvider<QString> selectedLanguageProvider;

// The languages of the analysis side: fetched once per run (nothing refreshes them).
extern const core::state::FutureProvider<QList<SupportedLanguage>> supportedLanguagesProvider;

// Both members are strings: callers write language first, then space.
struct LanguageSpaceKey final {
  QString language;
  QString spaceId;
  bool operator==(const LanguageSpaceKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const LanguageSpaceKey& key, size_t seed = 0) {
  // The shift keeps equal strings from cancelling out: with language and space both "a", a plain
  // xor would give 0, as it would for any other equal pair.
  return ::qHash(key.language, seed) ^ (::qHash(key.spaceId, seed) << 1);
}

// The defaults ask for the first 50 entries. With limit 50, offset 100 is the third page, cached
// under a key of its own.
struct DictionaryEntriesKey final {
  QString dictionaryId;
  QString keyword;
  int limit = 50;
  int offset = 0;
  bool operator==(const DictionaryEntriesKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const DictionaryEntriesKey& key, size_t seed = 0) {
  // The shifts move the small numbers apart: limit 50 contributes 6400 and offset 50 contributes
  // 409600, so swapping the two values gives another hash. A collision would cost time, not
  // correctness, as equality still decides.
  return ::qHash(key.dictionaryId, seed) ^ (::qHash(key.keyword, seed) << 1) ^ (static_cast<size_t>(key.limit) << 7) ^
         (static_cast<size_t>(key.offset) << 13);
}
struct DictionaryEntriesSpaceKey final {
  DictionaryEntriesKey entries;
  QString spaceId;
  bool operator==(const DictionaryEntriesSpaceKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const DictionaryEntriesSpaceKey& key, size_t seed = 0) {
  // The unqualified call picks the overload for the entries key above; the qualified one is Qt's
  // for strings. The shift by 3 differs from the keyword's shift by 1, so an equal keyword and
  // space do not cancel.
  return qHash(key.entries, seed) ^ (::qHash(key.spaceId, seed) << 3);
}

struct AssetTypeLanguageKey final {
  int assetType = 0;
  QString language;
  bool operator==(const AssetTypeLanguageKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const AssetTypeLanguageKey& key, size_t seed = 0) {
  // The type goes in unshifted, so two types of one language differ in the low bits.
  return ::qHash(key.language, seed) ^ static_cast<size_t>(key.assetType);
}
// The by-space form of the key above, with the space added at the end.
struct AssetTypeLanguageSpaceKey final {
  int assetType = 0;
  QString language;
  QString spaceId;
  bool operator==(const AssetTypeLanguageSpaceKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const AssetTypeLanguageSpaceKey& key, size_t seed = 0) {
  return ::qHash(key.language, seed) ^ (::qHash(key.spaceId, seed) << 1) ^ static_cast<size_t>(key.assetType);
}
// Names one asset within its type, language and space; the same asset id in another space is a
// different key.
struct AssetContentKey final {
  QString assetId;
  int assetType = 0;
  QString language;
  QString spaceId;
  bool operator==(const AssetContentKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const AssetContentKey& key, size_t seed = 0) {
  // Three strings with three different shifts, so equal values among them do not cancel in pairs.
  return ::qHash(key.assetId, seed) ^ (::qHash(key.language, seed) << 1) ^ (::qHash(key.spaceId, seed) << 2) ^
         static_cast<size_t>(key.assetType);
}

using DictionaryList = core::state::FutureProvider<QList<DictionaryInfo>>;
using StopwordList = core::state::FutureProvider<QStringList>;
using SynonymGroupList = core::state::FutureProvider<QList<SynonymGroup>>;
using TextAssetList = core::state::FutureProvider<QList<AnalysisTextAsset>>;

extern const core::state::Family<DictionaryList, QString> dictionariesProvider;
extern const core::state::Family<DictionaryList, LanguageSpaceKey> dictionariesBySpaceProvider;
extern const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesKey>
    dictionaryEntriesProvider;
extern const core::state::Family<core::state::FutureProvider<DictionaryEntriesResult>, DictionaryEntriesSpaceKey>
    dictionaryEntriesBySpaceProvider;
extern const core::state::Family<StopwordList, QString> stopwordsProvider;
extern const core::state::Family<StopwordList, LanguageSpaceKey> stopwordsBySpaceProvider;
extern const core::state::Family<SynonymGroupList, QString> synonymGroupsProvider;
extern const core::state::Family<SynonymGroupList, LanguageSpaceKey> synonymGroupsBySpaceProvider;
extern const core::state::Family<TextAssetList, AssetTypeLanguageKey> analysisTextAssetsProvider;
extern const core::state::Family<TextAssetList, AssetTypeLanguageSpaceKey> analysisTextAssetsBySpaceProvider;
// This and the payload family below need the space in the key, as they do not look up the active
// one.
extern const core::state::Family<core::state::FutureProvider<QString>, AssetContentKey> analysisTextAssetContentProvider;
extern const core::state::Family<core::state::FutureProvider<AnalysisAssetPayload>, AssetContentKey>
    analysisAssetPayloadProvider;
// Of the user-interface language and the active space.
extern const core::state::FutureProvider<AnalysisRuleFormOptions> analysisRuleFormOptionsProvider;

}  // namespace features::plugin_manager::analysis
