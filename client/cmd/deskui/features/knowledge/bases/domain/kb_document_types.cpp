/*
 * Loads the document type groups through a gateway that is itself a provider, so replacing the
 * gateway's provider changes where the groups come from.
 */
#include "features/knowledge/bases/domain/kb_document_types.h"

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<KBConstantsGateway>> kbConstantsGatewayProvider(
    [](core::state::Ref&) { return makeGrpcKBConstantsGateway(); }, {.name = "kbConstantsGatewayProvider"});

const core::state::FutureProvider<QList<DocumentDomainGroup>> documentTypeGroupsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<DocumentDomainGroup>> {
      const auto gateway = ref.read(kbConstantsGatewayProvider);
      // A failure of the call passes through here and becomes the result of the load.
      co_return co_await gateway->listDocumentTypes();
    },
    {.name = "documentTypeGroupsProvider"});

}  // namespace features::knowledge_base
