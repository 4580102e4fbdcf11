#include "protocol/lan_share/share_rules.h"

#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

ls::ListCompletedLANDeliveriesRequest DeliveryListing::nextRequest() const {
  ls::ListCompletedLANDeliveriesRequest request;
  request.set_page_size(100);
  request.set_page_token(toStd(token_));
  return request;
}

bool DeliveryListing::accept(const ls::ListCompletedLANDeliveriesResponse& reply) {
  deliveries_.insert(deliveries_.end(), reply.deliveries().begin(), reply.deliveries().end());
  const QString next = fromStd(reply.next_page_token());
  if (next.isEmpty() || sent_.contains(next)) {
    return false;
  }
  sent_.insert(next);
  token_ = next;
  return true;
}

}  // namespace protocol::lan_share
