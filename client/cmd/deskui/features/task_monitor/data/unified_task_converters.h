#pragma once

// Protocol messages of the task registry to the client's task models. Unknown enum numbers
// decode to the members the mapping tables name, never to a failure.

#include "features/task_monitor/domain/task_models.h"

namespace vantrel::facade::task_monitor {
class TaskEvent;
class TaskSnapshot;
class TaskGraph;
}  // namespace vantrel::facade::task_monitor

namespace features::task_monitor {

[[nodiscard]] MonitorTaskStatus statusFromWire(int number);
[[nodiscard]] TaskCategory categoryFromWire(int number);
[[nodiscard]] TaskErrorType errorTypeFromWire(int number);
[[nodiscard]] DocumentFailureReason documentFailureReasonFromWire(int number);
[[nodiscard]] TaskEventType eventTypeFromWire(int number);

// Without detail: the event's detail is attached by the task map.
[[nodiscard]] TaskSnapshotInfo convertSnapshot(const vantrel::facade::task_monitor::TaskSnapshot& snapshot);
[[nodiscard]] TaskEventInfo convertTaskEvent(const vantrel::facade::task_monitor::TaskEvent& event);
[[nodiscard]] TaskGraphInfo convertTaskGraph(const vantrel::facade::task_monitor::TaskGraph& graph);

}  // namespace features::task_monitor
