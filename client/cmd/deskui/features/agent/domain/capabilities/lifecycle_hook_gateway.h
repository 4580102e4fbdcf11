#pragma once

// Lifecycle hooks: trusted handlers on the node agent's host that run when something happens in
// an agent's life. The node agent owns, runs and audits them; the client lists, previews and
// saves. Saving is two-phase: a draft is previewed, the node agent seals it and evaluates its
// permissions, and only that sealed configuration goes back, unchanged. Enum fields carry the
// wire numbers of the protocol's enums.

#include "core/state/state.h"
#include "features/agent/domain/capabilities/connector_gateway.h"
#include "features/agent/domain/models/run_approval.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace features::agent {

inline constexpr int kHookEventToolBeforeExecute = 30;
inline constexpr int kHookFailurePolicyContinue = 1;
inline constexpr int kHookFailurePolicyFailRun = 2;

// The policy a draft may carry: the chosen one only before tool execution, continue otherwise.
[[nodiscard]] int normalizedHookFailurePolicy(int eventKind, int chosenPolicy);

struct LifecycleHookHandler final {
  QString handlerId;
  QList<int> supportedEventKinds;  // wire LifecycleHookEventKind
  bool operator==(const LifecycleHookHandler&) const = default;
};

// A stored or sealed configuration: what the client shows, and the message itself, which goes
// back to the node agent exactly as received.
struct LifecycleHookConfig final {
  QString hookId;
  QString handlerId;
  bool enabled = false;
  QList<int> eventKinds;
  WireMessageCopy wire;  // LifecycleHookConfig
  bool operator==(const LifecycleHookConfig&) const = default;
};

struct LifecycleHookConfigDraft final {
  QString hookId;
  QString handlerId;
  bool enabled = true;
  QList<int> eventKinds;
  quint32 timeoutMs = 1000;
  int failurePolicy = kHookFailurePolicyContinue;
  PermissionProfileRef permissionProfile{GoalPermissionProfileKind::standard, {}};
  bool operator==(const LifecycleHookConfigDraft&) const = default;
};

struct LifecycleHookConfigPreview final {
  LifecycleHookConfig sealedConfig;
  LifecycleHookHandler handler;
  QList<WireMessageCopy> permissionEvaluations;  // AgentPermissionRule
  bool executableWithoutEscalation = false;
  bool operator==(const LifecycleHookConfigPreview&) const = default;
};

struct LifecycleHookAuditRecord final {
  QString hookId;        // of the configuration as it was executed
  QString invocationId;
  int eventKind = 0;     // wire LifecycleHookEventKind
  int status = 0;        // wire LifecycleHookExecutionStatus
  qint64 durationMs = 0;
  bool operator==(const LifecycleHookAuditRecord&) const = default;
};

struct LifecycleHookAuditPage final {
  QList<LifecycleHookAuditRecord> records;
  bool hasMore = false;
};

class LifecycleHookGateway {
 public:
  virtual ~LifecycleHookGateway() = default;
  virtual QCoro::Task<QList<LifecycleHookHandler>> listHandlers() = 0;
  // Disabled ones included.
  virtual QCoro::Task<QList<LifecycleHookConfig>> listConfigs() = 0;
  // The first 50 records of every hook.
  virtual QCoro::Task<LifecycleHookAuditPage> listAudits() = 0;
  virtual QCoro::Task<LifecycleHookConfigPreview> preview(LifecycleHookConfigDraft draft) = 0;
  // Answers the stored configuration.
  virtual QCoro::Task<LifecycleHookConfig> save(QString requestId, LifecycleHookConfig sealedConfig) = 0;
};

[[nodiscard]] LifecycleHookGateway* processLifecycleHookGateway();
extern const core::state::Provider<LifecycleHookGateway*> lifecycleHookGatewayProvider;

}  // namespace features::agent
