// Must not build: the stub's reactor made and started by hand, with a channel and no key.

#include "core/connection/channel_provider.h"
#include "core/connection/rpc_stream.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

using Reactor = core::connection::detail::StreamReactor<corvane::testing::ProbeRequest, corvane::testing::ProbeReply>;

[[maybe_unused]] void open(const std::shared_ptr<grpc::ChannelInterface>& channel) {
  auto call = std::make_shared<Reactor>(nullptr, "/corvane.testing.ProbeService/ServerStream", false,
                                        [](corvane::testing::ProbeReply) {},
                                        [](const core::connection::RpcStatus&) {});
  call->start(channel, {});
}

}  // namespace
