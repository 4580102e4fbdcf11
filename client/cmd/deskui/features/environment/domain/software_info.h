#pragma once

// The software environment of the node agent's host as the client sees it: the components that
// local processing needs, whether each was found and works, and what needs installing,
// repairing or upgrading, in the order that repairs go best. These are the client's own types;
// the protocol's messages of the same names never reach here.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::environment {

enum class SoftwareEnvironmentState {
  ready,               // the node agent answered without an error message
  loginRequired,       // nobody is signed in; nothing was asked
  backendUnavailable,  // there is no channel to the node agent yet; nothing was asked
  failed,              // the call failed or the node agent reported an error message
};

enum class SoftwareComponentKind { unspecified, packageManager, executable, runtimeLibrary };

// Protocol numbers 1 to 3; every other number is unspecified.
[[nodiscard]] SoftwareComponentKind softwareComponentKindOf(int protocolKind);

struct SoftwarePackageSource final {
  QString name;
  QString url;
  bool operator==(const SoftwarePackageSource&) const = default;
};

struct SoftwareItem final {
  QString componentId;
  SoftwareComponentKind kind = SoftwareComponentKind::unspecified;
  QString name;
  bool detected = false;
  QString version;
  QString execPath;
  QString installUrl;
  QString installGuideLinux;
  QString installGuideDarwin;
  QString installGuideWindows;
  QString minRecommendedVersion;
  bool versionOutdated = false;
  QString licenseExpression;
  QString officialSourceUrl;
  QString packageManager;
  QString packageIdentifier;
  QStringList dependencyComponentIds;
  bool runtimeDependenciesVerified = false;
  QString distributionPolicy;
  QList<SoftwarePackageSource> packageSources;

  // False only for a detected, current component whose runtime dependencies are proven (or
  // that is of no particular kind).
  [[nodiscard]] bool needsAction() const;
  // Detected, of a particular kind, but its version command could not be started.
  [[nodiscard]] bool hasRuntimeDependencyIssue() const;
  // 0 package manager, 10 language runtimes, 20 their package tools, 30 media tools, 40 the rest.
  [[nodiscard]] int repairPriority() const;
  // The guide for the host's system ("linux", "darwin", "windows" in any case) when there is
  // one, else the install URL.
  [[nodiscard]] QString installGuideForPlatform(const QString& hostOs) const;
  bool operator==(const SoftwareItem&) const = default;
};

struct SoftwareInfo final {
  SoftwareEnvironmentState state = SoftwareEnvironmentState::ready;
  QString os;
  QList<SoftwareItem> items;
  qint64 detectedCount = 0;
  qint64 totalCount = 0;
  // After a call the node agent's error message (empty when ready); otherwise the text that
  // says why nothing was asked or what failed.
  QString message;

  // Nothing asked or nothing answered: no items, counts 0.
  [[nodiscard]] static SoftwareInfo withoutItems(SoftwareEnvironmentState state, const QString& message);
  [[nodiscard]] bool hasSoftwareIssues() const;
  // The items that need action, by ascending repair priority (the order of the response
  // among equals).
  [[nodiscard]] QList<SoftwareItem> actionRequiredSoftware() const;
  [[nodiscard]] std::optional<SoftwareItem> findByComponentId(const QString& id) const;
  // Names compare lower-cased.
  [[nodiscard]] std::optional<SoftwareItem> findByName(const QString& name) const;
  bool operator==(const SoftwareInfo&) const = default;
};

// A component that is present, detected, current and proven (or of no particular kind).
[[nodiscard]] bool isSoftwareReady(const std::optional<SoftwareItem>& item);

}  // namespace features::environment
