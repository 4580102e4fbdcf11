#pragma once

// The download approval policy of one space: how original files from peers are received (ask
// every time, always allow, approve by trusted-source rules, deny), manual review when a location
// is unknown, and region-pair rules. Loaded when the dialog opens, written back on save.

#include "core/state/state.h"
#include "features/settings/domain/network/p2p_download_policy_drafts.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class QWidget;

namespace features::settings {

class P2PDownloadPolicyGateway {
 public:
  virtual ~P2PDownloadPolicyGateway() = default;
  virtual QCoro::Task<p2p_policy_pb::P2PFileDownloadApprovalPolicy> load(QString spaceId) = 0;
  // Completes once the node agent accepted the policy.
  virtual QCoro::Task<void> save(P2PDownloadPolicySave save) = 0;
};

// Through the peer-to-peer file service, no deadline.
class GrpcP2PDownloadPolicyGateway final : public P2PDownloadPolicyGateway {
 public:
  QCoro::Task<p2p_policy_pb::P2PFileDownloadApprovalPolicy> load(QString spaceId) override;
  QCoro::Task<void> save(P2PDownloadPolicySave save) override;
};

extern const core::state::Provider<std::shared_ptr<P2PDownloadPolicyGateway>> p2pDownloadPolicyGatewayProvider;

// Completes when the dialog closes. A click outside does not close it.
QCoro::Task<void> showP2PDownloadPolicyDialog(QWidget* context, QString spaceId);

}  // namespace features::settings
