// Must not build: a key made from bytes.

#include "core/connection/rpc_stub.h"
#include "corvane/testing/probe.pb.h"

#include <bit>
#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

[[maybe_unused]] std::unique_ptr<core::connection::ServerStream> open(core::connection::RpcStub& stub) {
  // std::bit_cast runs no constructor of StreamKey, so hiding the constructors would not stop it;
  // it demands equal sizes and two trivially copyable types, and a type that is not trivially
  // copyable is refused.
  const auto key = std::bit_cast<core::connection::StreamKey>(char{});
  return stub.serverStream(key, kMethod, corvane::testing::ProbeRequest(), {});
}

}  // namespace
