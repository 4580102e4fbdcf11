/*
 * Implements the wire calls of the analysis dictionary facade on one RpcStub. The unary methods
 * are generated by a macro and run through a shared coroutine, which throws on a bad status and
 * otherwise hands the response over. Import opens a client stream that reports through handlers,
 * and export returns a stream of responses. Errors inside a response message are not looked at
 * here, so callers have to check them.
 */
#include "features/plugins/data/analysis/analysis_dictionary_facade_stub.h"
#include "core/connection/watch_reopener.h"

#include "features/plugins/data/plugin_rpc_stream.h"

namespace features::plugin_manager::analysis {

namespace {

using core::connection::ClientStreamMethod;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// Joins two adjacent string literals into the full gRPC path, so the argument must be a literal:
// "GetStopwords" gives the service prefix followed by GetStopwords. The unary methods and both
// streams use it, so it is undefined only after the last of them.
#define CORVANE_ANALYSIS_FACADE_PATH(method) "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/" method

// The method type fixes the direction of streaming: import sends many requests and gets one
// response, while export below sends one request and gets many responses.
constexpr ClientStreamMethod<analysis_facade_pb::ImportDictionaryRequest, analysis_facade_pb::ImportDictionaryResponse>
    kAnalysisImportDictionary{CORVANE_ANALYSIS_FACADE_PATH("ImportDictionary")};
constexpr ServerStreamMethod<analysis_facade_pb::ExportDictionaryRequest, analysis_facade_pb::ExportDictionaryResponse>
    kAnalysisExportDictionary{CORVANE_ANALYSIS_FACADE_PATH("ExportDictionary")};

// A facade call: the stub takes the connector's current channel per call.
template <class Req, class Resp>
QCoro::Task<Resp> analysisFacadeCall(core::connection::RpcStub stub, UnaryMethod<Req, Resp> method, Req request,
                                     core::connection::CallOptions options) {
  // The stub, method, request and options are parameters by value, so the coroutine frame owns
  // them. The task therefore does not depend on the facade object that started it, which may be a
  // temporary.
  auto result = co_await stub.unary(method, std::move(request), std::move(options));
  if (!result.ok()) {
    // Thrown before the response is touched, so a caller never sees the response of a call that
    // failed.
    throw core::services::GrpcStatusError(result.status);
  }
  // The explicit move is needed because response is a member of a local object; without it the
  // whole message would be copied.
  co_return std::move(result.response);
}

}  // namespace

// Defines one unary member function. The function is no coroutine itself: it forwards its
// arguments to analysisFacadeCall and returns that task. The wire name is passed separately
// because it differs from the C++ name in its first letter and cannot be derived from the message
// types, as ListAnalysisAssets takes a ListFacadeAnalysisAssetsRequest.
#define CORVANE_ANALYSIS_FACADE_UNARY(name, Method, Req, Resp)                                              \
  QCoro::Task<analysis_facade_pb::Resp> AnalysisDictionaryFacadeStub::name(                      \
      analysis_facade_pb::Req request, core::connection::CallOptions options) const {                     \
    static constexpr UnaryMethod<analysis_facade_pb::Req, analysis_facade_pb::Resp> method{               \
        CORVANE_ANALYSIS_FACADE_PATH(Method)};                                                            \
    return analysisFacadeCall(stub_, method, std::move(request), std::move(options));                     \
  }
// This list has to stay in step with the one in the class: a method declared there but not defined
// here fails at link time once it is used. The header's macro of the same name takes no wire name,
// so its rows have three arguments and these have four.
CORVANE_ANALYSIS_FACADE_UNARY(getSupportedLanguages, "GetSupportedLanguages", GetSupportedLanguagesRequest,
                              GetSupportedLanguagesResponse)
CORVANE_ANALYSIS_FACADE_UNARY(upsertDictionary, "UpsertDictionary", UpsertDictionaryRequest, UpsertDictionaryResponse)
CORVANE_ANALYSIS_FACADE_UNARY(deleteDictionary, "DeleteDictionary", DeleteDictionaryRequest, DeleteDictionaryResponse)
CORVANE_ANALYSIS_FACADE_UNARY(updateDictionaryEnabled, "UpdateDictionaryEnabled", UpdateDictionaryEnabledRequest,
                              UpdateDictionaryEnabledResponse)
CORVANE_ANALYSIS_FACADE_UNARY(addDictionaryEntries, "AddDictionaryEntries", AddDictionaryEntriesRequest,
                              AddDictionaryEntriesResponse)
CORVANE_ANALYSIS_FACADE_UNARY(removeDictionaryEntries, "RemoveDictionaryEntries", RemoveDictionaryEntriesRequest,
                              RemoveDictionaryEntriesResponse)
CORVANE_ANALYSIS_FACADE_UNARY(updateDictionaryEntry, "UpdateDictionaryEntry", UpdateDictionaryEntryRequest,
                              UpdateDictionaryEntryResponse)
CORVANE_ANALYSIS_FACADE_UNARY(listDictionaries, "ListDictionaries", ListDictionariesRequest, ListDictionariesResponse)
CORVANE_ANALYSIS_FACADE_UNARY(queryEntries, "QueryEntries", QueryEntriesRequest, QueryEntriesResponse)
CORVANE_ANALYSIS_FACADE_UNARY(addStopwords, "AddStopwords", AddStopwordsRequest, AddStopwordsResponse)
CORVANE_ANALYSIS_FACADE_UNARY(removeStopwords, "RemoveStopwords", RemoveStopwordsRequest, RemoveStopwordsResponse)
CORVANE_ANALYSIS_FACADE_UNARY(getStopwords, "GetStopwords", GetStopwordsRequest, GetStopwordsResponse)
CORVANE_ANALYSIS_FACADE_UNARY(upsertSynonymGroup, "UpsertSynonymGroup", UpsertSynonymGroupRequest,
                              UpsertSynonymGroupResponse)
CORVANE_ANALYSIS_FACADE_UNARY(deleteSynonymGroup, "DeleteSynonymGroup", DeleteSynonymGroupRequest,
                              DeleteSynonymGroupResponse)
CORVANE_ANALYSIS_FACADE_UNARY(listSynonymGroups, "ListSynonymGroups", ListSynonymGroupsRequest,
                              ListSynonymGroupsResponse)
CORVANE_ANALYSIS_FACADE_UNARY(listAnalysisAssets, "ListAnalysisAssets", ListFacadeAnalysisAssetsRequest,
                              ListFacadeAnalysisAssetsResponse)
CORVANE_ANALYSIS_FACADE_UNARY(getAnalysisAssetContent, "GetAnalysisAssetContent", GetFacadeAnalysisAssetContentRequest,
                              GetFacadeAnalysisAssetContentResponse)
CORVANE_ANALYSIS_FACADE_UNARY(upsertAnalysisAsset, "UpsertAnalysisAsset", UpsertFacadeAnalysisAssetRequest,
                              UpsertFacadeAnalysisAssetResponse)
CORVANE_ANALYSIS_FACADE_UNARY(deleteAnalysisAsset, "DeleteAnalysisAsset", DeleteFacadeAnalysisAssetRequest,
                              DeleteFacadeAnalysisAssetResponse)
CORVANE_ANALYSIS_FACADE_UNARY(listAnalysisRuleFormOptions, "ListAnalysisRuleFormOptions",
                              ListAnalysisRuleFormOptionsRequest, ListAnalysisRuleFormOptionsResponse)
#undef CORVANE_ANALYSIS_FACADE_UNARY

std::unique_ptr<core::connection::ClientStream<analysis_facade_pb::ImportDictionaryRequest>>
AnalysisDictionaryFacadeStub::importDictionary(
    core::connection::ClientStreamHandlers<analysis_facade_pb::ImportDictionaryResponse> handlers,
    core::connection::CallOptions options) const {
  // The lambda moves handlers and options out of the parameters it captures by reference. It can
  // therefore serve one opening only, and it must run before this function returns; a second run
  // would pass on moved-from objects.
  return core::connection::WatchReopener::openOnce(stub_, [&](const core::connection::StreamKey& key) {
    return stub_.clientStream(key, kAnalysisImportDictionary, std::move(handlers), std::move(options));
  });
}

core::async::Stream<analysis_facade_pb::ExportDictionaryResponse> AnalysisDictionaryFacadeStub::exportDictionary(
    analysis_facade_pb::ExportDictionaryRequest request, core::connection::CallOptions options) const {
  // Passes the stub along with the request, so the stream is built without a reference to a
  // coroutine of this class.
  return operationStreamOf(stub_, kAnalysisExportDictionary, std::move(request), std::move(options));
}

#undef CORVANE_ANALYSIS_FACADE_PATH

}  // namespace features::plugin_manager::analysis
