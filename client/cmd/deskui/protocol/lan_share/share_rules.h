#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "vantrel/facade/lan_share/share.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// A shared file: its name is the last path component (after "/" and then "\"), its suffix runs
// from the name's last dot, dot included, or is empty.
[[nodiscard]] ls::CreateShareConfigRequest fileShareRequest(const QString& path);
// A shared folder under a trimmed, non-empty name.
[[nodiscard]] std::optional<ls::CreateShareConfigRequest> folderShareRequest(const QString& path, const QString& name);
[[nodiscard]] QString lastPathComponent(const QString& path);

// The shares as listed, without those whose local path is empty, in the order received.
[[nodiscard]] std::vector<ls::ShareConfig> listedShares(const ls::ListShareConfigsResponse& reply);

// The remote browser's path of steps; the current place is the last step, or the root.
class RemoteBrowsePath final {
public:
  struct Step {
    QString shareId;
    QString remotePath;
  };

  [[nodiscard]] QString currentShareId() const { return steps_.empty() ? QString() : steps_.back().shareId; }
  [[nodiscard]] QString currentRemotePath() const { return steps_.empty() ? QString() : steps_.back().remotePath; }
  // The share an entry lies in: its "share_id" when not empty, else the current share.
  [[nodiscard]] QString shareIdOf(const ls::ShareEntryMetadata& entry) const;

  void open(const ls::ShareEntryMetadata& folder);
  void up();
  void toRoot() { steps_.clear(); }
  [[nodiscard]] std::size_t depth() const { return steps_.size(); }

  [[nodiscard]] ls::ListRemoteDirectoryRequest listRequest(const ls::PeerRef& peer) const;
  // A download of one entry into the picked folder; folders keep their tree.
  [[nodiscard]] ls::CreateDownloadJobRequest downloadRequest(const ls::PeerRef& peer, const ls::ShareEntryMetadata& entry,
                                                             const QString& outputDir) const;

private:
  std::vector<Step> steps_;
};

[[nodiscard]] bool isFolder(const ls::ShareEntryMetadata& entry);

// Reads completed deliveries page after page (100 each); stops at an empty token or at a token
// already sent in this listing.
class DeliveryListing final {
public:
  [[nodiscard]] ls::ListCompletedLANDeliveriesRequest nextRequest() const;
  // Returns whether another page is to be asked for.
  bool accept(const ls::ListCompletedLANDeliveriesResponse& reply);
  [[nodiscard]] const std::vector<ls::LANDeliveryReceipt>& deliveries() const { return deliveries_; }

private:
  QString token_;
  QSet<QString> sent_{QString()};
  std::vector<ls::LANDeliveryReceipt> deliveries_;
};

// A receipt may back a content report only with a payload whose delivery id is not blank.
[[nodiscard]] bool receiptReportable(const ls::LANDeliveryReceipt& receipt);

}  // namespace protocol::lan_share
