#pragma once

// The client's own form of the node agent's tasks: immutable records replaced as a whole.

#include "features/task_monitor/domain/task_enums.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <iterator>
#include <memory>
#include <optional>
#include <variant>

namespace features::task_monitor {

struct LanTransferDetail final {
  qint64 speedBytesPerSecond = 0;
  std::optional<QString> peerId;
  std::optional<QString> peerName;
  std::optional<QString> currentFileName;
  std::optional<QString> currentFilePath;
  std::optional<QString> completedOutputPath;
  int transferredFiles = 0;
  int totalFiles = 0;
  bool operator==(const LanTransferDetail&) const = default;
};

struct FileProcessingDetail final {
  int currentPage = 0;
  int totalPages = 0;
  std::optional<QString> processorName;
  bool operator==(const FileProcessingDetail&) const = default;
};

struct KnowledgeBaseDetail final {
  int chunkCount = 0;
  int embeddedCount = 0;
  int totalChunkCount = 0;
  std::optional<QString> knowledgeBaseName;
  // The name is not compared: a renamed knowledge base is the same progress.
  bool operator==(const KnowledgeBaseDetail& o) const {
    return chunkCount == o.chunkCount && embeddedCount == o.embeddedCount && totalChunkCount == o.totalChunkCount;
  }
};

// The per-category extra facts of an event; a kind equals only the same kind.
using CategoryDetail = std::variant<LanTransferDetail, FileProcessingDetail, KnowledgeBaseDetail>;

struct TaskSnapshotInfo final {
  QString id;
  std::optional<QString> parentId;
  MonitorTaskStatus status = MonitorTaskStatus::pending;
  TaskCategory category = TaskCategory::unspecified;
  TaskErrorType errorType = TaskErrorType::none;
  DocumentFailureReason documentFailureReason = DocumentFailureReason::unspecified;
  QString displayName;
  double progress = 0;  // percent
  QString message;
  QString errorMessage;
  int successCount = 0;
  int failureCount = 0;
  int totalCount = 0;
  int retryCount = 0;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> startedAt;
  std::optional<QDateTime> finishedAt;
  std::optional<QDateTime> nextRetryAt;
  QStringList childIds;
  bool childIdsTruncated = false;
  QStringList dependencyIds;
  QString spaceId;
  std::optional<CategoryDetail> detail;

  [[nodiscard]] bool isActive() const { return isActiveStatus(status); }
  [[nodiscard]] bool isTerminal() const { return isTerminalStatus(status); }
  [[nodiscard]] bool hasParent() const { return parentId && !parentId->isEmpty(); }
  // The same task with the detail replaced; without one the current detail stays.
  [[nodiscard]] TaskSnapshotInfo copyWith(std::optional<CategoryDetail> newDetail) const;
  [[nodiscard]] const LanTransferDetail* lanDetail() const;
  [[nodiscard]] const KnowledgeBaseDetail* kbDetail() const;

  // Every field but createdAt; a progress that is not a number is never equal.
  bool operator==(const TaskSnapshotInfo& o) const;
};

struct TaskEventInfo final {
  TaskEventType eventType = TaskEventType::unspecified;
  std::optional<TaskSnapshotInfo> task;
  std::optional<CategoryDetail> detail;
};

struct TaskGraphNodeInfo final {
  TaskSnapshotInfo task;
  int layer = 0;
  bool isRoot = false;
  QStringList blockedDependencyIds;
};

struct TaskGraphEdgeInfo final {
  QString fromTaskId;
  QString toTaskId;
  TaskGraphEdgeType type = TaskGraphEdgeType::unspecified;
};

struct TaskGraphInfo final {
  QList<TaskGraphNodeInfo> nodes;
  QList<TaskGraphEdgeInfo> edges;
  // A fetched graph is kept as it is; a reread is a new value.
  bool operator==(const TaskGraphInfo& o) const { return &o == this; }
};

struct TaskGraphQuery final {
  QString rootTaskId;
  QString spaceId;
  bool operator==(const TaskGraphQuery&) const = default;
};
[[nodiscard]] inline size_t qHash(const TaskGraphQuery& q, size_t seed = 0) {
  return ::qHash(q.rootTaskId, seed) ^ (::qHash(q.spaceId, seed) * 31u);
}

// The task map: ids to tasks in insertion order, immutable and shared. Two maps are equal only
// when they are the same map, so every new map reaches its watchers.
class TaskMap final {
  using Slots = QList<std::shared_ptr<const TaskSnapshotInfo>>;

 public:
  // The tasks in order. Each task is shared between maps, so a map made by withUpdates copies
  // pointers, not tasks.
  class Values final {
   public:
    class const_iterator final {
     public:
      using iterator_category = std::random_access_iterator_tag;
      using value_type = TaskSnapshotInfo;
      using difference_type = qsizetype;
      using pointer = const TaskSnapshotInfo*;
      using reference = const TaskSnapshotInfo&;
      explicit const_iterator(Slots::const_iterator it) : it_(it) {}
      reference operator*() const { return **it_; }
      pointer operator->() const { return it_->get(); }
      const_iterator& operator++() {
        ++it_;
        return *this;
      }
      bool operator==(const const_iterator&) const = default;

     private:
      Slots::const_iterator it_;
    };
    explicit Values(const Slots& tasks) : slots_(&tasks) {}
    [[nodiscard]] qsizetype size() const { return slots_->size(); }
    [[nodiscard]] bool isEmpty() const { return slots_->isEmpty(); }
    [[nodiscard]] const TaskSnapshotInfo& at(qsizetype i) const { return *slots_->at(i); }
    [[nodiscard]] const TaskSnapshotInfo& first() const { return *slots_->first(); }
    [[nodiscard]] const_iterator begin() const { return const_iterator(slots_->cbegin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(slots_->cend()); }
    [[nodiscard]] QList<TaskSnapshotInfo> toList() const;

   private:
    const Slots* slots_;
  };

  TaskMap();
  // Later entries with an id already listed replace the earlier one in its place.
  explicit TaskMap(QList<TaskSnapshotInfo> tasks);

  [[nodiscard]] int size() const { return static_cast<int>(d_->tasks.size()); }
  [[nodiscard]] bool isEmpty() const { return d_->tasks.isEmpty(); }
  // Valid while this map lives.
  [[nodiscard]] Values values() const { return Values(d_->tasks); }
  [[nodiscard]] const TaskSnapshotInfo* find(const QString& id) const;
  [[nodiscard]] bool contains(const QString& id) const { return d_->index.contains(id); }
  // How many tasks are finished (terminal), kept as the map is made.
  [[nodiscard]] int terminalCount() const { return d_->terminalCount; }
  // The task's place in values(); -1 when absent.
  [[nodiscard]] qsizetype indexOf(const QString& id) const { return d_->index.value(id, -1); }
  [[nodiscard]] QStringList ids() const;

  // This map with each update replacing the task of its id in place, or appended when new.
  [[nodiscard]] TaskMap withUpdates(const QList<TaskSnapshotInfo>& updates) const;
  // The ids that differ from `base` (replaced or appended, in first-update order) when this map
  // was made from it by withUpdates; null otherwise, and the whole map is to be read again.
  [[nodiscard]] const QStringList* changesFrom(const TaskMap& base) const;

  bool operator==(const TaskMap& o) const { return d_ == o.d_; }

 private:
  struct Data {
    Slots tasks;
    QHash<QString, qsizetype> index;
    int terminalCount = 0;
    quint64 serial = 0;
    quint64 baseSerial = 0;  // 0: not made from another map
    QStringList changed;
  };
  explicit TaskMap(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
  std::shared_ptr<const Data> d_;
};

}  // namespace features::task_monitor
