#pragma once

// The read side of the analysis language resources on the node agent's dictionary facade, over
// the client models. Space ids are passed as the caller normalised them. Each call throws the
// public failure of an answer that reports one, or a GrpcStatusError.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/connection/call_options.h"
#include "features/plugins/domain/analysis/analysis_dictionary_models.h"
#include "features/plugins/domain/analysis_rule_form_options.h"
#include "features/plugins/domain/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

class AnalysisDictionaryFacadeServiceClient;
using AnalysisDictionaryClientPtr = std::shared_ptr<const AnalysisDictionaryFacadeServiceClient>;

// The protocol's name of an asset type; empty for a number it does not know.
[[nodiscard]] QString analysisAssetTypeWireName(int assetType);

[[nodiscard]] QCoro::Task<QList<SupportedLanguage>> fetchSupportedLanguages(AnalysisDictionaryClientPtr client,
                                                                            core::connection::CallOptions options);
// The custom dictionaries of a language, enabled or not.
[[nodiscard]] QCoro::Task<QList<DictionaryInfo>> fetchDictionaries(AnalysisDictionaryClientPtr client, QString spaceId,
                                                                   QString language,
                                                                   core::connection::CallOptions options);
[[nodiscard]] QCoro::Task<DictionaryEntriesResult> fetchDictionaryEntries(AnalysisDictionaryClientPtr client,
                                                                          QString spaceId, QString dictionaryId,
                                                                          QString keyword, int offset, int limit,
                                                                          core::connection::CallOptions options);
[[nodiscard]] QCoro::Task<QStringList> fetchStopwords(AnalysisDictionaryClientPtr client, QString spaceId,
                                                      QString language, core::connection::CallOptions options);
[[nodiscard]] QCoro::Task<QList<SynonymGroup>> fetchSynonymGroups(AnalysisDictionaryClientPtr client, QString spaceId,
                                                                  QString language,
                                                                  core::connection::CallOptions options);
[[nodiscard]] QCoro::Task<QList<AnalysisTextAsset>> fetchTextAssets(AnalysisDictionaryClientPtr client, QString spaceId,
                                                                    int assetType, QString language,
                                                                    core::connection::CallOptions options);
// The answer's plain content field.
[[nodiscard]] QCoro::Task<QString> fetchTextAssetContent(AnalysisDictionaryClientPtr client, QString spaceId,
                                                         int assetType, QString language, QString assetId,
                                                         core::connection::CallOptions options);
[[nodiscard]] QCoro::Task<AnalysisAssetPayload> fetchAssetPayload(AnalysisDictionaryClientPtr client, QString spaceId,
                                                                  int assetType, QString language, QString assetId,
                                                                  core::connection::CallOptions options);
// Every option group, for the language under its common protocol number.
[[nodiscard]] QCoro::Task<AnalysisRuleFormOptions> fetchRuleFormOptions(AnalysisDictionaryClientPtr client,
                                                                        QString spaceId, int language,
                                                                        core::connection::CallOptions options);

}  // namespace features::plugin_manager::analysis
