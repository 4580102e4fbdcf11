/*
 * Picks the components that have an update, in the order they are to be applied, and provides the
 * runtime gateway.
 */
#include "features/settings/domain/client_runtime_gateway.h"

#include <algorithm>

namespace features::settings {

QList<core::update::ComponentUpdateCheck> availableUpdatesInOrder(const QList<core::update::ComponentUpdateCheck>& checks) {
  QList<core::update::ComponentUpdateCheck> available;
  for (const auto& check : checks) {
    if (check.available) {
      available.append(check);
    }
  }
  // Two node-agent entries compare as equal, which keeps the ordering valid for the sort, and
  // stability leaves the others in their incoming order: client, node agent becomes node agent,
  // client.
  std::stable_sort(available.begin(), available.end(), [](const auto& a, const auto& b) {
    return a.component == core::update::ClientComponent::nodeAgent &&
           b.component != core::update::ClientComponent::nodeAgent;
  });
  return available;
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<ClientRuntimeGateway>> clientRuntimeGatewayProvider(
    [](core::state::Ref&) { return makeClientRuntimeGateway(); }, {.name = "clientRuntimeGatewayProvider"});

}  // namespace features::settings
