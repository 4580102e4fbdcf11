// Must not build: the address of the key a hook was handed, kept to open a call once the hook
// returned (the key is gone by then).

#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "corvane/testing/probe.pb.h"

#include <memory>

namespace {

constexpr core::connection::ServerStreamMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kMethod{
    "/corvane.testing.ProbeService/ServerStream"};

struct Owner {
  core::connection::WatchReopener reopener{QStringLiteral("probe"), {}};
  const core::connection::StreamKey* kept = nullptr;
  void follow() {
    reopener.setHooks({.open = [this](const core::connection::StreamKey& key) { kept = &key; }});
  }
  [[maybe_unused]] std::unique_ptr<core::connection::ServerStream> openLater(core::connection::RpcStub& stub) {
    return stub.serverStream(*kept, kMethod, corvane::testing::ProbeRequest(), {});
  }
};

}  // namespace

[[maybe_unused]] void keep(Owner& owner) { owner.follow(); }
