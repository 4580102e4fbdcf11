#pragma once

// The pages that the LAN peers page opens, by route name, for the program's route table.

#include "core/router/route.h"

#include <QString>

#include <map>

namespace features::lan_sharing {

// "lan-remote-browser" (peerId, peerName), "lan-local-shares", "lan-access-control", "lan-topology",
// "lan-compute-audit" and "lan-compute-audit-detail" (executionId).
[[nodiscard]] std::map<QString, core::router::PageBuilder> lanSharingPageBuilders();

}  // namespace features::lan_sharing
