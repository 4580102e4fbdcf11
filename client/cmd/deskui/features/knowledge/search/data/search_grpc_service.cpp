/*
 * Sends knowledge searches and LAN lookups to the node agent and turns the answers into domain
 * objects, throwing at the first rule that does not hold. A search runs from buildRequest through
 * a SearchRpcScope to toSearchPageResult, and the finished page is then compared with the scope
 * and target that were asked for. A LAN detail takes two calls in a row, document then chunk, with
 * a check in between that the caller still wants it. Transport errors of a search go through
 * handleGrpcError, while the LAN calls throw their own exception.
 */
#include "features/knowledge/search/data/search_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/knowledge/kb_search.pb.h"

#include <set>
#include <utility>

namespace features::search {

namespace pb = vantrel::facade::knowledge;
using core::services::StateError;

namespace {

constexpr core::connection::UnaryMethod<pb::SearchRequest, pb::SearchResponse> kSearch{
    "/vantrel.facade.knowledge.KnowledgeSearchService/Search"};
constexpr core::connection::UnaryMethod<pb::ListLANSearchTargetsRequest, pb::ListLANSearchTargetsResponse> kListTargets{
    "/vantrel.facade.knowledge.KnowledgeSearchService/ListLANSearchTargets"};
constexpr core::connection::UnaryMethod<pb::GetDocumentRequest, pb::GetDocumentResponse> kGetDocument{
    "/vantrel.facade.knowledge.KnowledgeSearchService/GetDocument"};
constexpr core::connection::UnaryMethod<pb::GetChunkRequest, pb::GetChunkResponse> kGetChunk{
    "/vantrel.facade.knowledge.KnowledgeSearchService/GetChunk"};

[[noreturn]] void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }

using protocol::common::fromStd;

// The switch has no default, so a compiler can warn when a mode is added; a value it does not
// match is sent as hybrid.
pb::SearchMode toProtoMode(SearchMode mode) {
  switch (mode) {
    case SearchMode::fullText:
      return pb::SEARCH_MODE_KEYWORD;
    case SearchMode::semantic:
      return pb::SEARCH_MODE_VECTOR;
    case SearchMode::hybrid:
      break;
  }
  return pb::SEARCH_MODE_HYBRID;
}

// An unset or unknown scope reads as local. A LAN search whose answer leaves a scope out therefore
// fails the comparison in search().
SearchScope fromProtoScope(pb::SearchScope scope) {
  switch (scope) {
    case pb::SEARCH_SCOPE_LAN:
      return SearchScope::lan;
    case pb::SEARCH_SCOPE_DHT:
      return SearchScope::knowledgeNetwork;
    default:
      return SearchScope::local;
  }
}

SearchResultSource fromProtoSource(pb::SearchHitSource source) {
  switch (source) {
    case pb::SEARCH_HIT_SOURCE_LOCAL:
      return SearchResultSource::local;
    case pb::SEARCH_HIT_SOURCE_LAN:
      return SearchResultSource::lan;
    case pb::SEARCH_HIT_SOURCE_DHT:
      return SearchResultSource::dht;
    default:
      return SearchResultSource::unknown;
  }
}

// Takes an int because a received enum can hold numbers outside the named ones. The local
// enumerators must keep the wire order and start one lower, as wire value n is cast to local value
// n - 1. Reordering one side alone would silently relabel the reasons.
SearchHitReasonKind toReasonKind(int kind) {
  if (kind >= pb::SEARCH_HIT_REASON_KIND_KEYWORD && kind <= pb::SEARCH_HIT_REASON_KIND_RERANK) {
    return static_cast<SearchHitReasonKind>(kind - 1);
  }
  return SearchHitReasonKind::unknown;
}

// Same offset of one as for the reasons, with the same need for matching order; a code outside the
// range, such as 99, becomes unknown.
SearchDegradationCode toDegradationCode(int code) {
  if (code >= pb::SEARCH_DEGRADATION_CODE_QUERY_EMBEDDING_UNAVAILABLE && code <= pb::SEARCH_DEGRADATION_CODE_RERANK_UNAVAILABLE) {
    return static_cast<SearchDegradationCode>(code - 1);
  }
  return SearchDegradationCode::unknown;
}

// The LAN calls hand transport failures on as they are.
class SearchCallError final : public std::runtime_error {
 public:
  // Only the message is kept, not the status code. The class is local to this source, so callers
  // elsewhere can catch it only as std::runtime_error or a base of it.
  explicit SearchCallError(const grpc::Status& status) : std::runtime_error(status.error_message()) {}
};

}  // namespace

LanSearchTarget fromLanTarget(const pb::LANSearchTarget& target) {
  LanSearchTarget out{fromStd(target.peer_node_id()), fromStd(target.knowledge_base_id()),
                      QByteArray::fromStdString(target.execution_identity_sha256())};
  if (!isValidLanTarget(out)) fail("LAN 目录引用非法");
  return out;
}

pb::LANSearchTarget toLanTarget(const LanSearchTarget& target) {
  pb::LANSearchTarget out;
  out.set_peer_node_id(target.peerNodeId.toStdString());
  out.set_knowledge_base_id(target.knowledgeBaseId.toStdString());
  out.set_execution_identity_sha256(target.executionIdentitySha256.toStdString());
  return out;
}

SearchGrpcService::SearchGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SearchGrpcService"), connector) {}

// Created on first use and never deleted, so references to it stay valid until the process ends,
// even while other statics are destroyed.
SearchGrpcService& SearchGrpcService::instance() {
  static auto* service = new SearchGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

pb::SearchRequest SearchGrpcService::buildRequest(const SearchParams& params) {
  // A local search must not name a LAN target. A LAN search needs one and must leave
  // knowledgeBaseIds empty, as the target already names its knowledge base. Any other scope ends
  // in false, so knowledgeNetwork is refused.
  const bool agrees = params.scope == SearchScope::local ? !params.lanTarget.has_value()
                      : params.scope == SearchScope::lan ? params.lanTarget && params.knowledgeBaseIds.isEmpty()
                                                         : false;
  if (!agrees) fail("搜索范围与目标不一致");
  pb::SearchRequest request;
  request.set_query(params.query.toStdString());
  request.set_mode(toProtoMode(params.mode));
  request.set_scope(params.scope == SearchScope::lan ? pb::SEARCH_SCOPE_LAN : pb::SEARCH_SCOPE_LOCAL);
  request.set_top_k(kSearchTopK);
  request.set_page_size(kSearchPageSize);
  if (params.lanTarget) *request.add_lan_targets() = toLanTarget(*params.lanTarget);
  if (params.pageToken && !params.pageToken->isEmpty()) request.set_page_token(params.pageToken->toStdString());
  for (const auto& id : params.knowledgeBaseIds) request.add_knowledge_base_ids(id.toStdString());
  return request;
}

SearchPageResult SearchGrpcService::toSearchPageResult(const pb::SearchResponse& response) const {
  if (!response.success()) {
    if (response.has_error()) throw handleCommonError(&response.error());
    fail("搜索响应未成功");
  }
  if (!response.has_execution()) fail("搜索响应缺少强类型执行信息");
  SearchPageResult page;
  page.hits.reserve(response.hits_size());
  for (const auto& hit : response.hits()) page.hits.append(toSearchResult(hit));
  if (!response.next_page_token().empty()) page.nextPageToken = fromStd(response.next_page_token());
  page.totalCount = response.total_count();
  page.truncated = response.truncated();
  page.execution = toSearchExecution(response.execution());
  return page;
}

SearchExecutionInfo SearchGrpcService::toSearchExecution(const pb::SearchExecutionInfo& info) {
  SearchExecutionInfo out;
  out.requestedScope = fromProtoScope(info.requested_scope());
  out.effectiveScope = fromProtoScope(info.effective_scope());
  for (const auto& d : info.degradations()) out.degradations.append({toDegradationCode(d.code()), fromStd(d.provider_id())});
  return out;
}

SearchResult SearchGrpcService::toSearchResult(const pb::SearchHit& hit) {
  const auto& id = hit.identity();
  if (!hit.has_identity() || id.space_id().empty() || id.knowledge_base_id().empty() || id.file_record_id().empty() ||
      id.chunk_id().empty()) {
    fail("搜索命中缺少 Space/KB/文件/Chunk 强类型身份");
  }
  if (hit.source() == pb::SEARCH_HIT_SOURCE_UNSPECIFIED) fail("搜索命中缺少强类型来源");
  SearchResult out;
  if (hit.source() == pb::SEARCH_HIT_SOURCE_LAN) {
    // A LAN hit must carry its target, must not show a path, and must name the same knowledge base
    // in both places. A target on a hit from another source is ignored, leaving lanTarget empty.
    if (!id.has_lan_target() || !hit.source_path().empty() || id.lan_target().knowledge_base_id() != id.knowledge_base_id()) {
      fail("LAN 命中身份或路径非法");
    }
    out.lanTarget = fromLanTarget(id.lan_target());
  }
  out.impressionId = fromStd(hit.impression_id());
  out.spaceId = fromStd(id.space_id());
  out.knowledgeBaseId = fromStd(id.knowledge_base_id());
  out.fileRecordId = fromStd(id.file_record_id());
  out.chunkId = fromStd(id.chunk_id());
  out.title = fromStd(hit.title());
  out.content = fromStd(hit.content());
  out.score = hit.score();
  out.sourcePath = fromStd(hit.source_path());
  out.source = fromProtoSource(hit.source());
  out.fileName = fromStd(hit.file_name());
  out.fileSizeBytes = hit.file_size_bytes();
  for (const auto& h : hit.highlights()) out.highlights.append(fromStd(h));
  for (const auto& r : hit.reasons()) out.reasons.append({toReasonKind(r.kind()), fromStd(r.value()), fromStd(r.evidence()), r.score()});
  // Milliseconds come from both parts: 2 seconds and 500000000 nanos give 2 * 1000 + 500 = 2500.
  // Without a timestamp the hit gets the current time instead of an invalid date.
  out.createdAt = hit.has_created_at()
                      ? QDateTime::fromMSecsSinceEpoch(hit.created_at().seconds() * 1000 + hit.created_at().nanos() / 1000000)
                            .toLocalTime()
                      : core::async::now().toLocalTime();
  return out;
}

QCoro::Task<SearchPageResult> SearchGrpcService::search(std::shared_ptr<SearchRpcScope> scope, SearchParams params) {
  // Checked before the request is built, so without a channel the caller sees this message even if
  // the parameters disagree too.
  if (!connector().hasChannel()) fail(kSearchServiceUnavailable);
  auto request = buildRequest(params);
  // Only this call accepts a null scope; the two LAN calls use theirs directly and need a real
  // one.
  if (!scope) scope = SearchRpcScope::create();
  const auto stub = client();
  using Result = core::connection::RpcResult<pb::SearchResponse>;
  // Stub and request are captured by value, so the call does not depend on references into this
  // function when the scope starts it. The context handed over by the scope goes into the call
  // options.
  std::function<QCoro::Task<Result>(QObject*)> start = [stub, request](QObject* context) {
    auto options = createCallOptions(kSearchCallDeadline);
    options.context = context;
    return stub.unary(kSearch, request, options);
  };
  const auto result = co_await scope->run<Result>(start);
  if (!result.ok()) throw handleGrpcError(result.status);
  auto page = toSearchPageResult(result.response);
  // Both scopes must match the request, so an answer that the agent says it took from a different
  // scope is refused instead of being shown as the requested one.
  if (page.execution.requestedScope != params.scope || page.execution.effectiveScope != params.scope) {
    fail("搜索响应范围或身份冲突");
  }
  if (params.scope == SearchScope::lan) {
    for (const auto& hit : page.hits) {
      // The echoed scope alone does not prove where a hit came from, so each one must also carry
      // the requested target and the LAN source.
      if (hit.lanTarget != params.lanTarget || hit.source != SearchResultSource::lan) fail("搜索响应范围或身份冲突");
    }
  }
  co_return page;
}

QCoro::Task<LanSearchCatalog> SearchGrpcService::listLanTargets(std::shared_ptr<SearchRpcScope> scope) {
  const auto stub = client();
  using Result = core::connection::RpcResult<pb::ListLANSearchTargetsResponse>;
  std::function<QCoro::Task<Result>(QObject*)> start = [stub](QObject* context) {
    auto options = createCallOptions(kSearchCallDeadline);
    options.context = context;
    return stub.unary(kListTargets, pb::ListLANSearchTargetsRequest(), options);
  };
  const auto result = co_await scope->run<Result>(start);
  if (!result.ok()) throw SearchCallError(result.status);
  if (!result.response.success()) fail("LAN 目录不可用");
  LanSearchCatalog catalog;
  std::set<std::pair<QString, QString>> seen;
  for (const auto& info : result.response.targets()) {
    auto target = fromLanTarget(info.target());
    // Peer and knowledge base together identify an entry. The digest is left out, so two entries
    // for one base that differ just in digest count as duplicates. The pair copies the strings,
    // which keeps target intact for the move below.
    if (!seen.insert({target.peerNodeId, target.knowledgeBaseId}).second) fail("LAN 目录身份重复");
    catalog.entries.append({std::move(target), fromStd(info.name())});
  }
  catalog.truncated = result.response.truncated();
  co_return catalog;
}

QCoro::Task<LanSearchDetail> SearchGrpcService::getLanDetail(SearchResult hit, std::shared_ptr<SearchRpcScope> scope,
                                                             std::function<bool()> isCurrent) {
  // Refused before any call is sent, because both requests below are addressed with this target
  // and its knowledge base.
  if (hit.source != SearchResultSource::lan || !hit.lanTarget || hit.lanTarget->knowledgeBaseId != hit.knowledgeBaseId) {
    fail("LAN 详情缺少原始引用");
  }
  const auto stub = client();
  pb::GetDocumentRequest documentRequest;
  documentRequest.set_knowledge_base_id(hit.knowledgeBaseId.toStdString());
  documentRequest.set_document_id(hit.fileRecordId.toStdString());
  *documentRequest.mutable_lan_target() = toLanTarget(*hit.lanTarget);
  using DocResult = core::connection::RpcResult<pb::GetDocumentResponse>;
  std::function<QCoro::Task<DocResult>(QObject*)> startDocument = [stub, documentRequest](QObject* context) {
    auto options = createCallOptions(kSearchCallDeadline);
    options.context = context;
    return stub.unary(kGetDocument, documentRequest, options);
  };
  const auto document = co_await scope->run<DocResult>(startDocument);
  if (!document.ok()) throw SearchCallError(document.status);
  const auto& doc = document.response;
  // The answer must be about the file asked for. A source path is refused here just as it is on a
  // LAN hit.
  if (!doc.success() || !doc.has_document() || fromStd(doc.document().document_id()) != hit.fileRecordId ||
      !doc.document().source_path().empty()) {
    fail("LAN 文档不可用");
  }
  // The caller's state may have changed while the document call was suspended. isCurrent must hold
  // a callable; if it returns false, the chunk request is not sent.
  if (!isCurrent()) fail("LAN 身份已变化");

  pb::GetChunkRequest chunkRequest;
  chunkRequest.set_knowledge_base_id(hit.knowledgeBaseId.toStdString());
  chunkRequest.set_chunk_id(hit.chunkId.toStdString());
  *chunkRequest.mutable_lan_target() = toLanTarget(*hit.lanTarget);
  chunkRequest.set_document_id(hit.fileRecordId.toStdString());
  using ChunkResult = core::connection::RpcResult<pb::GetChunkResponse>;
  std::function<QCoro::Task<ChunkResult>(QObject*)> startChunk = [stub, chunkRequest](QObject* context) {
    auto options = createCallOptions(kSearchCallDeadline);
    options.context = context;
    return stub.unary(kGetChunk, chunkRequest, options);
  };
  const auto chunk = co_await scope->run<ChunkResult>(startChunk);
  if (!chunk.ok()) throw SearchCallError(chunk.status);
  const auto& c = chunk.response;
  // Both ids are compared, so a chunk with the right id from another document is refused and
  // cannot be paired with this title.
  if (!c.success() || !c.has_chunk() || fromStd(c.chunk().document_id()) != hit.fileRecordId ||
      fromStd(c.chunk().chunk_id()) != hit.chunkId) {
    fail("LAN 分块不可用");
  }
  co_return LanSearchDetail{fromStd(doc.document().title()), fromStd(c.chunk().content())};
}

SearchGateway& nodeAgentSearchGateway() { return SearchGrpcService::instance(); }

}  // namespace features::search
