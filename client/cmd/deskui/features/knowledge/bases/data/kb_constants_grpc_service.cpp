/*
 * Fetches the document type catalogue in one unpaged call and converts it into domain groups, each
 * holding its types with labels, descriptions and icons. The order of groups, types and texts
 * follows the response.
 */
#include "features/knowledge/bases/data/kb_constants_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/i18n/language_wire.h"
#include "vantrel/facade/knowledge/kb_constants.pb.h"

namespace features::knowledge_base {

namespace {

namespace kbpb = vantrel::facade::knowledge;

constexpr core::connection::UnaryMethod<kbpb::ListDocumentTypesRequest, kbpb::ListDocumentTypesResponse> kList{
    "/vantrel.facade.knowledge.KnowledgeBaseConstantsService/ListDocumentTypes"};

// A template because it takes any range whose items have language() and text(). Nothing is
// filtered: two texts in one language stay two entries.
template <class Range>
LocalizedTexts texts(const Range& list) {
  LocalizedTexts out;
  for (const auto& item : list) out.emplace_back(core::i18n::fromWire(item.language()), QString::fromStdString(item.text()));
  return out;
}

}  // namespace

QList<DocumentDomainGroup> convertDocumentTypes(const kbpb::ListDocumentTypesResponse& r) {
  QList<DocumentDomainGroup> groups;
  for (const auto& g : r.groups()) {
    // The type list starts empty and is filled before the group is moved into the result; a group
    // without types is still returned.
    DocumentDomainGroup group{QString::fromStdString(g.domain()), texts(g.labels()), QString::fromStdString(g.icon()), {}};
    for (const auto& t : g.types()) {
      group.types.append(DocumentTypeItem{QString::fromStdString(t.value()), texts(t.labels()), texts(t.descriptions()),
                                          QString::fromStdString(t.icon())});
    }
    groups.append(std::move(group));
  }
  return groups;
}

KBConstantsGrpcService::KBConstantsGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KBConstantsGrpcService"), connector) {}

KBConstantsGrpcService& KBConstantsGrpcService::instance() {
  static auto* service = new KBConstantsGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<DocumentDomainGroup>> KBConstantsGrpcService::listDocumentTypes() {
  // The answer carries no success flag: a failure arrives only as a transport error.
  kbpb::ListDocumentTypesRequest request;
  const auto response = co_await call(kList, request);
  co_return convertDocumentTypes(response);
}

// With no owner behind it, the last copy going away deletes nothing, and every call returns the
// same address.
std::shared_ptr<KBConstantsGateway> makeGrpcKBConstantsGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<KBConstantsGateway>(std::shared_ptr<void>(), &KBConstantsGrpcService::instance());
}

}  // namespace features::knowledge_base
