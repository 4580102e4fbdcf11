#pragma once

// A space's download approval policy as the settings read and save it, and the gateway that does
// so. Enum numbers are the node agent's; one it sends that we do not know is kept as sent.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace features::settings {

enum class P2PDownloadApprovalMode : int {
  unspecified = 0,
  askEveryTime = 1,
  autoApproveByPolicy = 2,
  deny = 3,
  alwaysAllow = 4,
};

enum class P2PCrossBorderDecision : int {
  unspecified = 0,
  notRequired = 1,
  allow = 2,
  requireManualApproval = 3,
  deny = 4,
};

struct P2PAutoApprovalRule final {
  QString ruleId;
  QStringList spaceIds;
  QStringList providerPeerIds;
  qint64 maximumSizeBytes = 0;
  QStringList allowedDestinationRoots;
  bool lanOnly = false;
  bool operator==(const P2PAutoApprovalRule&) const = default;
};

struct P2PJurisdictionRule final {
  QString sourceCountryCode;
  QString destinationCountryCode;
  P2PCrossBorderDecision decision = P2PCrossBorderDecision::unspecified;
  bool operator==(const P2PJurisdictionRule&) const = default;
};

struct P2PDownloadPolicy final {
  qint64 revision = 0;
  P2PDownloadApprovalMode mode = P2PDownloadApprovalMode::unspecified;
  QList<P2PAutoApprovalRule> autoApprovalRules;
  // False, and no rules, when the policy comes without its compliance part.
  bool allowManualReviewWhenLocationUnknown = false;
  QList<P2PJurisdictionRule> jurisdictionRules;
  bool operator==(const P2PDownloadPolicy&) const = default;
};

// What a valid draft saves: the arguments of the policy update.
struct P2PDownloadPolicySave final {
  bool allowManualReviewWhenLocationUnknown = false;
  QList<P2PAutoApprovalRule> autoApprovalRules;
  qint64 expectedRevision = 0;
  QList<P2PJurisdictionRule> jurisdictionRules;
  P2PDownloadApprovalMode mode = P2PDownloadApprovalMode::unspecified;
  QString spaceId;
  bool operator==(const P2PDownloadPolicySave&) const = default;
};

class P2PDownloadPolicyGateway {
 public:
  virtual ~P2PDownloadPolicyGateway() = default;
  virtual QCoro::Task<P2PDownloadPolicy> load(QString spaceId) = 0;
  // Completes once the node agent accepted the policy.
  virtual QCoro::Task<void> save(P2PDownloadPolicySave save) = 0;
};

// Through the peer-to-peer file service, no deadline.
[[nodiscard]] std::shared_ptr<P2PDownloadPolicyGateway> grpcP2PDownloadPolicyGateway();

extern const core::state::Provider<std::shared_ptr<P2PDownloadPolicyGateway>> p2pDownloadPolicyGatewayProvider;

}  // namespace features::settings
