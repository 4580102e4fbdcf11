/*
 * Implements the peer gateway's watch on top of a server stream.
 */
#pragma once

#include "features/peers/domain/peer_gateway.h"

class PeerClient final : public PeerGateway {
 public:
  core::async::Stream<PeerEvent> watchPeers(const core::connection::StreamKey& key) override;
};
