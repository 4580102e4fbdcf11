#pragma once

// What the remote browser lists of a peer's shares, and where the user stands in them.

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace features::lan_sharing {

inline constexpr int kRemoteDirectoryPageSize = 200;

struct RemoteEntry final {
  bool isDirectory = false;
  QString name;
  QString path;  // inside its share, as the peer reports it
  qint64 size = 0;
  std::optional<QDateTime> modifiedAt;  // UTC
  QString mimeType;
  QMap<QString, QString> metadata;

  // A root entry names the share it stands for under "share_id"; others have none.
  [[nodiscard]] QString shareId() const { return metadata.value(QStringLiteral("share_id")); }
  // Empty for a directory; B below 1 KiB, KB and MB with one decimal, GB with two.
  [[nodiscard]] QString formattedSize() const;
  // A file's second line: the size and, when known, " · " and the modification date as stored
  // (UTC, year-MM-dd); empty for a directory.
  [[nodiscard]] QString detailLine() const;
  bool operator==(const RemoteEntry&) const = default;
};

struct RemoteDirectoryResult final {
  QList<RemoteEntry> entries;
  int totalCount = 0;
  bool operator==(const RemoteDirectoryResult&) const = default;
};

// The key of one listing; the peer name takes no part in it.
struct BrowseParams final {
  QString peerId;
  QString peerName;
  QString shareId;
  QString path;
  bool operator==(const BrowseParams& o) const { return peerId == o.peerId && shareId == o.shareId && path == o.path; }
};

inline size_t qHash(const BrowseParams& p, size_t seed = 0) { return qHashMulti(seed, p.peerId, p.shareId, p.path); }

struct RemoteBreadcrumb final {
  QString shareId;
  QString path;
  QString name;
  bool operator==(const RemoteBreadcrumb&) const = default;
};

// The browser page's own state: where it stands and what is selected. Every navigation leaves
// multi-select mode and empties the selection.
class RemoteBrowserState final {
 public:
  [[nodiscard]] const QList<RemoteBreadcrumb>& breadcrumbs() const { return breadcrumbs_; }
  [[nodiscard]] QString currentShareId() const { return breadcrumbs_.isEmpty() ? QString() : breadcrumbs_.last().shareId; }
  [[nodiscard]] QString currentPath() const { return breadcrumbs_.isEmpty() ? QString() : breadcrumbs_.last().path; }
  [[nodiscard]] bool isRoot() const { return breadcrumbs_.isEmpty(); }
  [[nodiscard]] bool multiSelect() const { return multiSelect_; }
  [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
  // The share an entry lies in: its own when it names one, else the current one.
  [[nodiscard]] QString shareIdOf(const RemoteEntry& entry) const;

  void open(const RemoteEntry& directory);
  // Keeps the items up to and including position.
  void goTo(int position);
  void goRoot();
  void back();

  // Multi-select mode with nothing selected yet.
  void enterMultiSelect() { multiSelect_ = true; }
  void toggle(const QString& path);
  // Outside multi-select mode: enters it with that entry selected.
  void longPress(const QString& path);
  // All of them, or none when as many are selected as listed (by count alone).
  void selectAllOrClear(const QList<RemoteEntry>& listing);
  void leaveMultiSelect();
  // The listing's selected entries, in listing order.
  [[nodiscard]] QList<RemoteEntry> selectedEntries(const QList<RemoteEntry>& listing) const;

 private:
  QList<RemoteBreadcrumb> breadcrumbs_;
  bool multiSelect_ = false;
  QSet<QString> selected_;
};

enum class TransferJobStatus {
  unspecified,
  pending,
  listing,
  connecting,
  transferring,
  verifying,
  completed,
  failed,
  cancelled,
  paused,
};
[[nodiscard]] TransferJobStatus transferJobStatusFromWire(int value);
// Plain labels, not looked up (two of them English).
[[nodiscard]] QString transferJobStatusLabel(TransferJobStatus status);

struct TransferFileEntryInfo final {
  QString name;
  QStringList pathSegments;
  qint64 sizeBytes = 0;
  QString sha256;
  bool isDirectory = false;
};

struct TransferJobInfo final {
  QString jobId;
  TransferJobStatus status = TransferJobStatus::unspecified;
  qint64 totalBytes = 0;
  qint64 transferredBytes = 0;
  double progressPercent = 0;
  qint64 speedBytesPerSecond = 0;
  int totalFiles = 0;
  int completedFiles = 0;
  QString displayName;
  QString statusMessage;
  QString localOutputPath;
  QList<TransferFileEntryInfo> fileManifest;
};

struct DownloadJobResult final {
  QString jobId;
  std::optional<TransferJobInfo> job;
};

}  // namespace features::lan_sharing
