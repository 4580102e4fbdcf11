#include "features/peers/domain/peer_gateway.h"

// The peers the page lists, followed through the watch base.
PeerList::PeerList(PeerGateway& gateway) : gateway_(gateway) {
  reopener_.setHooks({.open = [this](const core::connection::StreamKey& key) { follow(key); }});
}

void PeerList::follow(const core::connection::StreamKey& key) {
  reopener_.listen(gateway_.watchPeers(key), handlers());
}
