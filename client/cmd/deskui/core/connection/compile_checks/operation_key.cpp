// Must not build: a key asked of the watch base by whoever wants one (the key of an "operation").

#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

[[maybe_unused]] std::unique_ptr<core::connection::ServerStream> open(core::connection::RpcStub& stub) {
  return stub.serverStream(core::connection::WatchReopener::operationKey(), kMethod, corvane::testing::ProbeRequest(),
                           {});
}

}  // namespace
