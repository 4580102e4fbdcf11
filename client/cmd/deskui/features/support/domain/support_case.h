#pragma once

// The support cases as the pages read and file them. The enumerations carry the node agent's
// numbers; a number the client does not know is kept as it came, so a case's role goes back to
// the agent unchanged and its labels read as unknown.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::support {

enum class SupportCaseKind : int { unspecified = 0, appFeedback = 1, fileReport = 2 };

enum class SupportCaseStatus : int {
  unspecified = 0,
  submitted = 1,
  triaged = 2,
  investigating = 3,
  actionTaken = 4,
  dismissed = 5,
  closed = 6,
};

enum class SupportCaseDeliveryRole : int { unspecified = 0, reporter = 1, target = 2 };

enum class AppFeedbackCategory : int {
  unspecified = 0,
  productSuggestion = 1,
  bug = 2,
  performance = 3,
  accessibility = 4,
  other = 5,
};

enum class FileReportReason : int {
  unspecified = 0,
  malware = 1,
  illegalContent = 2,
  copyright = 3,
  privacy = 4,
  fraud = 5,
  misleading = 6,
  other = 7,
};

enum class DiagnosticOperationKind : int { unspecified = 0, knowledgeImport = 1, modelTask = 2 };

struct DiagnosticOperationReference final {
  DiagnosticOperationKind kind = DiagnosticOperationKind::unspecified;
  QString operationId;
  bool operator==(const DiagnosticOperationReference&) const = default;
};

// Whom a file report is about.
struct FileReportTarget final {
  QString targetUserId;
  QString targetNodeId;
  bool operator==(const FileReportTarget&) const = default;
};

struct SupportCase final {
  QString caseId;
  SupportCaseKind kind = SupportCaseKind::unspecified;
  SupportCaseStatus status = SupportCaseStatus::unspecified;
  quint64 statusRevision = 0;
  QString subject;
  QString contentPreview;
  SupportCaseDeliveryRole deliveryRole = SupportCaseDeliveryRole::unspecified;
  bool acknowledged = false;
  // Absent when the agent sent none (an empty one is present).
  std::optional<DiagnosticOperationReference> diagnosticOperation;
  std::optional<FileReportTarget> fileReportTarget;
  bool operator==(const SupportCase&) const = default;
};

// One page of a listing.
struct SupportCasePage final {
  QList<SupportCase> cases;
  QString nextPageToken;
  bool hasMore = false;
  bool operator==(const SupportCasePage&) const = default;
};

// A case with its full text; without found the rest is empty.
struct SupportCaseDetail final {
  bool found = false;
  SupportCase supportCase;
  QString content;
  QString resolution;
  bool operator==(const SupportCaseDetail&) const = default;
};

// A file received over the LAN. The client never checks the signed receipt: it keeps it as the
// node agent's encoding, which a LAN report sends back byte for byte.
struct LanDeliveryReceipt final {
  QString deliveryId;
  QString fileName;
  qint64 fileSizeBytes = 0;
  qint64 completedAtUnixMs = 0;
  QByteArray encoded;
  bool operator==(const LanDeliveryReceipt&) const = default;
};

// A file received from peers.
struct P2PCompletedDownload final {
  QString transferId;
  QString fileName;
  qint64 sizeBytes = 0;
  qint64 completedAtUnixMs = 0;
  QStringList reportableProviderPeerIds;
  bool operator==(const P2PCompletedDownload&) const = default;
};

}  // namespace features::support
