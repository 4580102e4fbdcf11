#pragma once

// The task monitor's own enums: what a task is, where it stands and why it failed. Their members
// are in the client's order, not the wire's numbers; the converters map between them.

#include "features/knowledge/bases/domain/kb_ingest_models.h"

#include <QString>

namespace features::task_monitor {

enum class MonitorTaskStatus { pending, queued, processing, completed, failed, cancelled, paused, retryExhausted, retrying };

// llmChat, llmSubAgent and skillExecution come from no wire value; they only have labels.
enum class TaskCategory {
  unspecified,
  knowledgeBase,
  fileProcessing,
  fileSplitting,
  embedding,
  ocr,
  lanDownload,
  lanUpload,
  meetingTranscription,
  llmChat,
  llmSubAgent,
  skillExecution,
  other,
};
inline constexpr int kTaskCategoryCount = 13;

enum class TaskErrorType {
  none,
  transientNetwork,
  transientTimeout,
  transientResource,
  permanentNotFound,
  permanentAuth,
  permanentInvalid,
  permanentDependency,
  userCancelled,
  // The client's own: the node agent that ran it is gone (its process ended, another took its place).
  nodeAgentGone,
};

// One definition with the knowledge base's ingest progress.
using DocumentFailureReason = knowledge_base::DocumentFailureReason;

enum class TaskEventType {
  unspecified,
  created,
  progress,
  statusChanged,
  completed,
  failed,
  cancelled,
  retry,
  snapshot,
  resyncRequired,
};

enum class TaskGraphEdgeType { unspecified, parentChild, dependency };

// Which status group a count covers.
enum class TaskCountScope { active, terminal };

// pending, queued, processing and retrying. Paused is neither active nor terminal.
[[nodiscard]] bool isActiveStatus(MonitorTaskStatus status);
// completed, failed, cancelled and retryExhausted.
[[nodiscard]] bool isTerminalStatus(MonitorTaskStatus status);
[[nodiscard]] QString monitorTaskStatusName(MonitorTaskStatus status);
// "task_monitor.category.…", looked up without fallback.
[[nodiscard]] QString taskCategoryLabelKey(TaskCategory category);
// The one failure key of a task: the document reason when there is one, else the error class.
[[nodiscard]] QString taskFailureKey(DocumentFailureReason reason, TaskErrorType errorType);

}  // namespace features::task_monitor
