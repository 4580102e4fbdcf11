// Must not build: a page opening a stream by itself, without the key of a watch base.

#include "core/connection/rpc_stub.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

[[maybe_unused]] std::unique_ptr<core::connection::ServerStream> open(core::connection::RpcStub& stub) {
  return stub.serverStream(kMethod, corvane::testing::ProbeRequest(), {});
}

}  // namespace
