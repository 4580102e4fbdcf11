/*
 * Sends the list, create, update and delete requests for knowledge bases and turns the answers
 * into domain objects. Each method fills a protobuf request, awaits the base class's call() with a
 * typed method constant, and checks the answer with requireSuccess, since a call that went through
 * can still report failure in its body. Create and update share one function for the editable
 * fields and also insist on a base with an id in the answer. A small gateway class hands the
 * domain interface's calls to the shared service instance.
 */
#include "features/knowledge/bases/data/knowledge_base_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/paging/pager.h"
#include "features/knowledge/bases/data/kb_grpc_converters.h"
#include "vantrel/facade/knowledge/kb_admin.pb.h"

namespace features::knowledge_base {

namespace {

namespace cn = core::connection;

// Each constant ties a method path to its request and response types, so call() can only be given
// the matching request and its result needs no cast.
constexpr cn::UnaryMethod<kbpb::CreateKnowledgeBaseRequest, kbpb::CreateKnowledgeBaseResponse> kCreate{
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/CreateKnowledgeBase"};
constexpr cn::UnaryMethod<kbpb::UpdateKnowledgeBaseRequest, kbpb::UpdateKnowledgeBaseResponse> kUpdate{
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/UpdateKnowledgeBase"};
constexpr cn::UnaryMethod<kbpb::DeleteKnowledgeBaseRequest, kbpb::DeleteKnowledgeBaseResponse> kDelete{
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/DeleteKnowledgeBase"};
constexpr cn::UnaryMethod<kbpb::ListKnowledgeBasesRequest, kbpb::ListKnowledgeBasesResponse> kList{
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/ListKnowledgeBases"};

// Create and update carry the same editable state in fields of different numbers.
template <class Request>
void fillEditable(Request& request, const KnowledgeBaseChanges& values) {
  // A template because the two requests are unrelated generated classes that merely share setter
  // names. Name, sharing flag, chunk and analysis configs are always written; an optional without
  // a value leaves its field unset.
  request.set_name(values.name.toStdString());
  request.set_enable_network_sharing(values.enableNetworkSharing);
  if (values.networkSharingDeclaration) {
    *request.mutable_network_sharing_declaration() = toProtoNetworkSharingDeclaration(*values.networkSharingDeclaration);
  }
  if (values.description) request.set_description(values.description->toStdString());
  for (const auto& label : values.labels) request.add_labels(label.toStdString());
  if (values.embeddingConfig) *request.mutable_embedding_config() = toProtoEmbeddingConfig(*values.embeddingConfig);
  if (values.ocrConfig) *request.mutable_ocr_config() = toProtoOCRConfig(*values.ocrConfig);
  // An empty type counts as none and is left out, unlike the description, which is set whenever
  // the optional holds a value.
  if (values.documentType && !values.documentType->isEmpty()) {
    request.set_document_type(values.documentType->toStdString());
  }
  *request.mutable_chunk_config() = toProtoChunkConfig(values.chunkConfig);
  *request.mutable_analysis_engine_config() = toProtoAnalysisEngineConfig(values.analysisEngineConfig);
}

// Holds no state. The service is looked up on each call, so making a gateway does not yet create
// the service or its connector.
class GrpcKnowledgeBaseGateway final : public KnowledgeBaseGateway {
 public:
  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override {
    return KnowledgeBaseGrpcService::instance().listKnowledgeBases();
  }
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges values) override {
    return KnowledgeBaseGrpcService::instance().createKnowledgeBase(std::move(values));
  }
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges values) override {
    return KnowledgeBaseGrpcService::instance().updateKnowledgeBase(std::move(id), std::move(values));
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override {
    return KnowledgeBaseGrpcService::instance().deleteKnowledgeBase(std::move(id));
  }
};

}  // namespace

KnowledgeBaseGrpcService::KnowledgeBaseGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KnowledgeBaseGrpcService"), connector) {}

KnowledgeBaseGrpcService& KnowledgeBaseGrpcService::instance() {
  // Created on first use and deliberately not deleted: the reference stays valid until the process
  // ends, and no destructor runs during static teardown.
  static auto* service = new KnowledgeBaseGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseGrpcService::listKnowledgeBases() {
  QList<KnowledgeBase> all;
  // The callbacks may capture all by reference because it lives in this coroutine's frame, which
  // stays suspended until the walk ends. A failure on any page leaves by exception, so the caller
  // gets the whole list or none of it.
  co_await core::paging::walkPages(
      QStringLiteral("listKnowledgeBases"),
      [this](QString token) {
        kbpb::ListKnowledgeBasesRequest request;
        request.set_page_size(kKnowledgeBasePageSize);
        request.set_page_token(token.toStdString());
        return call(kList, std::move(request));
      },
      [this](const kbpb::ListKnowledgeBasesResponse& response) {
        requireSuccess(response);
        return QString::fromStdString(response.next_page_token());
      },
      [&all](const kbpb::ListKnowledgeBasesResponse& response) {
        for (const auto& info : response.knowledge_bases()) all.append(convertToKnowledgeBase(info));
      });
  co_return all;
}

QCoro::Task<KnowledgeBase> KnowledgeBaseGrpcService::createKnowledgeBase(KnowledgeBaseChanges values) {
  kbpb::CreateKnowledgeBaseRequest request;
  fillEditable(request, values);
  const auto response = co_await call(kCreate, std::move(request));
  requireSuccess(response);
  // Reading an unset knowledge_base() yields a default message with an empty id, so this one test
  // covers both a missing base and a base without id.
  if (response.knowledge_base().knowledge_base_id().empty()) {
    // There is no caught exception to translate, as the answer claims success; hence nullptr.
    throw handleCommonError(nullptr);
  }
  co_return convertToKnowledgeBase(response.knowledge_base());
}

QCoro::Task<KnowledgeBase> KnowledgeBaseGrpcService::updateKnowledgeBase(QString id, KnowledgeBaseChanges values) {
  kbpb::UpdateKnowledgeBaseRequest request;
  // The id is not part of the editable state, so fillEditable does not set it.
  request.set_knowledge_base_id(id.toStdString());
  fillEditable(request, values);
  const auto response = co_await call(kUpdate, std::move(request));
  requireSuccess(response);
  // A success without the stored base would put an empty base in the list in place of the real one.
  if (!response.has_knowledge_base() || response.knowledge_base().knowledge_base_id().empty()) {
    throw handleCommonError(nullptr);
  }
  co_return convertToKnowledgeBase(response.knowledge_base());
}

// Nothing is returned, so finishing without an exception is the caller's sign of success.
QCoro::Task<void> KnowledgeBaseGrpcService::deleteKnowledgeBase(QString id) {
  kbpb::DeleteKnowledgeBaseRequest request;
  request.set_knowledge_base_id(id.toStdString());
  const auto response = co_await call(kDelete, std::move(request));
  requireSuccess(response);
}

std::shared_ptr<KnowledgeBaseGateway> makeGrpcKnowledgeBaseGateway() {
  return std::make_shared<GrpcKnowledgeBaseGateway>();
}

}  // namespace features::knowledge_base
