#pragma once

// What installing software on the node agent's host goes through: the plan of steps the node
// agent proposes, the reachability of the package registries it downloads from, the registry
// endpoints it may use instead of its defaults, and the events of the installation itself.

#include <QList>
#include <QString>
#include <QStringList>

namespace features::environment {

enum class SoftwareInstallStepKind { unspecified, systemPackage, npmGlobalPackage, pipPackage, verify, skip, userAction };
enum class SoftwareRegistryType { unspecified, npm, pip };
enum class SoftwareInstallEventType { unspecified, started, stepStarted, stepSucceeded, stepFailed, completed };

// Protocol numbers to members of the same name; unknown numbers are unspecified.
[[nodiscard]] SoftwareInstallStepKind softwareInstallStepKindOf(int protocolKind);
[[nodiscard]] SoftwareRegistryType softwareRegistryTypeOf(int protocolType);
[[nodiscard]] SoftwareInstallEventType softwareInstallEventTypeOf(int protocolType);
[[nodiscard]] int protocolNumberOf(SoftwareRegistryType type);

struct SoftwareInstallStep final {
  QString stepId;
  QString title;
  QString description;
  SoftwareInstallStepKind kind = SoftwareInstallStepKind::unspecified;
  QString command;
  QStringList args;
  // "npm" or "pip" when the step downloads from that registry.
  QString registryType;
  bool operator==(const SoftwareInstallStep&) const = default;
};

struct SoftwareInstallPlan final {
  bool success = false;
  QList<SoftwareInstallStep> steps;  // in execution order
  QString errorMessage;
  bool operator==(const SoftwareInstallPlan&) const = default;
};

// Endpoints go back to the node agent as they came from its check, flags and type number
// included (also a type this client does not know).
struct SoftwareRegistryEndpoint final {
  int typeNumber = 0;
  QString name;
  QString url;
  bool mirror = false;
  bool saved = false;
  [[nodiscard]] SoftwareRegistryType type() const { return softwareRegistryTypeOf(typeNumber); }
  bool operator==(const SoftwareRegistryEndpoint&) const = default;
};

struct SoftwareRegistryCheckResult final {
  SoftwareRegistryEndpoint endpoint;
  bool reachable = false;
  QString errorMessage;
  bool operator==(const SoftwareRegistryCheckResult&) const = default;
};

struct SoftwareRegistryCheck final {
  QList<SoftwareRegistryCheckResult> results;
  // Any checked endpoint unreachable; the flow decides on this alone.
  bool hasFailure = false;
  bool operator==(const SoftwareRegistryCheck&) const = default;
};

struct SoftwareRegistrySaveResult final {
  bool success = false;
  QString errorMessage;
  bool operator==(const SoftwareRegistrySaveResult&) const = default;
};

struct SoftwareInstallStepResult final {
  QString message;
  QString stdoutText;
  QString stderrText;
  bool operator==(const SoftwareInstallStepResult&) const = default;
};

struct SoftwareInstallEvent final {
  SoftwareInstallEventType type = SoftwareInstallEventType::unspecified;
  qint64 stepIndex = 0;   // from 1; 0 when the event is about no step
  qint64 totalSteps = 0;  // 0 when not known
  SoftwareInstallStep step;
  SoftwareInstallStepResult result;
  QString message;
  bool success = false;
  QString errorMessage;
  bool operator==(const SoftwareInstallEvent&) const = default;
};

// May the installation go on, and with which endpoints instead of the node agent's defaults
// (none: the defaults).
struct RegistryReadiness final {
  bool ready = false;
  QList<SoftwareRegistryEndpoint> endpoints;
  bool operator==(const RegistryReadiness&) const = default;
};

// The registries the steps download from, each once, in the order of its first step; only
// "npm" and "pip" exactly count.
[[nodiscard]] QList<SoftwareRegistryType> registryTypesForSteps(const QList<SoftwareInstallStep>& steps);

// The steps the node agent would run: neither skipped nor left to the user, in plan order.
[[nodiscard]] QList<SoftwareInstallStep> runnableSteps(const QList<SoftwareInstallStep>& steps);

}  // namespace features::environment
