/*
 * Decides which software components need attention, in which order to repair them and where to
 * send the user for instructions. needsAction() is the central rule: the issue check, the repair
 * list and isSoftwareReady() all rest on it, so a change there moves all three. The lookups return
 * copies, and nothing here alters the items.
 */
#include "features/environment/domain/software_info.h"

#include <algorithm>

namespace features::environment {

SoftwareComponentKind softwareComponentKindOf(int protocolKind) {
  switch (protocolKind) {
    case 1: return SoftwareComponentKind::packageManager;
    case 2: return SoftwareComponentKind::executable;
    case 3: return SoftwareComponentKind::runtimeLibrary;
    default: return SoftwareComponentKind::unspecified;
  }
}

bool SoftwareItem::hasRuntimeDependencyIssue() const {
  // An undetected item has no dependency issue of its own; needsAction() already reports it as
  // missing.
  return detected && kind != SoftwareComponentKind::unspecified && !runtimeDependenciesVerified;
}

bool SoftwareItem::needsAction() const { return !detected || versionOutdated || hasRuntimeDependencyIssue(); }

int SoftwareItem::repairPriority() const {
  // Lower numbers are repaired first. Ids compare case-sensitively, and any id that starts with
  // "ffmpeg" counts as a media tool.
  if (componentId == QLatin1String("package-manager")) return 0;
  if (componentId == QLatin1String("nodejs") || componentId == QLatin1String("python")) return 10;
  if (componentId == QLatin1String("npm") || componentId == QLatin1String("pip")) return 20;
  if (componentId.startsWith(QLatin1String("ffmpeg")) || componentId == QLatin1String("ffprobe")) return 30;
  return 40;
}

QString SoftwareItem::installGuideForPlatform(const QString& hostOs) const {
  const QString os = hostOs.toLower();
  const QString* guide = nullptr;
  if (os == QLatin1String("linux")) {
    guide = &installGuideLinux;
  } else if (os == QLatin1String("darwin")) {
    guide = &installGuideDarwin;
  } else if (os == QLatin1String("windows")) {
    guide = &installGuideWindows;
  }
  // An unknown system and an empty guide both end at the install URL, which may itself be empty.
  return guide != nullptr && !guide->isEmpty() ? *guide : installUrl;
}

SoftwareInfo SoftwareInfo::withoutItems(SoftwareEnvironmentState state, const QString& message) {
  SoftwareInfo info;
  info.state = state;
  info.message = message;
  return info;
}

bool SoftwareInfo::hasSoftwareIssues() const {
  return std::any_of(items.begin(), items.end(), [](const SoftwareItem& i) { return i.needsAction(); });
}

QList<SoftwareItem> SoftwareInfo::actionRequiredSoftware() const {
  QList<SoftwareItem> out;
  std::copy_if(items.begin(), items.end(), std::back_inserter(out), [](const SoftwareItem& i) { return i.needsAction(); });
  // The sort must be stable to keep the response's order among equals: pip, ffmpeg, npm (20, 30,
  // 20) becomes pip, npm, ffmpeg.
  std::stable_sort(out.begin(), out.end(),
                   [](const SoftwareItem& a, const SoftwareItem& b) { return a.repairPriority() < b.repairPriority(); });
  return out;
}

std::optional<SoftwareItem> SoftwareInfo::findByComponentId(const QString& id) const {
  // Case-sensitive, unlike findByName(); with duplicate ids the first item wins.
  const auto it = std::find_if(items.begin(), items.end(), [&id](const SoftwareItem& i) { return i.componentId == id; });
  return it == items.end() ? std::nullopt : std::optional<SoftwareItem>(*it);
}

std::optional<SoftwareItem> SoftwareInfo::findByName(const QString& name) const {
  const QString wanted = name.toLower();
  const auto it =
      std::find_if(items.begin(), items.end(), [&wanted](const SoftwareItem& i) { return i.name.toLower() == wanted; });
  return it == items.end() ? std::nullopt : std::optional<SoftwareItem>(*it);
}

// An absent item is not ready, so the result of a find function can be passed in directly.
bool isSoftwareReady(const std::optional<SoftwareItem>& item) { return item && !item->needsAction(); }

}  // namespace features::environment
