/*
 * Turns task registry messages into the client's own value types. Events and graphs both pass
 * their embedded snapshots to convertSnapshot, which relies on the small helpers for text, times
 * and lists and on the number tables for enums. The functions keep no state between calls, so they
 * can run in any order.
 */
#include "features/task_monitor/data/unified_task_converters.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/task_monitor/unified_task.pb.h"

namespace features::task_monitor {

namespace {

namespace pb = vantrel::facade::task_monitor;

using protocol::common::fromStd;

// The accessor returns "" both for a field never set and for one sent empty, so both become
// nullopt. A parent_id of "" therefore yields a task without a parent.
std::optional<QString> nonEmpty(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(s));
}

// Presence is passed in separately because the getter of an unset message field returns a default
// Timestamp, whose zero seconds would otherwise read as the start of 1970.
std::optional<QDateTime> timeOf(bool present, const google::protobuf::Timestamp& t) {
  if (!present) {
    return std::nullopt;
  }
  // Microseconds toward zero; QDateTime then keeps the milliseconds.
  const qint64 micros = t.seconds() * 1000000 + t.nanos() / 1000;
  // Nanos of 123456789 become 123456 microseconds and then 123 milliseconds past the second. The
  // result is in UTC, so local display needs its own conversion.
  return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
}

// Order and duplicates are kept as sent, and an empty field gives an empty list.
QStringList listOf(const google::protobuf::RepeatedPtrField<std::string>& items) {
  QStringList out;
  out.reserve(items.size());
  for (const auto& item : items) {
    out.append(fromStd(item));
  }
  return out;
}

}  // namespace

// 0, 1, negative numbers and those above 9 share the default: a status of 10 reads as pending. A
// new wire status needs its own case here or it will look like a waiting task.
MonitorTaskStatus statusFromWire(int number) {
  switch (number) {
    case 2:
      return MonitorTaskStatus::queued;
    case 3:
      return MonitorTaskStatus::processing;
    case 4:
      return MonitorTaskStatus::completed;
    case 5:
      return MonitorTaskStatus::failed;
    case 6:
      return MonitorTaskStatus::cancelled;
    case 7:
      return MonitorTaskStatus::paused;
    case 8:
      return MonitorTaskStatus::retryExhausted;
    case 9:
      return MonitorTaskStatus::retrying;
    default:
      return MonitorTaskStatus::pending;
  }
}

TaskCategory categoryFromWire(int number) {
  switch (number) {
    case 1:
      return TaskCategory::knowledgeBase;
    case 2:
      return TaskCategory::fileProcessing;
    case 3:
      return TaskCategory::fileSplitting;
    case 4:
      return TaskCategory::embedding;
    case 5:
      return TaskCategory::ocr;
    // These are listed because the default gives unspecified, not other. 11 takes the default,
    // while 99 must not.
    case 6:  // import
    case 7:  // export
    case 99:
      return TaskCategory::other;
    case 8:
      return TaskCategory::lanDownload;
    case 9:
      return TaskCategory::lanUpload;
    case 10:
      return TaskCategory::meetingTranscription;
    default:
      return TaskCategory::unspecified;
  }
}

// The cast needs TaskErrorType to carry the wire's own numbers for 1 to 8, so reordering that enum
// changes meanings without a build error. 0 and 9 both give none.
TaskErrorType errorTypeFromWire(int number) {
  return number >= 1 && number <= 8 ? static_cast<TaskErrorType>(number) : TaskErrorType::none;
}

// Depends on matching enum values in the same way, here for 1 to 5; 6 already falls back to
// unspecified.
DocumentFailureReason documentFailureReasonFromWire(int number) {
  return number >= 1 && number <= 5 ? static_cast<DocumentFailureReason>(number) : DocumentFailureReason::unspecified;
}

// Zero is inside the range here, unlike in the two casts above. 42 gives unspecified.
TaskEventType eventTypeFromWire(int number) {
  return number >= 0 && number <= 9 ? static_cast<TaskEventType>(number) : TaskEventType::unspecified;
}

// Of the fields set here, parentId and the four times can be absent; other texts, errorMessage
// among them, become empty strings instead. Counts and progress are copied without clamping.
TaskSnapshotInfo convertSnapshot(const pb::TaskSnapshot& s) {
  TaskSnapshotInfo t;
  t.id = fromStd(s.id());
  t.parentId = nonEmpty(s.parent_id());
  t.status = statusFromWire(s.status());
  t.category = categoryFromWire(s.category());
  t.errorType = errorTypeFromWire(s.error_type());
  t.documentFailureReason = documentFailureReasonFromWire(s.document_failure_reason());
  t.displayName = fromStd(s.display_name());
  t.progress = s.progress();
  t.message = fromStd(s.message());
  t.errorMessage = fromStd(s.error_message());
  t.successCount = s.success_count();
  t.failureCount = s.failure_count();
  t.totalCount = s.total_count();
  t.retryCount = s.retry_count();
  t.createdAt = timeOf(s.has_created_at(), s.created_at());
  t.startedAt = timeOf(s.has_started_at(), s.started_at());
  t.finishedAt = timeOf(s.has_finished_at(), s.finished_at());
  t.nextRetryAt = timeOf(s.has_next_retry_at(), s.next_retry_at());
  t.childIds = listOf(s.child_ids());
  t.childIdsTruncated = s.child_ids_truncated();
  t.dependencyIds = listOf(s.dependency_ids());
  t.spaceId = fromStd(s.space_id());
  return t;
}

TaskEventInfo convertTaskEvent(const pb::TaskEvent& e) {
  TaskEventInfo out;
  // At most one detail is set in a message. The default branch takes both no detail and kinds
  // without a client type, leaving out.detail empty while the event type and task still convert.
  switch (e.detail_case()) {
    case pb::TaskEvent::kKnowledgeBase: {
      const auto& d = e.knowledge_base();
      // Values are matched to members by position. The counts sit side by side, so a swapped pair
      // would still compile; the same holds for the neighbouring strings of LanTransferDetail
      // below.
      out.detail = KnowledgeBaseDetail{d.chunk_count(), d.embedded_count(), d.total_chunk_count(),
                                       nonEmpty(d.knowledge_base_name())};
      break;
    }
    case pb::TaskEvent::kFileProcessing: {
      const auto& d = e.file_processing();
      out.detail = FileProcessingDetail{d.current_page(), d.total_pages(), nonEmpty(d.processor_name())};
      break;
    }
    case pb::TaskEvent::kLanTransfer: {
      const auto& d = e.lan_transfer();
      out.detail = LanTransferDetail{d.speed_bytes_per_second(), nonEmpty(d.peer_id()),
                                     nonEmpty(d.peer_name()),    nonEmpty(d.current_file_name()),
                                     nonEmpty(d.current_file_path()), nonEmpty(d.completed_output_path()),
                                     d.transferred_files(),      d.total_files()};
      break;
    }
    default:
      break;
  }
  out.eventType = eventTypeFromWire(e.event_type());
  // Without this check an event lacking a task would carry a snapshot with an empty id, which a
  // reader could not tell from a real task.
  if (e.has_task()) {
    out.task = convertSnapshot(e.task());
  }
  return out;
}

TaskGraphInfo convertTaskGraph(const pb::TaskGraph& g) {
  TaskGraphInfo out;
  for (const auto& node : g.nodes()) {
    // Here the task is converted unconditionally, so a node sent without one stays in the list
    // with an empty id.
    out.nodes.append(TaskGraphNodeInfo{convertSnapshot(node.task()), node.layer(), node.is_root(),
                                       listOf(node.blocked_dependency_ids())});
  }
  for (const auto& edge : g.edges()) {
    // Only 1 and 2 are known; an edge of type 7 is kept as unspecified rather than dropped. Its
    // end points are not checked against the nodes.
    const auto type = edge.type() == 1   ? TaskGraphEdgeType::parentChild
                      : edge.type() == 2 ? TaskGraphEdgeType::dependency
                                         : TaskGraphEdgeType::unspecified;
    out.edges.append(TaskGraphEdgeInfo{fromStd(edge.from_task_id()), fromStd(edge.to_task_id()), type});
  }
  return out;
}

}  // namespace features::task_monitor
