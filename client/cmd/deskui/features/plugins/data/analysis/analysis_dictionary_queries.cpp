/*
 * Reads dictionaries, stopwords, synonym groups, text assets and rule options through the
 * dictionary facade. Each fetch builds a request from its arguments, awaits one facade call, has
 * the response checked and maps it to domain types. A status other than OK throws out of the
 * awaited call, while an error inside the response is left to analysisResponseChecked, which
 * therefore has to come before the mapping. Nothing is cached: a repeated fetch calls the service
 * again.
 */
#include "features/plugins/data/analysis/analysis_dictionary_queries.h"

#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_dictionary_facade_stub.h"
#include "features/plugins/data/analysis/analysis_dictionary_wire.h"
#include "features/plugins/data/analysis/analysis_rule_wire.h"

namespace features::plugin_manager::analysis {

namespace {

// Wraps the client's stub in a new facade for each call. The client is dereferenced at once, so it
// must not be null.
AnalysisDictionaryFacadeStub facadeOf(const AnalysisDictionaryClientPtr& client) {
  return AnalysisDictionaryFacadeStub(client->stub());
}

}  // namespace

// Gives the enum constant's name as written in the proto file. For a number without a constant,
// protobuf's name function returns an empty string, so the result is empty too.
QString analysisAssetTypeWireName(int assetType) {
  return QString::fromStdString(::vantrel::client::node_agent::sync::AnalysisAssetType_Name(
      static_cast<::vantrel::client::node_agent::sync::AnalysisAssetType>(assetType)));
}

QCoro::Task<QList<SupportedLanguage>> fetchSupportedLanguages(AnalysisDictionaryClientPtr client,
                                                              core::connection::CallOptions options) {
  // The temporary facade lives until the whole co_await expression is done, so it outlasts the
  // call. The request has no fields to fill, hence the empty braces.
  const auto response = co_await facadeOf(client).getSupportedLanguages({}, std::move(options));
  co_return supportedLanguagesFromPb(analysisResponseChecked(response));
}

QCoro::Task<QList<DictionaryInfo>> fetchDictionaries(AnalysisDictionaryClientPtr client, QString spaceId,
                                                     QString language, core::connection::CallOptions options) {
  // The arguments are taken by value and so live in the coroutine frame; a caller may let go of
  // its own strings while the task is suspended.
  const auto response = co_await facadeOf(client).listDictionaries(analysisListDictionariesRequest(spaceId, language),
                                                                   std::move(options));
  co_return dictionariesFromPb(analysisResponseChecked(response));
}

QCoro::Task<DictionaryEntriesResult> fetchDictionaryEntries(AnalysisDictionaryClientPtr client, QString spaceId,
                                                            QString dictionaryId, QString keyword, int offset,
                                                            int limit, core::connection::CallOptions options) {
  // Offset and limit go to the request builder without a range check here. One call fetches one
  // page, and reading further is up to the caller.
  const auto response = co_await facadeOf(client).queryEntries(
      analysisQueryEntriesRequest(spaceId, dictionaryId, keyword, offset, limit), std::move(options));
  co_return dictionaryEntriesFromPb(analysisResponseChecked(response));
}

QCoro::Task<QStringList> fetchStopwords(AnalysisDictionaryClientPtr client, QString spaceId, QString language,
                                        core::connection::CallOptions options) {
  const auto response =
      co_await facadeOf(client).getStopwords(analysisStopwordsRequest(spaceId, language), std::move(options));
  co_return stopwordsFromPb(analysisResponseChecked(response));
}

QCoro::Task<QList<SynonymGroup>> fetchSynonymGroups(AnalysisDictionaryClientPtr client, QString spaceId,
                                                    QString language, core::connection::CallOptions options) {
  const auto response =
      co_await facadeOf(client).listSynonymGroups(analysisSynonymGroupsRequest(spaceId, language), std::move(options));
  co_return synonymGroupsFromPb(analysisResponseChecked(response));
}

QCoro::Task<QList<AnalysisTextAsset>> fetchTextAssets(AnalysisDictionaryClientPtr client, QString spaceId,
                                                      int assetType, QString language,
                                                      core::connection::CallOptions options) {
  // The answer is mapped to a list of assets; the content of a single one is read with the two
  // fetches below.
  const auto response = co_await facadeOf(client).listAnalysisAssets(
      analysisTextAssetsRequest(spaceId, assetType, language), std::move(options));
  co_return analysisTextAssetsFromPb(analysisResponseChecked(response));
}

QCoro::Task<QString> fetchTextAssetContent(AnalysisDictionaryClientPtr client, QString spaceId, int assetType,
                                           QString language, QString assetId, core::connection::CallOptions options) {
  const auto response = co_await facadeOf(client).getAnalysisAssetContent(
      analysisAssetContentRequest(spaceId, assetType, language, assetId), std::move(options));
  // Decodes the content as UTF-8, where invalid bytes turn into replacement characters. This suits
  // text assets only; bytes that must stay exact cannot be recovered from the QString.
  co_return QString::fromStdString(analysisResponseChecked(response).content());
}

QCoro::Task<AnalysisAssetPayload> fetchAssetPayload(AnalysisDictionaryClientPtr client, QString spaceId, int assetType,
                                                    QString language, QString assetId,
                                                    core::connection::CallOptions options) {
  // Makes the same call with the same request as fetchTextAssetContent. The difference is in the
  // mapping, which gets the whole response here and not just its content.
  const auto response = co_await facadeOf(client).getAnalysisAssetContent(
      analysisAssetContentRequest(spaceId, assetType, language, assetId), std::move(options));
  co_return analysisAssetPayloadFromResponse(analysisResponseChecked(response));
}

QCoro::Task<AnalysisRuleFormOptions> fetchRuleFormOptions(AnalysisDictionaryClientPtr client, QString spaceId,
                                                          int language, core::connection::CallOptions options) {
  // The language is a number here, unlike the text codes that the other fetches take, so the two
  // cannot be exchanged.
  const auto response = co_await facadeOf(client).listAnalysisRuleFormOptions(
      analysisRuleFormOptionsRequest(spaceId, language), std::move(options));
  co_return analysisRuleFormOptionsFromPb(analysisResponseChecked(response));
}

}  // namespace features::plugin_manager::analysis
