// Must not build: a key minted by a restart for a callable past the watch's open hook.

#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

[[maybe_unused]] std::unique_ptr<core::connection::ServerStream> open(core::connection::RpcStub& stub,
                                                                      core::connection::WatchReopener& reopener) {
  return reopener.restartWith([&stub](const core::connection::StreamKey& key) {
    return stub.serverStream(key, kMethod, corvane::testing::ProbeRequest(), {});
  });
}

}  // namespace
