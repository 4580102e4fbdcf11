#pragma once

// Whether this machine is ready for the core tasks, item by item: operating system, CPU,
// memory, disk, GPU and a configured AI provider. Built from the environment state, the
// usable AI providers and the sign-in state; it holds no state of its own.

#include "core/state/async_value.h"
#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/gpu_environment.h"

#include <QList>
#include <QString>

namespace features::onboarding {

enum class CoreReadinessKind { operatingSystem, cpu, memory, disk, gpu, aiProvider };
enum class CoreReadinessLevel { loading, ready, advisory, actionRequired, authenticationRequired, unavailable };

// "operatingSystem", "cpu", ...: the kind's name, also the item's automation key suffix.
[[nodiscard]] QString coreReadinessKindName(CoreReadinessKind kind);

struct CoreReadinessItem final {
  CoreReadinessKind kind = CoreReadinessKind::operatingSystem;
  CoreReadinessLevel level = CoreReadinessLevel::loading;
  QString detail;   // never null, may be empty
  qint64 count = 0;  // 0 when not applicable
  bool operator==(const CoreReadinessItem&) const = default;
};

// Always six items, one per kind, in the kind order.
struct CoreReadinessSnapshot final {
  QList<CoreReadinessItem> items;

  // Every item loading: what the page shows before the first build.
  [[nodiscard]] static CoreReadinessSnapshot allLoading();
  [[nodiscard]] const CoreReadinessItem& item(CoreReadinessKind kind) const;
  [[nodiscard]] bool isLoading() const;
  [[nodiscard]] bool hasUnavailable() const;
  [[nodiscard]] bool needsAiProvider() const;
  [[nodiscard]] bool requiresAuthentication() const;
  bool operator==(const CoreReadinessSnapshot&) const = default;
};

// Pure: the snapshot of the seven inputs. Loading sources (also while reloading) give
// loading items; failed or empty ones unavailable; detail and count come from the last
// value a source holds, also while it reloads or after it failed.
[[nodiscard]] CoreReadinessSnapshot buildCoreReadinessSnapshot(
    const core::state::AsyncValue<environment::OsInfo>& os, const core::state::AsyncValue<environment::CpuInfo>& cpu,
    const core::state::AsyncValue<environment::MemoryInfo>& memory,
    const core::state::AsyncValue<environment::DiskInfo>& disk,
    const core::state::AsyncValue<environment::GpuEnvironment>& gpu,
    const core::state::AsyncValue<int>& usableAiProviders, bool signedIn);

}  // namespace features::onboarding
