#pragma once

// The wire calls of the node agent's analysis dictionary facade, for the data layer's mappings:
// the stub sits on the connector's channel with the app's interceptors and no worker-type header.
// It sets no deadline: each caller passes its own. A call that ends with a status other than OK
// throws a GrpcStatusError; a response is handed back as it came (analysisResponseChecked judges
// it).

#include <QCoro/QCoroTask>
#include <memory>

#include "core/async/stream.h"
#include "core/connection/call_options.h"
#include "core/connection/rpc_stub.h"
#include "core/services/public_failure.h"
#include "features/plugins/data/analysis/analysis_response_check.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {

namespace analysis_facade_pb = ::vantrel::facade::analysis;

class AnalysisDictionaryFacadeStub final {
 public:
  explicit AnalysisDictionaryFacadeStub(core::connection::RpcStub stub) : stub_(std::move(stub)) {}

#define CORVANE_ANALYSIS_FACADE_UNARY(name, Req, Resp)                                       \
  [[nodiscard]] QCoro::Task<analysis_facade_pb::Resp> name(analysis_facade_pb::Req request, \
                                                           core::connection::CallOptions options = {}) const;
  CORVANE_ANALYSIS_FACADE_UNARY(getSupportedLanguages, GetSupportedLanguagesRequest, GetSupportedLanguagesResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(upsertDictionary, UpsertDictionaryRequest, UpsertDictionaryResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(deleteDictionary, DeleteDictionaryRequest, DeleteDictionaryResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(updateDictionaryEnabled, UpdateDictionaryEnabledRequest,
                                UpdateDictionaryEnabledResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(addDictionaryEntries, AddDictionaryEntriesRequest, AddDictionaryEntriesResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(removeDictionaryEntries, RemoveDictionaryEntriesRequest,
                                RemoveDictionaryEntriesResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(updateDictionaryEntry, UpdateDictionaryEntryRequest, UpdateDictionaryEntryResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(listDictionaries, ListDictionariesRequest, ListDictionariesResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(queryEntries, QueryEntriesRequest, QueryEntriesResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(addStopwords, AddStopwordsRequest, AddStopwordsResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(removeStopwords, RemoveStopwordsRequest, RemoveStopwordsResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(getStopwords, GetStopwordsRequest, GetStopwordsResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(upsertSynonymGroup, UpsertSynonymGroupRequest, UpsertSynonymGroupResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(deleteSynonymGroup, DeleteSynonymGroupRequest, DeleteSynonymGroupResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(listSynonymGroups, ListSynonymGroupsRequest, ListSynonymGroupsResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(listAnalysisAssets, ListFacadeAnalysisAssetsRequest, ListFacadeAnalysisAssetsResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(getAnalysisAssetContent, GetFacadeAnalysisAssetContentRequest,
                                GetFacadeAnalysisAssetContentResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(upsertAnalysisAsset, UpsertFacadeAnalysisAssetRequest,
                                UpsertFacadeAnalysisAssetResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(deleteAnalysisAsset, DeleteFacadeAnalysisAssetRequest,
                                DeleteFacadeAnalysisAssetResponse)
  CORVANE_ANALYSIS_FACADE_UNARY(listAnalysisRuleFormOptions, ListAnalysisRuleFormOptionsRequest,
                                ListAnalysisRuleFormOptionsResponse)
#undef CORVANE_ANALYSIS_FACADE_UNARY

  // The caller writes the meta, then the blocks (one at a time on onDrained), then writesDone.
  [[nodiscard]] std::unique_ptr<core::connection::ClientStream<analysis_facade_pb::ImportDictionaryRequest>>
  importDictionary(core::connection::ClientStreamHandlers<analysis_facade_pb::ImportDictionaryResponse> handlers,
                   core::connection::CallOptions options = {}) const;
  // Each listener opens its own call; a status other than OK arrives as a GrpcStatusError.
  [[nodiscard]] core::async::Stream<analysis_facade_pb::ExportDictionaryResponse> exportDictionary(
      analysis_facade_pb::ExportDictionaryRequest request, core::connection::CallOptions options = {}) const;

  [[nodiscard]] const core::connection::RpcStub& stub() const { return stub_; }

 private:
  core::connection::RpcStub stub_;
};

}  // namespace features::plugin_manager::analysis
