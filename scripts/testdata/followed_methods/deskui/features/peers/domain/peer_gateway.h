#pragma once

// What the peer pages read of the node agent: a stream, opened only with the key of a watch.
class PeerGateway {
 public:
  virtual ~PeerGateway() = default;
  virtual core::async::Stream<PeerEvent> watchPeers(const core::connection::StreamKey& key) = 0;
};
