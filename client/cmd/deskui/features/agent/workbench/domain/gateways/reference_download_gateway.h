#pragma once

// Fetching the original of a knowledge reference from the peer that holds it, in the client's
// terms: the user's lawful-use declaration, the facts of a transfer approval the node agent asks
// for, the progress of a download, and the gateway that drives it. Defined over the agent
// runtime's download service by the conversation data library.

#include "core/async/stream.h"
#include "core/state/state.h"
#include "features/agent/domain/models/p2p_billing_notice.h"
#include "features/agent/domain/models/stream_event.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace features::agent {

enum class LawfulUseBasis { rightsHolder = 1, licensed, publicDomain, legalException, enterpriseAuthorization };

// What the user declared before a new transfer; the consent sent with every attempt of that
// transfer is built from it, so a resumption carries the very same consent.
struct LawfulUseDeclaration final {
  LawfulUseBasis basis = LawfulUseBasis::rightsHolder;
  QString statementLocale;
  qint64 declaredAtUnixMs = 0;

  bool operator==(const LawfulUseDeclaration&) const = default;
};

enum class TransferRoute { lanDirect, networkDirect, networkRelay, cloudProvider, remote };

// The facts of the node agent's compliance check that the approval dialog shows. The request
// itself travels back untouched in `handle`.
struct TransferApprovalRequest final {
  TransferRoute route = TransferRoute::remote;
  QString providerCountry;
  QString receiverCountry;
  bool requiresManualAcknowledgement = false;
  qint64 expectedSizeBytes = 0;
  QString destinationPath;
  std::shared_ptr<const void> handle;
};

struct TransferApprovalChoice final {
  bool approved = false;
  bool unresolvedLocationRiskAcknowledged = false;

  bool operator==(const TransferApprovalChoice&) const = default;
};

enum class DownloadPhase { other, waitingForApproval, completed, failed };

struct DownloadProgress final {
  DownloadPhase phase = DownloadPhase::other;
  std::optional<double> fraction;
  // The file's size as the event reports it: its total once known, else the bytes received.
  qint64 sizeBytes = 0;
  QString destinationPath;
  std::optional<P2PFileBillingNotice> billingNotice;
  bool retryable = false;
  QString errorMessage;
  QStringList reportableProviderPeerIds;
  std::optional<TransferApprovalRequest> approval;
};

struct DownloadRequest final {
  ReferenceFile file;
  QString destinationPath;
  QString transferId;
  LawfulUseDeclaration declaration;
};

class ReferenceDownloadGateway {
 public:
  virtual ~ReferenceDownloadGateway() = default;
  // Throws at once for a space id the node agent would refuse; else a stream of progress.
  virtual core::async::Stream<DownloadProgress> download(const DownloadRequest& request) = 0;
  virtual QCoro::Task<> decideApproval(TransferApprovalChoice choice, TransferApprovalRequest request, QString spaceId) = 0;
};

// The process-wide gateway.
[[nodiscard]] std::shared_ptr<ReferenceDownloadGateway> processReferenceDownloadGateway();
extern const core::state::Provider<std::shared_ptr<ReferenceDownloadGateway>> referenceDownloadGatewayProvider;

}  // namespace features::agent
