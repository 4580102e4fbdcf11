#pragma once

#include <QtGlobal>

#include <optional>

namespace features::agent {

// What a usage-credit notice of a peer-to-peer download says, in the client's terms. The amounts
// of the billing result are known only when the notice carries one.
struct P2PFileBillingNotice final {
  int kind = 0;  // the protocol's P2PFileDownloadBillingNoticeKind number
  std::optional<qint64> reservedAmount;
  std::optional<qint64> chargedAmount;
  qint64 releasedAmount = 0;

  bool operator==(const P2PFileBillingNotice&) const = default;
};

}  // namespace features::agent
