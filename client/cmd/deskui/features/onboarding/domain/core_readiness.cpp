/*
 * Turns the state of each environment source and of the usable AI provider count into a snapshot
 * of six items with one level each. buildCoreReadinessSnapshot() gets the level from one of three
 * helpers and takes the detail text and number separately from the value at hand. Items must be
 * appended in the order of the CoreReadinessKind values, because item() looks a kind up by
 * position. The remaining snapshot methods only read the levels.
 */
#include "features/onboarding/domain/core_readiness.h"

#include <algorithm>

namespace features::onboarding {

namespace {

using core::state::AsyncValue;
using namespace features::environment;

// The order of the checks decides: loading wins over an error or a value, and an error wins over a
// value. The ready test therefore sees only a settled value, and failing it gives the same level
// as having no value.
template <class T, class Ready>
CoreReadinessLevel requiredLevel(const AsyncValue<T>& source, Ready ready) {
  if (source.isLoading()) {
    return CoreReadinessLevel::loading;
  }
  if (source.hasError() || !source.hasValue()) {
    return CoreReadinessLevel::unavailable;
  }
  return ready(*source.valueOrNone()) ? CoreReadinessLevel::ready : CoreReadinessLevel::unavailable;
}

// Unlike requiredLevel(), a settled result without any GPU is advisory, so a machine without one
// does not make hasUnavailable() true.
CoreReadinessLevel gpuLevel(const AsyncValue<GpuEnvironment>& source) {
  if (source.isLoading()) {
    return CoreReadinessLevel::loading;
  }
  // The message is tested last because valueOrNone() may be dereferenced only once a value is
  // known to exist.
  if (source.hasError() || !source.hasValue() || !source.valueOrNone()->errorMessage.isEmpty()) {
    return CoreReadinessLevel::unavailable;
  }
  return source.valueOrNone()->hasAnyGpu() ? CoreReadinessLevel::ready : CoreReadinessLevel::advisory;
}

// For a signed-in user with a settled list, a count of 0 gives actionRequired and 1 gives ready.
CoreReadinessLevel providerLevel(const AsyncValue<int>& list, int usable, bool signedIn) {
  // Sign-in comes first: signed out, the list is empty anyway.
  if (!signedIn) {
    return CoreReadinessLevel::authenticationRequired;
  }
  if (list.isLoading()) {
    return CoreReadinessLevel::loading;
  }
  if (list.hasError() || !list.hasValue()) {
    return CoreReadinessLevel::unavailable;
  }
  return usable < 1 ? CoreReadinessLevel::actionRequired : CoreReadinessLevel::ready;
}

// Null when there is no value. The level is not consulted, so an item can carry details while it
// is unavailable, for example when the value comes with an error message. The pointer must not
// outlive the source.
template <class T>
const T* lastValue(const AsyncValue<T>& source) {
  return source.valuePtr();
}

}  // namespace

QString coreReadinessKindName(CoreReadinessKind kind) {
  // Without a default branch, a compiler that warns about unhandled enumerators can point here
  // when a kind is added.
  switch (kind) {
    case CoreReadinessKind::operatingSystem: return QStringLiteral("operatingSystem");
    case CoreReadinessKind::cpu: return QStringLiteral("cpu");
    case CoreReadinessKind::memory: return QStringLiteral("memory");
    case CoreReadinessKind::disk: return QStringLiteral("disk");
    case CoreReadinessKind::gpu: return QStringLiteral("gpu");
    case CoreReadinessKind::aiProvider: return QStringLiteral("aiProvider");
  }
  return {};
}

CoreReadinessSnapshot CoreReadinessSnapshot::allLoading() {
  CoreReadinessSnapshot s;
  // Same order as in buildCoreReadinessSnapshot(), so item() works on either snapshot.
  for (const auto kind : {CoreReadinessKind::operatingSystem, CoreReadinessKind::cpu, CoreReadinessKind::memory,
                          CoreReadinessKind::disk, CoreReadinessKind::gpu, CoreReadinessKind::aiProvider}) {
    s.items.append({kind, CoreReadinessLevel::loading, QString(), 0});
  }
  return s;
}

const CoreReadinessItem& CoreReadinessSnapshot::item(CoreReadinessKind kind) const {
  // Needs a filled snapshot. Disk is appended fourth, so its enum value has to be 3; reordering
  // either side would return the wrong item.
  return items.at(static_cast<int>(kind));
}

bool CoreReadinessSnapshot::isLoading() const {
  return std::any_of(items.begin(), items.end(), [](const auto& i) { return i.level == CoreReadinessLevel::loading; });
}

bool CoreReadinessSnapshot::hasUnavailable() const {
  return std::any_of(items.begin(), items.end(),
                     [](const auto& i) { return i.level == CoreReadinessLevel::unavailable; });
}

bool CoreReadinessSnapshot::needsAiProvider() const {
  const auto level = item(CoreReadinessKind::aiProvider).level;
  // Loading and unavailable do not count, so an unknown provider state is not taken for a missing
  // provider.
  return level == CoreReadinessLevel::actionRequired || level == CoreReadinessLevel::authenticationRequired;
}

// In a built snapshot only the AI provider item can have this level, since providerLevel() is the
// one helper that returns it.
bool CoreReadinessSnapshot::requiresAuthentication() const {
  return std::any_of(items.begin(), items.end(),
                     [](const auto& i) { return i.level == CoreReadinessLevel::authenticationRequired; });
}

CoreReadinessSnapshot buildCoreReadinessSnapshot(const AsyncValue<OsInfo>& os, const AsyncValue<CpuInfo>& cpu,
                                                 const AsyncValue<MemoryInfo>& memory, const AsyncValue<DiskInfo>& disk,
                                                 const AsyncValue<GpuEnvironment>& gpu,
                                                 const AsyncValue<int>& usableAiProviders, bool signedIn) {
  CoreReadinessSnapshot s;

  QString osDetail;
  if (const auto* v = lastValue(os)) {
    // A distribution name that is blank after trimming gives way to the plain system name.
    osDetail = v->distroPretty.trimmed();
    if (osDetail.isEmpty()) {
      osDetail = v->os.trimmed();
    }
  }
  s.items.append({CoreReadinessKind::operatingSystem,
                  requiredLevel(os, [](const OsInfo& v) { return v.errorMessage.isEmpty() && !v.os.isEmpty(); }),
                  osDetail, 0});

  // An error-free value with 0 cores is unavailable and one with 1 core is ready; the count is
  // passed on in both cases.
  const auto* cpuValue = lastValue(cpu);
  s.items.append({CoreReadinessKind::cpu,
                  requiredLevel(cpu, [](const CpuInfo& v) { return v.errorMessage.isEmpty() && v.logicalCores >= 1; }),
                  cpuValue ? cpuValue->model.trimmed() : QString(), cpuValue ? cpuValue->logicalCores : 0});

  const auto* memoryValue = lastValue(memory);
  s.items.append({CoreReadinessKind::memory,
                  requiredLevel(memory, [](const MemoryInfo& v) { return v.errorMessage.isEmpty() && v.totalBytes >= 1; }),
                  QString(), memoryValue ? memoryValue->totalBytes : 0});

  const auto* diskValue = lastValue(disk);
  s.items.append({CoreReadinessKind::disk,
                  requiredLevel(disk, [](const DiskInfo& v) { return v.errorMessage.isEmpty() && !v.partitions.isEmpty(); }),
                  QString(), diskValue ? diskValue->largestFreeBytes() : 0});

  // The text names the first GPU while the number counts them all: two cards give the first one's
  // name and 2.
  const auto* gpuValue = lastValue(gpu);
  s.items.append({CoreReadinessKind::gpu, gpuLevel(gpu),
                  gpuValue && !gpuValue->gpus.isEmpty() ? gpuValue->gpus.first().name.trimmed() : QString(),
                  gpuValue ? gpuValue->gpus.size() : 0});

  // The fallback 0 only fills the item's number; without a value, providerLevel() returns before
  // it looks at the count.
  const int usable = usableAiProviders.valuePtr() ? *usableAiProviders.valuePtr() : 0;
  s.items.append({CoreReadinessKind::aiProvider, providerLevel(usableAiProviders, usable, signedIn), QString(), usable});
  return s;
}

}  // namespace features::onboarding
