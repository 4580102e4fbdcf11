/*
 * Turns the task enums into yes or no groupings, fixed names and text keys. All of it is switch
 * statements without state, so the functions can be called in any order. The two group tests split
 * the statuses that lists and counts work by, with paused in neither, and the key functions return
 * the key for a text lookup, not the text to show.
 */
#include "features/task_monitor/domain/task_enums.h"

namespace features::task_monitor {

// The default hides a missing case from the compiler: a status added to the enum is not active
// until it is listed here, and is in neither group until one of the two functions names it.
bool isActiveStatus(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
    case MonitorTaskStatus::processing:
    case MonitorTaskStatus::retrying:
      return true;
    default:
      return false;
  }
}

bool isTerminalStatus(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::completed:
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::cancelled:
    case MonitorTaskStatus::retryExhausted:
      return true;
    default:
      return false;
  }
}

// Has no default, so a compiler with switch warnings on can point out an enumerator without a
// name. The last return is reached only by a value outside the enum, such as a cast number.
QString monitorTaskStatusName(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
      return QStringLiteral("pending");
    case MonitorTaskStatus::queued:
      return QStringLiteral("queued");
    case MonitorTaskStatus::processing:
      return QStringLiteral("processing");
    case MonitorTaskStatus::completed:
      return QStringLiteral("completed");
    case MonitorTaskStatus::failed:
      return QStringLiteral("failed");
    case MonitorTaskStatus::cancelled:
      return QStringLiteral("cancelled");
    case MonitorTaskStatus::paused:
      return QStringLiteral("paused");
    case MonitorTaskStatus::retryExhausted:
      return QStringLiteral("retryExhausted");
    case MonitorTaskStatus::retrying:
      return QStringLiteral("retrying");
  }
  return QStringLiteral("pending");
}

QString taskCategoryLabelKey(TaskCategory category) {
  // Also the answer for a value outside the enum. lanDownload, for example, gives
  // task_monitor.category.lan_download.
  const char* slug = "unspecified";
  switch (category) {
    case TaskCategory::unspecified:
      break;
    case TaskCategory::knowledgeBase:
      slug = "knowledge_base";
      break;
    case TaskCategory::fileProcessing:
      slug = "file_processing";
      break;
    case TaskCategory::fileSplitting:
      slug = "file_splitting";
      break;
    case TaskCategory::embedding:
      slug = "embedding";
      break;
    case TaskCategory::ocr:
      slug = "ocr";
      break;
    case TaskCategory::lanDownload:
      slug = "lan_download";
      break;
    case TaskCategory::lanUpload:
      slug = "lan_upload";
      break;
    case TaskCategory::meetingTranscription:
      slug = "meeting_transcription";
      break;
    case TaskCategory::llmChat:
      slug = "llm_chat";
      break;
    case TaskCategory::llmSubAgent:
      slug = "llm_sub_agent";
      break;
    case TaskCategory::skillExecution:
      slug = "skill_execution";
      break;
    case TaskCategory::other:
      slug = "other";
      break;
  }
  return QStringLiteral("task_monitor.category.") + QLatin1String(slug);
}

// The document reason wins whenever it has a key: encryptedFile with permanentAuth gives the
// encrypted file key, and the error class is not looked at. With a null key the switch on
// errorType decides.
QString taskFailureKey(DocumentFailureReason reason, TaskErrorType errorType) {
  if (const auto failure = knowledge_base::documentFailureText(reason); failure.key != nullptr) {
    return QString::fromLatin1(failure.key);
  }
  switch (errorType) {
    case TaskErrorType::none:
      return QStringLiteral("task_monitor.error.none");
    case TaskErrorType::transientNetwork:
      return QStringLiteral("task_monitor.error.transient_network");
    case TaskErrorType::transientTimeout:
      return QStringLiteral("task_monitor.error.transient_timeout");
    case TaskErrorType::transientResource:
      return QStringLiteral("task_monitor.error.transient_resource");
    case TaskErrorType::permanentNotFound:
      return QStringLiteral("task_monitor.error.permanent_not_found");
    case TaskErrorType::permanentAuth:
      return QStringLiteral("task_monitor.error.permanent_auth");
    case TaskErrorType::permanentInvalid:
      return QStringLiteral("task_monitor.error.permanent_invalid");
    case TaskErrorType::permanentDependency:
      return QStringLiteral("task_monitor.error.permanent_dependency");
    case TaskErrorType::userCancelled:
      return QStringLiteral("task_monitor.error.user_cancelled");
    case TaskErrorType::nodeAgentGone:
      return QStringLiteral("task_monitor.error.node_agent_gone");
  }
  return QStringLiteral("task_monitor.error.none");
}

}  // namespace features::task_monitor
