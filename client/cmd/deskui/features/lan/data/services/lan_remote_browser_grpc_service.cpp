/*
 * Lists one directory of a peer's share by asking the node agent, which is given the peer, the
 * share and the path. listDirectory sends the request through lanUnaryCall, throws if the call
 * fails or the answer is a refusal, and maps the entries with remoteEntryFromPb. It returns a
 * single page, with the agent's total beside it.
 */
#include "features/lan/data/services/lan_remote_browser_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/share.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace browse_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<browse_pb::ListRemoteDirectoryRequest, browse_pb::ListRemoteDirectoryResponse>
    kBrowseListDirectory{"/vantrel.facade.lan_share.LANRemoteBrowserService/ListRemoteDirectory"};
// Applies to the whole call, from sending the request to the agent's answer.
constexpr std::chrono::seconds kBrowseDeadline{15};

const core::log::TaggedLogger& lanBrowserLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanBrowserGrpc"));
  return log;
}

}  // namespace

RemoteEntry remoteEntryFromPb(const browse_pb::ShareEntryMetadata& m) {
  RemoteEntry e;
  // Whatever is not marked as a directory, an unset type included, is treated as a file.
  e.isDirectory = m.type() == browse_pb::SHARE_ENTRY_TYPE_DIRECTORY;
  e.name = fromStd(m.name());
  e.path = fromStd(m.remote_path());
  e.size = m.size_bytes();
  // An unset time stays empty instead of becoming 1 January 1970.
  if (m.has_modified_at()) e.modifiedAt = lanUtcTime(m.modified_at());
  e.mimeType = fromStd(m.mime_type());
  for (const auto& [key, value] : m.metadata()) e.metadata.insert(fromStd(key), fromStd(value));
  return e;
}

LanRemoteBrowserGrpcService::LanRemoteBrowserGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanRemoteBrowserGrpcService"), connector) {}

LanRemoteBrowserGrpcService& LanRemoteBrowserGrpcService::instance() {
  static auto* service = new LanRemoteBrowserGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<RemoteDirectoryResult> LanRemoteBrowserGrpcService::listDirectory(QString peerId, QString peerName,
                                                                              QString path, QString shareId) {
  browse_pb::ListRemoteDirectoryRequest request;
  // Points into request, so it must not be used once request has been moved into the call.
  auto* directory = request.mutable_directory();
  directory->mutable_peer()->set_peer_id(toStd(peerId));
  directory->mutable_peer()->set_display_name(toStd(peerName));
  directory->set_share_id(toStd(shareId));
  directory->set_remote_path(toStd(path));
  request.set_page_size(kRemoteDirectoryPageSize);
  const auto response = co_await lanUnaryCall(*this, lanBrowserLog(), client(), kBrowseListDirectory, std::move(request),
                                              kBrowseDeadline, QStringLiteral("listDirectory"));
  // A refusal is thrown before the entries are read, so it cannot be taken for an empty directory.
  if (!response.success()) {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
  RemoteDirectoryResult result;
  // Only the first page is asked for; an agent that sends more than it was asked is cut there.
  const int count = std::min(response.entries_size(), kRemoteDirectoryPageSize);
  // With 205 entries received and a page size of 200, count is 200 and the last five are left out.
  result.entries.reserve(count);
  for (int i = 0; i < count; ++i) result.entries.append(remoteEntryFromPb(response.entries(i)));
  // Taken from the agent unchanged, so it can exceed the entries returned, as with 200 entries of
  // 250.
  result.totalCount = response.total_count();
  co_return result;
}

// A non-owning pointer to the shared instance: its use count is 0 and releasing it destroys
// nothing.
std::shared_ptr<LanRemoteBrowserGateway> grpcLanRemoteBrowserGateway() {
  return std::shared_ptr<LanRemoteBrowserGateway>(std::shared_ptr<void>(), &LanRemoteBrowserGrpcService::instance());
}

}  // namespace features::lan_sharing
