/*
 * Opens the peer watch as a server stream: openedStream hands the key and its handlers to a
 * callback, which starts the call on the stub.
 */
#include "features/peers/data/peer_client.h"

constexpr ServerStreamMethod<WatchPeersRequest, PeerEvent> kWatchPeers{"/acme.peers.PeerService/WatchPeers"};

core::async::Stream<PeerEvent> PeerClient::watchPeers(const core::connection::StreamKey& key) {
  return core::connection::openedStream<PeerEvent>(key, [this](const core::connection::StreamKey& k, auto handlers) {
    // The callback captures this, so the client must outlive any run of it.
    return stub().serverStream(k, kWatchPeers, {}, handlers);
  });
}
