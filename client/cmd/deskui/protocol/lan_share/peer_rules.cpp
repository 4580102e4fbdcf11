/*
 * Keeps the list of known LAN peers and translates between peer messages and what the screens show
 * or send. PeerList merges incoming events by peer id, while the other functions hold no state and
 * map one value to another. Numbers this client does not know are given a fallback, or dropped in
 * the case of capabilities, so a newer peer does not break the list. Text typed by the user is
 * trimmed before it is judged, and a search or access rule that can't be used is refused before a
 * request is built.
 */
#include "protocol/lan_share/peer_rules.h"

#include <arpa/inet.h>
#include <QRegularExpression>

#include <algorithm>

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;
using protocol::common::toStd;

// A linear search that returns end() for an unknown id. Adding to peers_ may invalidate the
// iterator, so callers use it at once and do not keep it.
std::vector<ls::PeerInfo>::iterator PeerList::find(const std::string& peerId) {
  return std::find_if(peers_.begin(), peers_.end(), [&](const ls::PeerInfo& p) { return p.peer_id() == peerId; });
}

// Goes through find for each entry, so an id repeated within one snapshot still yields one row:
// the last version wins, at the place of the first.
void PeerList::replace(const google::protobuf::RepeatedPtrField<ls::PeerInfo>& peers) {
  peers_.clear();
  for (const auto& peer : peers) {
    if (auto known = find(peer.peer_id()); known != peers_.end()) {
      *known = peer;
    } else {
      peers_.push_back(peer);
    }
  }
}

// Peers keep their position across updates and going offline, so rows do not jump; only a full
// replacement can reorder them.
void PeerList::apply(const ls::PeerEvent& event) {
  switch (event.type()) {
    case ls::PEER_EVENT_ONLINE:
    case ls::PEER_EVENT_UPDATED:
      for (const auto& peer : event.peers()) {
        if (auto known = find(peer.peer_id()); known != peers_.end()) {
          *known = peer;
        } else {
          peers_.push_back(peer);
        }
      }
      return;
    case ls::PEER_EVENT_OFFLINE:
      for (const auto& peer : event.peers()) {
        if (auto known = find(peer.peer_id()); known != peers_.end()) {
          // The peer stays listed as offline. Only these two fields change; whatever else the
          // event says about the peer is not copied.
          known->set_online(false);
          known->clear_knowledge_bases();
        }
      }
      return;
    default:
      // A snapshot, and any type this client does not know.
      replace(event.peers());
      return;
  }
}

std::vector<ls::PeerCapability> keptCapabilities(const ls::PeerInfo& peer) {
  std::vector<ls::PeerCapability> kept;
  // Repeated enum fields are iterated as plain ints, so values missing from the enum can turn up
  // and fall into the default branch.
  for (const int number : peer.capabilities()) {
    switch (number) {
      case ls::PEER_CAPABILITY_EMBEDDING:
      case ls::PEER_CAPABILITY_LLM_CHAT:
      case ls::PEER_CAPABILITY_KB_SEARCH:
      case ls::PEER_CAPABILITY_ANALYSIS_ASSET_SYNC:
        kept.push_back(static_cast<ls::PeerCapability>(number));
        break;
      default:
        break;
    }
  }
  return kept;
}

LanService readLanService(int number) {
  switch (number) {
    case ls::LAN_CAPABILITY_TYPE_FILE_SHARING:
      return LanService::FileSharing;
    case ls::LAN_CAPABILITY_TYPE_COMPUTE:
      return LanService::Compute;
    case ls::LAN_CAPABILITY_TYPE_KB_SEARCH:
      return LanService::KbSearch;
    case ls::LAN_CAPABILITY_TYPE_ANALYSIS_ASSET_SYNC:
      return LanService::AnalysisAssetSync;
    default:
      // Covers the channel type itself, types without a case here and unknown numbers. An unknown
      // service is therefore never mistaken for file sharing or compute.
      return LanService::Channel;
  }
}

LanServiceState readLanServiceState(int number) {
  switch (number) {
    case ls::LAN_CAPABILITY_STATUS_DISABLED:
      return LanServiceState::Disabled;
    case ls::LAN_CAPABILITY_STATUS_DEGRADED:
      return LanServiceState::Degraded;
    default:
      // An unset or unknown status counts as available, so a peer that sends only the type still
      // offers the service.
      return LanServiceState::Available;
  }
}

// Type and status must match in the same entry; a disabled entry does not hide another available
// one of the same type.
bool offersService(const ls::PeerInfo& peer, LanService service) {
  return std::any_of(peer.service_capabilities().begin(), peer.service_capabilities().end(), [&](const auto& info) {
    return readLanService(info.type()) == service && readLanServiceState(info.status()) == LanServiceState::Available;
  });
}

bool isIpv4WithOptionalPort(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}(:\\d+)?$"));
  return pattern.match(text).hasMatch();
}

std::optional<ls::SearchPeersRequest> searchRequest(const QString& text, ls::PeerSearchMode chosenMode) {
  const QString trimmed = core::utils::trimmed(text);
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  ls::SearchPeersRequest request;
  if (isIpv4WithOptionalPort(trimmed)) {
    request.set_mode(chosenMode);
    request.set_address(toStd(trimmed));
  } else {
    // A node id is always looked up locally, whatever mode the caller chose. Only one of address
    // and node id is ever set.
    request.set_mode(ls::PEER_SEARCH_MODE_LOCAL);
    request.set_node_id(toStd(trimmed));
  }
  return request;
}

ls::QueryPeersRequest queryRequest(const QString& spaceId, PeerView view, const QString& query, const QString& pageToken) {
  ls::QueryPeersRequest request;
  request.set_space_id(toStd(spaceId));
  // The cast relies on PeerView having the same numbers as the wire enum; renumbering either one
  // would ask for the wrong view without any compile error.
  request.set_view(static_cast<ls::LANPeerView>(static_cast<int>(view)));
  request.set_query(toStd(query));
  request.set_include_offline(true);
  request.set_page_size(50);
  request.set_page_token(toStd(pageToken));
  request.set_sort(ls::LAN_PEER_SORT_DEFAULT);
  return request;
}

QString addressHost(const QString& address) {
  if (address.startsWith(QLatin1Char('['))) {
    const auto close = address.indexOf(QLatin1Char(']'));
    // For [fe80::2]:9000 the closing bracket is at 8, so 7 characters from position 1 give
    // fe80::2. Without a closing bracket the text is returned unchanged.
    return close > 0 ? address.mid(1, close - 1) : address;
  }
  // More than one colon is a bare IPv6 address without a port.
  if (address.count(QLatin1Char(':')) == 1) {
    return address.left(address.indexOf(QLatin1Char(':')));
  }
  return address;
}

// Takes the nickname, then the announced display name, then the id, and adds the host in brackets
// when there is an address.
QString peerShownName(const ls::PeerInfo& peer) {
  QString name = fromStd(peer.nickname());
  if (name.isEmpty()) {
    name = fromStd(peer.display_name());
  }
  if (name.isEmpty()) {
    const QString id = fromStd(peer.peer_id());
    // An id of 18 characters or more is cut to 8; one of 17 is still shown whole.
    name = id.size() >= 18 ? id.left(8) : id;
  }
  const QString host = addressHost(fromStd(peer.address()));
  return host.isEmpty() ? name : name + QStringLiteral(" (") + host + QLatin1Char(')');
}

PeerAccessControlRecord PeerAccessControlRecord::fromPb(const ls::PeerAccessControlRecord& record) {
  PeerAccessControlRecord out;
  out.recordId = fromStd(record.record_id());
  out.nodeId = fromStd(record.node_id());
  out.ipAddress = fromStd(record.ip_address());
  out.displayName = fromStd(record.display_name());
  // Only an explicit deny blocks. Default, unset and unknown modes all become allow, and
  // toSetRequest then writes them as allow.
  out.accessMode = record.access_mode() == ls::PEER_ACCESS_MODE_DENY ? AccessMode::Deny : AccessMode::Allow;
  out.note = fromStd(record.note());
  if (record.has_updated_at()) {
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 500000000 ns give 2000 + 500 =
    // 2500. Anything finer than a millisecond is cut off.
    out.updatedAt = QDateTime::fromMSecsSinceEpoch(record.updated_at().seconds() * 1000 + record.updated_at().nanos() / 1000000)
                        .toLocalTime();
  }
  return out;
}

QString PeerAccessControlRecord::primaryLabel() const {
  if (!displayName.isEmpty()) {
    return displayName;
  }
  return nodeId.isEmpty() ? ipAddress : nodeId;
}

// The display name and the update time are not part of the request, so changing them on this
// record has no effect on saving.
ls::SetPeerAccessControlRequest PeerAccessControlRecord::toSetRequest() const {
  ls::SetPeerAccessControlRequest request;
  request.set_record_id(toStd(recordId));
  request.set_node_id(toStd(core::utils::trimmed(nodeId)));
  request.set_ip_address(toStd(core::utils::trimmed(ipAddress)));
  request.set_access_mode(accessMode == AccessMode::Deny ? ls::PEER_ACCESS_MODE_DENY : ls::PEER_ACCESS_MODE_ALLOW);
  request.set_note(toStd(core::utils::trimmed(note)));
  return request;
}

// At least one of the two fields must be filled, and an address must be valid even when a node id
// is given as well.
bool accessRuleInputValid(const QString& nodeId, const QString& ipAddress) {
  const QString node = core::utils::trimmed(nodeId);
  const QString address = core::utils::trimmed(ipAddress);
  if (node.isEmpty() && address.isEmpty()) {
    return false;
  }
  if (address.isEmpty()) {
    return true;
  }
  const std::string text = toStd(address);
  // 16 bytes hold an IPv6 address, the larger of the two results. The content is not used; only
  // the parse result matters.
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Hands back the record as the server stored it, and nothing when the call failed or the reply has
// no record.
std::optional<PeerAccessControlRecord> storedAccessRule(const ls::SetPeerAccessControlResponse& response) {
  if (!response.success() || !response.has_record()) {
    return std::nullopt;
  }
  return PeerAccessControlRecord::fromPb(response.record());
}

}  // namespace protocol::lan_share
