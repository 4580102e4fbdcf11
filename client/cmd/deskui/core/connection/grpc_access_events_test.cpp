/*
 * Checks which call failures raise access events, how events wait while nobody listens, and that
 * the interceptor leaves results as they are. The first test feeds hand-made statuses to the
 * dispatcher, the second drives the hubs directly, and the third makes real calls to a probe
 * server through a stub with the interceptor and one without. The hubs live as long as the
 * process, so the tests share them and have to empty the pending slots before relying on them.
 */
#include "core/connection/grpc_access_events.h"
#include "core/connection/rpc_test_support.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/probe_test_server.h"
#include "core/connection/rpc_stub.h"
#include "google/rpc/status.pb.h"
#include "vantrel/client/common/access.pb.h"

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

namespace {

using core::connection::GrpcAuthRequiredEvent;
using core::connection::GrpcAuthRequiredEvents;
using core::connection::GrpcPermissionDeniedEvent;
using core::connection::GrpcPermissionDeniedEvents;
using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
namespace common = vantrel::client::common;

// Neither probe path is on the exempt list, so failures of these calls can raise events.
constexpr core::connection::UnaryMethod<ProbeRequest, ProbeReply> kUnary{"/corvane.testing.ProbeService/Unary"};
constexpr core::connection::ServerStreamMethod<ProbeRequest, ProbeReply> kServerStream{
    "/corvane.testing.ProbeService/ServerStream"};

// Listens to both hubs for the test's duration; clears what earlier tests left pending.
struct Listener {
  Listener() {
    (void)GrpcAuthRequiredEvents::takePending();
    (void)GrpcPermissionDeniedEvents::takePending();
    // The callbacks capture this, so a Listener must stay at one address while subscribed. The
    // subscriptions are declared after the counters and are therefore destroyed before them.
    auth = GrpcAuthRequiredEvents::stream().listen([this](const GrpcAuthRequiredEvent&) { ++authCount; });
    denied = GrpcPermissionDeniedEvents::stream().listen(
        [this](const GrpcPermissionDeniedEvent& e) { deniedEvents.push_back(e); });
  }
  int authCount = 0;
  std::vector<GrpcPermissionDeniedEvent> deniedEvents;
  core::async::Subscription auth;
  core::async::Subscription denied;
};

// Builds a refusal the way a server sends one: the detail is packed into a google.rpc.Status,
// whose serialized bytes travel as the error details of the gRPC status. The permission id is left
// unset, so it arrives empty.
grpc::Status deniedWithDetail(const std::string& featureId) {
  common::GrpcAccessFailureDetail detail;
  detail.set_code(common::ERROR_CODE_PERMISSION_DENIED);
  detail.set_feature_id(featureId);
  detail.set_space_id("space-1");
  google::rpc::Status rich;
  rich.set_code(grpc::PERMISSION_DENIED);
  rich.add_details()->PackFrom(detail);
  return grpc::Status(grpc::PERMISSION_DENIED, "no", rich.SerializeAsString());
}

TEST(AccessEvents, DispatchRaisesOnlyForAuthenticationAndPermission) {
  Listener listener;
  const auto path = "/vantrel.facade.knowledge.KnowledgeService/ListBases";
  EXPECT_TRUE(core::connection::dispatchGrpcAccessEvent(grpc::Status(grpc::UNAUTHENTICATED, ""), path));
  EXPECT_FALSE(core::connection::dispatchGrpcAccessEvent(grpc::Status(grpc::UNAVAILABLE, ""), path));
  // The same status raised an event two checks earlier; only the exempt path makes the result
  // false here.
  EXPECT_FALSE(core::connection::dispatchGrpcAccessEvent(grpc::Status(grpc::UNAUTHENTICATED, ""),
                                                         "/vantrel.facade.auth.AuthFacadeService/Login"));
  EXPECT_FALSE(core::connection::dispatchGrpcAccessEvent(grpc::Status(grpc::PERMISSION_DENIED, ""),
                                                         "/vantrel.facade.auth.AuthFacadeService/SwitchProfile"));
  // The feature id with a space in it is dropped on the way, while the event is still raised and
  // keeps its space id; the next call shows that "kb.search" comes through.
  EXPECT_TRUE(core::connection::dispatchGrpcAccessEvent(deniedWithDetail("has space"), path));
  EXPECT_TRUE(core::connection::dispatchGrpcAccessEvent(deniedWithDetail("kb.search"), path));
  EXPECT_EQ(listener.authCount, 1);
  // Stops the test on a wrong count, since the lines below index both elements.
  ASSERT_EQ(listener.deniedEvents.size(), 2U);
  EXPECT_EQ(listener.deniedEvents[0], (GrpcPermissionDeniedEvent{3006, "", "", "space-1"}));
  EXPECT_EQ(listener.deniedEvents[1].featureId, "kb.search");
  EXPECT_EQ(listener.deniedEvents[1].diagnosticId(), "VT-3006");
  EXPECT_FALSE(GrpcAuthRequiredEvents::takePending().has_value());  // raised while listened to
}

TEST(AccessEvents, EventsWithoutListenerWaitInThePendingSlot) {
  (void)GrpcAuthRequiredEvents::takePending();
  // Two events go into one slot, so the first take returns a value and the second finds it empty.
  // Auth events carry no fields; the permission events below show which of the two survived.
  GrpcAuthRequiredEvents::notify();
  GrpcAuthRequiredEvents::notify();
  EXPECT_TRUE(GrpcAuthRequiredEvents::takePending().has_value());
  EXPECT_FALSE(GrpcAuthRequiredEvents::takePending().has_value());

  (void)GrpcPermissionDeniedEvents::takePending();
  GrpcPermissionDeniedEvents::notify(3006, "a", "", "");
  GrpcPermissionDeniedEvents::notify(3006, "b", "", "");
  // Event "b" has overwritten "a". An empty optional would compare unequal, so this also proves
  // that something was pending.
  EXPECT_EQ(GrpcPermissionDeniedEvents::takePending(), (GrpcPermissionDeniedEvent{3006, "b", "", ""}));
  EXPECT_FALSE(GrpcPermissionDeniedEvents::takePending().has_value());
}

TEST(AccessEvents, InterceptedStubRaisesForUnaryAndStreamFailuresAndLeavesThemUnchanged) {
  core::connection::testing::ProbeTestServer server;
  core::connection::FixedChannelProvider channels(server.channel());
  // Both stubs use the same channel, which leaves the interceptor as the only difference between
  // them.
  const core::connection::RpcStub intercepted(channels, core::connection::appGrpcClientInterceptors());
  const core::connection::RpcStub plain(channels);
  Listener listener;

  ProbeRequest fail;
  fail.set_text("fail");
  const auto unary = core::async::blockingWait(intercepted.unary(kUnary, fail));
  EXPECT_EQ(unary.code(), grpc::PERMISSION_DENIED);
  // Checked without turning the event loop again: the event must have been raised by the time the
  // caller has its result.
  EXPECT_EQ(listener.deniedEvents.size(), 1U);
  EXPECT_EQ(core::async::blockingWait(plain.unary(kUnary, fail)).code(), grpc::PERMISSION_DENIED);
  EXPECT_EQ(listener.deniedEvents.size(), 1U);  // a stub without the interceptor raises nothing

  // Written by the end handler through a reference; declared before the stream handle so that it
  // outlives it.
  std::optional<grpc::StatusCode> streamEnd;
  ProbeRequest streamFail;
  streamFail.set_text("fail");
  streamFail.set_number(2);
  auto stream = core::connection::WatchReopener::openOnce(intercepted, [&](const core::connection::StreamKey& key) {
    return intercepted.serverStream(
        key, kServerStream, streamFail,
        core::connection::StreamHandlers<ProbeReply>{
            [](ProbeReply) {}, [&](const core::connection::RpcStatus& s) { streamEnd = s.code(); }});
  });
  // Must be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return streamEnd.has_value(); }));
  EXPECT_EQ(*streamEnd, grpc::UNAUTHENTICATED);
  EXPECT_EQ(listener.authCount, 1);

  // A successful call returns early from the dispatcher, so both counts stay at one.
  ProbeRequest fine;
  fine.set_text("hello");
  EXPECT_TRUE(core::async::blockingWait(intercepted.unary(kUnary, fine)).ok());
  EXPECT_EQ(listener.authCount, 1);
  EXPECT_EQ(listener.deniedEvents.size(), 1U);
}

}  // namespace
