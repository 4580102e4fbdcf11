#include "protocol/lan_share/share_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

QString lastPathComponent(const QString& path) {
  QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

ls::CreateShareConfigRequest fileShareRequest(const QString& path) {
  const QString name = lastPathComponent(path);
  const auto dot = name.lastIndexOf(QLatin1Char('.'));
  ls::CreateShareConfigRequest request;
  request.set_name(toStd(name));
  request.set_local_path(toStd(path));
  request.set_is_file(true);
  request.set_suffix(dot < 0 ? std::string() : toStd(name.mid(dot)));
  return request;
}

std::optional<ls::CreateShareConfigRequest> folderShareRequest(const QString& path, const QString& name) {
  const QString trimmed = core::utils::trimmed(name);
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  ls::CreateShareConfigRequest request;
  request.set_name(toStd(trimmed));
  request.set_local_path(toStd(path));
  request.set_is_file(false);
  return request;
}

std::vector<ls::ShareConfig> listedShares(const ls::ListShareConfigsResponse& reply) {
  std::vector<ls::ShareConfig> shares;
  for (const auto& config : reply.configs()) {
    if (!config.local_path().empty()) {
      shares.push_back(config);
    }
  }
  return shares;
}

bool isFolder(const ls::ShareEntryMetadata& entry) { return entry.type() == ls::SHARE_ENTRY_TYPE_DIRECTORY; }

QString RemoteBrowsePath::shareIdOf(const ls::ShareEntryMetadata& entry) const {
  const auto found = entry.metadata().find("share_id");
  if (found != entry.metadata().end() && !found->second.empty()) {
    return fromStd(found->second);
  }
  return currentShareId();
}

void RemoteBrowsePath::open(const ls::ShareEntryMetadata& folder) {
  steps_.push_back({shareIdOf(folder), fromStd(folder.remote_path())});
}

void RemoteBrowsePath::up() {
  if (!steps_.empty()) {
    steps_.pop_back();
  }
}

ls::ListRemoteDirectoryRequest RemoteBrowsePath::listRequest(const ls::PeerRef& peer) const {
  ls::ListRemoteDirectoryRequest request;
  *request.mutable_directory()->mutable_peer() = peer;
  request.mutable_directory()->set_share_id(toStd(currentShareId()));
  request.mutable_directory()->set_remote_path(toStd(currentRemotePath()));
  request.set_page_size(200);
  return request;
}

ls::CreateDownloadJobRequest RemoteBrowsePath::downloadRequest(const ls::PeerRef& peer, const ls::ShareEntryMetadata& entry,
                                                               const QString& outputDir) const {
  ls::CreateDownloadJobRequest request;
  auto* spec = request.mutable_spec();
  *spec->mutable_source()->mutable_peer() = peer;
  spec->mutable_source()->set_share_id(toStd(shareIdOf(entry)));
  spec->mutable_source()->set_remote_path(entry.remote_path());
  spec->set_output_dir(toStd(outputDir));
  spec->set_overwrite(false);
  spec->set_preserve_structure(isFolder(entry));
  return request;
}

ls::ListCompletedLANDeliveriesRequest DeliveryListing::nextRequest() const {
  ls::ListCompletedLANDeliveriesRequest request;
  request.set_page_size(100);
  request.set_page_token(toStd(token_));
  return request;
}

bool DeliveryListing::accept(const ls::ListCompletedLANDeliveriesResponse& reply) {
  deliveries_.insert(deliveries_.end(), reply.deliveries().begin(), reply.deliveries().end());
  const QString next = fromStd(reply.next_page_token());
  if (next.isEmpty() || sent_.contains(next)) {
    return false;
  }
  sent_.insert(next);
  token_ = next;
  return true;
}

bool receiptReportable(const ls::LANDeliveryReceipt& receipt) {
  return receipt.has_payload() && !core::utils::isBlank(fromStd(receipt.payload().delivery_id()));
}

}  // namespace protocol::lan_share
