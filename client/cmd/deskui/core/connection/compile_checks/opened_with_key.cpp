// Builds: a stream opened with the key its watch base hands to the open hook, and an operation's
// one stream opened through the base on the stub that calls it. The files beside it differ from
// this one only in how they try to get past the key, and must not build.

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
    call = stub.serverStream(key, kMethod, corvane::testing::ProbeRequest(), {});
  }});
}

[[maybe_unused]] std::unique_ptr<core::connection::ServerStream> once(core::connection::RpcStub& stub) {
  return core::connection::WatchReopener::openOnce(stub, [&stub](const core::connection::StreamKey& key) {
    return stub.serverStream(key, kMethod, corvane::testing::ProbeRequest(), {});
  });
}

}  // namespace
