/*
 * Translates protocol numbers into the client's enums and filters the steps of an installation
 * plan. The three translations share one scheme: a number from 1 to the last member is cast,
 * anything else becomes unspecified. Both list functions build new lists in plan order and leave
 * their input as it is.
 */
#include "features/environment/domain/software_install.h"

namespace features::environment {

// The client members are declared in the protocol's order, so a known number is the index.
SoftwareInstallStepKind softwareInstallStepKindOf(int protocolKind) {
  // The bound names the last member, so a member appended after userAction must replace it here. 6
  // is userAction, 7 is unspecified.
  if (protocolKind <= 0 || protocolKind > static_cast<int>(SoftwareInstallStepKind::userAction)) {
    return SoftwareInstallStepKind::unspecified;
  }
  return static_cast<SoftwareInstallStepKind>(protocolKind);
}

SoftwareRegistryType softwareRegistryTypeOf(int protocolType) {
  if (protocolType <= 0 || protocolType > static_cast<int>(SoftwareRegistryType::pip)) {
    return SoftwareRegistryType::unspecified;
  }
  return static_cast<SoftwareRegistryType>(protocolType);
}

SoftwareInstallEventType softwareInstallEventTypeOf(int protocolType) {
  if (protocolType <= 0 || protocolType > static_cast<int>(SoftwareInstallEventType::completed)) {
    return SoftwareInstallEventType::unspecified;
  }
  return static_cast<SoftwareInstallEventType>(protocolType);
}

int protocolNumberOf(SoftwareRegistryType type) { return static_cast<int>(type); }

QList<SoftwareRegistryType> registryTypesForSteps(const QList<SoftwareInstallStep>& steps) {
  QList<SoftwareRegistryType> types;
  for (const auto& step : steps) {
    const auto type = step.registryType == QLatin1String("npm")   ? SoftwareRegistryType::npm
                      : step.registryType == QLatin1String("pip") ? SoftwareRegistryType::pip
                                                                  : SoftwareRegistryType::unspecified;
    // Keeps the first occurrence only: steps with npm, none, pip, npm give npm, pip.
    if (type != SoftwareRegistryType::unspecified && !types.contains(type)) {
      types.append(type);
    }
  }
  return types;
}

QList<SoftwareInstallStep> runnableSteps(const QList<SoftwareInstallStep>& steps) {
  QList<SoftwareInstallStep> out;
  for (const auto& step : steps) {
    // Steps of an unspecified kind stay in, as do the verify steps.
    if (step.kind != SoftwareInstallStepKind::skip && step.kind != SoftwareInstallStepKind::userAction) {
      out.append(step);
    }
  }
  return out;
}

}  // namespace features::environment
