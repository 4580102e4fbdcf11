// Must not build: a copy of the key a hook was handed, carried off in a lambda to open another call.

#include "core/async/event_loop.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

[[maybe_unused]] void follow(core::connection::RpcStub& stub, core::connection::WatchReopener& reopener,
                             std::unique_ptr<core::connection::ServerStream>& call) {
  reopener.setHooks({.open = [&stub, &call](const core::connection::StreamKey& key) {
    core::async::post([&stub, &call, copy = key] {
      call = stub.serverStream(copy, kMethod, corvane::testing::ProbeRequest(), {});
    });
  }});
}

}  // namespace
