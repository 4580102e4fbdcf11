#pragma once

// The agent's connector accounts in outside systems (mail, calendar, cloud storage, messaging,
// a browser, MCP servers): what each may do under a permission profile, the actions a run
// prepared, and the start or cancel of one of them. Enum fields carry the wire numbers of the
// protocol's enums, which the pages turn into labels.

#include "core/state/state.h"
#include "features/agent/domain/models/goal_runtime.h"
#include "features/agent/domain/models/run_approval.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace features::agent {

// A built-in permission profile, or a configured one by its id.
using PermissionProfileRef = GoalPermissionProfile;

struct ConnectorOperationCapability final {
  int operation = 0;  // wire AgentIntegrationOperation
  int decision = 0;   // wire AgentPermissionDecision
  bool requiresPerActionApproval = false;
  bool operator==(const ConnectorOperationCapability&) const = default;
};

struct ConnectorResourceScope final {
  QString resourceId;
  QString displayLabel;
  bool operator==(const ConnectorResourceScope&) const = default;
  // The label, or the id when the label is empty.
  [[nodiscard]] QString title() const { return displayLabel.isEmpty() ? resourceId : displayLabel; }
};

struct ConnectorAccountCapability final {
  QString integrationId;
  int kind = 0;   // wire AgentIntegrationKind
  int state = 0;  // wire ConnectorAccountState
  QString displayLabel;
  qint64 accountRevision = 0;
  QList<ConnectorOperationCapability> operations;
  QList<ConnectorResourceScope> resourceScopes;
  QStringList browserOrigins;
  bool operator==(const ConnectorAccountCapability&) const = default;
  [[nodiscard]] QString title() const { return displayLabel.isEmpty() ? integrationId : displayLabel; }
};

struct ConnectorCapabilities final {
  QList<ConnectorAccountCapability> accounts;
  qint64 permissionProfileRevision = 0;
  bool operator==(const ConnectorCapabilities&) const = default;
};

// An action as the client names it to start or cancel it: its id and the digest of the action
// as the client saw it.
struct ConnectorActionRef final {
  QString actionId;
  QByteArray actionSha256;
  bool operator==(const ConnectorActionRef&) const = default;
};

// The first page (at most 100) of a run's prepared actions, kept as received.
struct ConnectorActionsPage final {
  QList<WireMessageCopy> records;  // ConnectorActionAuditRecord
  int totalCount = 0;
};

// A retried start (or cancel) of one action repeats its request id, for the 1,024 actions seen
// last; a start and a cancel of one action have different ids. Without a channel every call
// fails with "NodeAgentConnector 未初始化，请先调用 initialize()".
class ConnectorGateway {
 public:
  virtual ~ConnectorGateway() = default;
  virtual QCoro::Task<ConnectorCapabilities> listCapabilities(PermissionProfileRef profile) = 0;
  virtual QCoro::Task<ConnectorActionsPage> listActions(QString runId) = 0;
  virtual QCoro::Task<ConnectorActionRef> startAction(ConnectorActionRef action, QString approvalId) = 0;
  virtual QCoro::Task<ConnectorActionRef> cancelAction(ConnectorActionRef action) = 0;
};

struct ConfiguredPermissionProfile final {
  QString profileId;
  QString displayName;
  bool operator==(const ConfiguredPermissionProfile&) const = default;
};

// Every configured permission profile, in the node agent's order.
class ConfiguredPermissionProfileGateway {
 public:
  virtual ~ConfiguredPermissionProfileGateway() = default;
  virtual QCoro::Task<QList<ConfiguredPermissionProfile>> listConfiguredPermissionProfiles() = 0;
};

// The process-wide gateways: ConnectorGrpcService, and the agent runtime gateway's profiles.
[[nodiscard]] ConnectorGateway* processConnectorGateway();
[[nodiscard]] ConfiguredPermissionProfileGateway* processConfiguredPermissionProfileGateway();

extern const core::state::Provider<ConnectorGateway*> connectorGatewayProvider;
extern const core::state::Provider<ConfiguredPermissionProfileGateway*> configuredPermissionProfileGatewayProvider;

}  // namespace features::agent
