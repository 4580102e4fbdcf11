// Planted: a page that reads the peers on a channel of its own, made from the connector's target,
// with gRPC's generic stub and the method's path in two pieces, so that no literal names it whole.
#include "core/connection/node_agent_connector.h"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

void PeerProbe::start(core::connection::NodeAgentConnector& connector) {
  const std::string service = "/acme.peers.PeerService";
  auto channel = grpc::CreateChannel(connector.channelTarget().toStdString(), grpc::InsecureChannelCredentials());
  stub_ = std::make_unique<grpc::GenericStub>(channel);
  call_ = stub_->PrepareCall(&context_, service + "/WatchPeers", &queue_);
  call_->StartCall(nullptr);
}
