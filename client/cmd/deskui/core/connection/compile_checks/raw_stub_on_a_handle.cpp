// Must not build: the generated stub on a channel as App code holds it (a plugin's channel).

#include "core/connection/channel_provider.h"
#include "corvane/testing/probe.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <memory>

namespace {

[[maybe_unused]] void open(const core::connection::ChannelHandle& channel, grpc::ClientContext& context,
                           corvane::testing::ProbeReply& reply) {
  auto stub = corvane::testing::ProbeService::NewStub(channel);
  auto reader = stub->ServerStream(&context, corvane::testing::ProbeRequest());
  (void)reader->Read(&reply);
}

}  // namespace
