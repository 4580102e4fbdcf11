/*
 * Builds the request for one page of completed deliveries, with a fixed page size and the caller's
 * page token passed through.
 */
#include "protocol/lan_share/share_rules.h"

#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::toStd;

ls::ListCompletedLANDeliveriesRequest completedDeliveriesRequest(const QString& pageToken) {
  ls::ListCompletedLANDeliveriesRequest request;
  request.set_page_size(100);
  request.set_page_token(toStd(pageToken));
  return request;
}

}  // namespace protocol::lan_share
