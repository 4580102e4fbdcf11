#pragma once

#include <QSet>
#include <QString>

#include <vector>

#include "vantrel/facade/lan_share/share.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// Reads completed deliveries page after page (100 each); stops at an empty token or at a token
// already sent in this listing.
class DeliveryListing final {
public:
  [[nodiscard]] ls::ListCompletedLANDeliveriesRequest nextRequest() const;
  // Returns whether another page is to be asked for.
  bool accept(const ls::ListCompletedLANDeliveriesResponse& reply);
  [[nodiscard]] const std::vector<ls::LANDeliveryReceipt>& deliveries() const { return deliveries_; }

private:
  QString token_;
  QSet<QString> sent_{QString()};
  std::vector<ls::LANDeliveryReceipt> deliveries_;
};

}  // namespace protocol::lan_share
