/*
 * Holds a project's memories page by page, the preview and plan of a memory import, and the
 * concept graph. A page brings its memories together with the cursor from which the next page can
 * be asked. Memories and graph edges refer to other records by id, not by pointer, so a referenced
 * record need not be at hand. Apart from expiry and the cursor check, these are values without
 * behaviour.
 */
#pragma once

// The client's records of a project's long-term memory and of its concept graph.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

enum class ProjectMemoryTrust { candidate, userAsserted, verified };
enum class ProjectMemoryStatus { active, revoked };
enum class ProjectMemoryRevocationReason { none, userRequest, corrected };
enum class ProjectMemoryOrigin { unknown, userMessage, assistantOutput, toolOutput, externalResource };
enum class ProjectMemoryImportKind { fact, preference, constraint, decision, context };

struct ProjectMemory final {
  QString itemId;
  QString text;
  QString targetText;
  QString evidenceText;
  ProjectMemoryTrust trust = ProjectMemoryTrust::candidate;
  ProjectMemoryOrigin origin = ProjectMemoryOrigin::unknown;
  ProjectMemoryStatus status = ProjectMemoryStatus::active;
  ProjectMemoryRevocationReason revocationReason = ProjectMemoryRevocationReason::none;
  qint64 updatedAt = 0;  // Unix seconds
  qint64 expiresAt = 0;  // Unix seconds; 0 is never
  QString supersedesItemId;
  // Nothing here keeps this id in step with supersedesItemId of the other memory.
  QString supersededByItemId;

  bool operator==(const ProjectMemory&) const = default;

  // Expired from the second expiresAt names on; now is the clock's current time.
  [[nodiscard]] bool isExpiredAt(const QDateTime& now) const;
  // Reads the clock on each call. To judge a whole list at one moment, take the time once and pass
  // it to isExpiredAt.
  [[nodiscard]] bool isExpired() const;
};

struct ProjectMemoryCursor final {
  qint64 updatedAt = 0;
  QString itemId;
  QByteArray querySha256;

  bool operator==(const ProjectMemoryCursor&) const = default;

  // 32 is the size of a raw SHA-256 digest, so its 64-character hexadecimal text is refused. A
  // default-built cursor is invalid too.
  [[nodiscard]] bool isValid() const { return updatedAt > 0 && !itemId.isEmpty() && querySha256.size() == 32; }
};

struct ProjectMemoryPage final {
  QList<ProjectMemory> memories;
  bool hasMore = false;
  // Independent of hasMore: the type does not guarantee a cursor when hasMore is true, so test the
  // optional before reading it.
  std::optional<ProjectMemoryCursor> nextCursor;
};

struct ProjectMemoryImportPlan final {
  QString planSha256;
  QString bundleSha256;
  int entryCount = 0;
  int newEntryCount = 0;
  int duplicateEntryCount = 0;
  int candidateTtlDays = 0;

  bool operator==(const ProjectMemoryImportPlan&) const = default;
};

// The only input of the import: the bytes imported are the bytes previewed.
struct ProjectMemoryImportPreview final {
  QByteArray bundleBytes;
  ProjectMemoryImportPlan plan;
};

// Has no data: receiving one tells only that a result was delivered.
struct ProjectMemoryCorrectionResult final {};

struct ProjectMemoryIndexRebuildReport final {
  qint64 scannedItems = 0;
  qint64 repairedNormalizedItems = 0;

  bool operator==(const ProjectMemoryIndexRebuildReport&) const = default;
};

struct ProjectConceptNode final {
  QString nodeId;
  QString type;
  QString label;
  QString sourceUri;

  bool operator==(const ProjectConceptNode&) const = default;
};

struct ProjectConceptEdge final {
  QString sourceId;
  QString targetId;
  QString type;
  QString label;
  QString evidence;
  QString sourceUri;

  bool operator==(const ProjectConceptEdge&) const = default;
};

// Nothing here checks that an edge's ends are among the nodes. List order counts in equality.
struct ProjectConceptGraph final {
  QList<ProjectConceptNode> nodes;
  QList<ProjectConceptEdge> edges;

  bool operator==(const ProjectConceptGraph&) const = default;
};

}  // namespace features::agent
