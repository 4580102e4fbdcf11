// Must not build: the generated stub on the channel a provider hands to its calls, past RpcStub and
// its key.

#include "core/connection/channel_provider.h"
#include "corvane/testing/probe.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <memory>

namespace {

[[maybe_unused]] void open(core::connection::ChannelProvider& channels, grpc::ClientContext& context,
                           corvane::testing::ProbeReply& reply) {
  auto stub = corvane::testing::ProbeService::NewStub(channels.currentChannel());
  auto reader = stub->ServerStream(&context, corvane::testing::ProbeRequest());
  (void)reader->Read(&reply);
}

}  // namespace
