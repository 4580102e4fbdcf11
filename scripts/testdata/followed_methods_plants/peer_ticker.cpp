// Planted: a page that follows the peers by itself. Every 15 s it opens the peer watch again,
// through the address of the gateway's function, as if the watch were an operation's one call.
#include "features/peers/domain/peer_gateway.h"

void PeerTicker::start() {
  const auto watch = &PeerGateway::watchPeers;
  timer_ = core::async::periodic(std::chrono::seconds(15), [this, watch] {
    stream_ = core::connection::WatchReopener::openOnce(stub_, [&](const core::connection::StreamKey& key) {
      return (gateway_->*watch)(key);
    });
  });
}
