#pragma once

// The bounded window of tasks the client keeps: at most 500 unfinished tasks with their parent
// chains whole, then at most 100 finished ones, the finished parents of kept tasks first.

#include "features/task_monitor/domain/task_models.h"

#include <QSet>

namespace features::task_monitor {

inline constexpr int kDisplayUnfinishedLimit = 500;
inline constexpr int kDisplayFinishedLimit = 100;
inline constexpr int kDisplayChainLimit = 10;

// Negative when a comes first: recent before the others, then the newer (no creation time counts
// as the epoch), then the greater id. Never 0 for two different ids.
[[nodiscard]] int compareTaskWindowPriority(const TaskSnapshotInfo& a, const TaskSnapshotInfo& b,
                                            const QSet<QString>& recent);

// The input map itself while it is within both limits.
[[nodiscard]] TaskMap limitTaskProjectionForDisplay(const TaskMap& tasks, const QSet<QString>& recent);

}  // namespace features::task_monitor
