#pragma once

#include <QString>

#include "vantrel/facade/lan_share/share.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// One page of completed deliveries (100 a page); the token is empty for the first page.
[[nodiscard]] ls::ListCompletedLANDeliveriesRequest completedDeliveriesRequest(const QString& pageToken);

}  // namespace protocol::lan_share
