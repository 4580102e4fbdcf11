#pragma once

// The few protocol messages that the run workspace keeps as received (an access, a permission
// rule, a connector target, the connector action audit records), read into plain records. A
// message that does not decode reads as none, so that a check built on it fails closed.

#include "features/agent/domain/models/run_approval.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent::run_workspace {

// The wire numbers of AgentFileSystemOperation and AgentFileSystemScope that the checks name.
inline constexpr int kFileSystemWrite = 2;
inline constexpr int kFileSystemDelete = 3;
inline constexpr int kFileSystemProjectWorkspace = 1;

struct ResourceAccessSummary final {
  bool isFileSystem = false;
  int fileSystemOperation = 0;
  int fileSystemScope = 0;
  // The access in the deterministic encoding, for byte comparison.
  QByteArray canonicalBytes;
};

[[nodiscard]] std::optional<ResourceAccessSummary> readResourceAccess(const WireMessageCopy& access);
// The access of a permission rule in the deterministic encoding; none when the rule carries no
// access or does not decode.
[[nodiscard]] std::optional<QByteArray> readPermissionRuleAccess(const WireMessageCopy& rule);

struct ConnectorTargetView final {
  bool hasResourceId = false;
  bool hasBrowserOrigin = false;
  QString resourceId;
  QString browserOrigin;

  [[nodiscard]] bool isSet() const { return hasResourceId || hasBrowserOrigin; }
  // The origin when that alternative is set, else the resource id.
  [[nodiscard]] QString text() const { return hasBrowserOrigin ? browserOrigin : resourceId; }
};
[[nodiscard]] ConnectorTargetView readConnectorTarget(const WireMessageCopy& target);

// Wire numbers of ConnectorActionState and ConnectorActionApprovalState.
enum ConnectorActionStateNumber : int {
  kConnectorUnspecified = 0,
  kConnectorPrepared = 1,
  kConnectorWaitingApproval = 2,
  kConnectorRunning = 3,
  kConnectorSucceeded = 4,
  kConnectorFailed = 5,
  kConnectorCancelled = 6,
  kConnectorOrphaned = 7,
};
inline constexpr int kConnectorApprovalApproved = 2;

struct ConnectorActionView final {
  QString actionId;
  QString requestId;
  QString runId;
  QString integrationId;
  int operation = 0;
  ConnectorTargetView target;
  int state = 0;
  QByteArray actionSha256;
  QString approvalId;
  QString startRequestId;
  QString cancelRequestId;

  [[nodiscard]] bool isTerminal() const {
    return state == kConnectorSucceeded || state == kConnectorFailed || state == kConnectorCancelled ||
           state == kConnectorOrphaned;
  }
};

struct ConnectorActionEventView final {
  qint64 sequence = 0;
  int state = 0;
  ConnectorActionView snapshot;
  std::optional<qint64> createdAtMicros;  // since 1970, UTC
};

struct ConnectorActionRecordView final {
  ConnectorActionView action;
  QList<ConnectorActionEventView> events;
  int approvalState = 0;
};

// Records that do not decode are left out.
[[nodiscard]] QList<ConnectorActionRecordView> readConnectorActionRecords(const QList<WireMessageCopy>& records);

}  // namespace features::agent::run_workspace
