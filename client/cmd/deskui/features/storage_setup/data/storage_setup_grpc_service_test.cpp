/*
 * Checks the storage set-up wrapper at two levels. The mapping tests build protocol messages or
 * bare numbers by hand and need no connection. The call tests give a fake node agent a JSON script
 * of answers keyed by full method path, run the wrapper on that agent's connector, and wait for
 * each coroutine in turn. They then look at both ends: the client models that came back, and the
 * requests, deadlines and bodies the agent recorded. The last two tests cover failure, first of a
 * call and then of a connector that has no channel.
 */
#include "features/storage_setup/data/storage_setup_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "vantrel/facade/storage/storage_setup.pb.h"

#include <gtest/gtest.h>

namespace features::storage_setup {
namespace {

namespace pb = vantrel::facade::storage;
using core::connection::testing::LogCapture;

// Prefix of the paths under which the fake agent records requests; a bare method name is appended
// to it. It has to match the keys spelled out in the scripts, or the lookups find nothing.
const QString kService = QStringLiteral("/vantrel.facade.storage.StorageSetupService/");

// Starts from a response that is ready and changes one field per row, so a failing row points at
// the single condition that is no longer honoured.
TEST(StorageSetupStatus, ReadinessRule) {
  // Builds a new response on each call, so a change made for one row can't leak into the next.
  const auto ready = [] {
    pb::GetStorageSetupStatusResponse r;
    r.set_storage_initialized(true);
    r.set_runtime_ready(true);
    r.set_runtime_phase(pb::STORAGE_RUNTIME_PHASE_READY);
    return r;
  };
  // The name is printed when the expectation fails, since the rows share one assertion.
  struct Case {
    const char* name;
    std::function<void(pb::GetStorageSetupStatusResponse&)> change;
    bool ready;
  };
  for (const Case& c : {
           // The control row: without it, a rule that never reports ready would pass the remaining
           // rows.
           Case{"every flag right", [](auto&) {}, true},
           Case{"set-up required as well", [](auto& r) { r.set_setup_required(true); }, false},
           Case{"storage not initialised", [](auto& r) { r.set_storage_initialized(false); }, false},
           Case{"runtime not ready", [](auto& r) { r.set_runtime_ready(false); }, false},
           Case{"phase starting", [](auto& r) { r.set_runtime_phase(pb::STORAGE_RUNTIME_PHASE_STARTING); }, false},
           Case{"phase error", [](auto& r) { r.set_runtime_phase(pb::STORAGE_RUNTIME_PHASE_ERROR); }, false},
           Case{"phase number unknown to the client",
                [](auto& r) { r.set_runtime_phase(static_cast<pb::StorageRuntimePhase>(9)); }, false},
       }) {
    auto response = ready();
    c.change(response);
    EXPECT_EQ(storageSetupStatusFromResponse(response).isReady(), c.ready) << c.name;
  }
  // All defaults: set-up not required, not initialised, runtime not ready, phase unspecified.
  const auto empty = storageSetupStatusFromResponse(pb::GetStorageSetupStatusResponse());
  // An answer with no fields set and the client's own empty status must compare equal, so code
  // holding either one behaves the same.
  EXPECT_EQ(empty, StorageSetupStatus::empty());
  EXPECT_FALSE(empty.setupRequired);
  EXPECT_EQ(empty.runtimePhase, StorageRuntimePhase::unspecified);
  EXPECT_FALSE(empty.isReady());
}

// Samples named values and numbers outside the known range. Negative numbers count as well,
// because the mappers take a plain int: -1 and -3 must fall back to unspecified just as 10 and 15
// do.
TEST(StorageSetupStatus, ProtocolNumbersMapToMembersOfTheSameName) {
  EXPECT_EQ(mapStorageRuntimePhase(1), StorageRuntimePhase::setupRequired);
  EXPECT_EQ(mapStorageRuntimePhase(4), StorageRuntimePhase::error);
  EXPECT_EQ(mapStorageRuntimePhase(-1), StorageRuntimePhase::unspecified);
  EXPECT_EQ(mapStorageRootValidationOutcome(pb::STORAGE_ROOT_VALIDATION_OUTCOME_METADATA_ROOT_FORBIDDEN),
            StorageRootValidationOutcome::metadataRootForbidden);
  EXPECT_EQ(mapStorageRootValidationOutcome(pb::STORAGE_ROOT_VALIDATION_OUTCOME_FILESYSTEM_ERROR),
            StorageRootValidationOutcome::filesystemError);
  EXPECT_EQ(mapStorageRootValidationOutcome(10), StorageRootValidationOutcome::unspecified);
  EXPECT_EQ(mapStorageRootInitializationOutcome(pb::STORAGE_ROOT_INITIALIZATION_OUTCOME_ALREADY_CONFIGURED_DIFFERENT_ROOT),
            StorageRootInitializationOutcome::alreadyConfiguredDifferentRoot);
  EXPECT_EQ(mapStorageRootInitializationOutcome(15), StorageRootInitializationOutcome::unspecified);
  EXPECT_EQ(mapStorageRootInitializationOutcome(-3), StorageRootInitializationOutcome::unspecified);
  // Only a fresh or an earlier initialisation is a success.
  for (int n = 0; n <= 15; ++n) {
    // Only the outcome is given and the other members keep their defaults, so success() is shown
    // to depend on the outcome alone. The loop includes 0 and the unknown 15, which both map to
    // unspecified and must not pass as success.
    const InitializeStorageRootResult result{mapStorageRootInitializationOutcome(n)};
    EXPECT_EQ(result.success(), n == 1 || n == 2) << n;
  }
}

using Connected = core::connection::testing::ConnectedFakeNodeAgent;

// Makes three calls first and inspects what the agent recorded afterwards, so answers and requests
// are checked separately.
TEST(StorageSetupGrpcService, CallsCarryTheirRequestsAndDeadlines) {
  // 64-bit numbers are written as strings, as protobuf's JSON form does. 53687091200 is 50 *
  // 1024^3, too large for 32 bits, so a narrowing conversion on the way to the client model would
  // show up.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"response": {
          "storageRoot": "/data", "activeProfileId": "p1", "storageInitialized": true, "runtimeReady": true,
          "runtimePhase": "STORAGE_RUNTIME_PHASE_READY", "message": "ignored"}}],
      "/vantrel.facade.storage.StorageSetupService/ValidateStorageRoot": [{"response": {
          "outcome": "STORAGE_ROOT_VALIDATION_OUTCOME_VALID", "normalizedPath": "/data/corvane", "writable": true,
          "availableBytes": "53687091200"}}],
      "/vantrel.facade.storage.StorageSetupService/InitializeStorageRoot": [{"response": {
          "outcome": "STORAGE_ROOT_INITIALIZATION_OUTCOME_ALREADY_INITIALIZED", "storageRoot": "/data/corvane",
          "sharedRoot": "/data/corvane/shared", "profilesRoot": "/data/corvane/profiles"}}])"));
  // Built on the fake's connector instead of through instance(), which keeps the test away from
  // the process-wide one.
  StorageSetupGrpcService service(*c.connector);

  const auto status = core::async::blockingWait(service.getStatus());
  EXPECT_TRUE(status.isReady());
  EXPECT_EQ(status.storageRoot, "/data");
  EXPECT_EQ(status.activeProfileId, "p1");

  // The blanks around the path are deliberate: the recorded body is compared with them further
  // down, while the agent's answer carries the normalised path.
  const auto validation = core::async::blockingWait(service.validateRoot(QStringLiteral(" /data/corvane ")));
  // The response sets writable but not the other flag, so that one is expected to stay false.
  EXPECT_EQ(validation,
            (StorageRootValidation{StorageRootValidationOutcome::valid, "/data/corvane", false, true, 53687091200}));

  // The scripted outcome is "already initialized", which has to count as a success just like a
  // first initialisation.
  const auto init = core::async::blockingWait(service.initializeRoot(QStringLiteral("/data/corvane")));
  EXPECT_TRUE(init.success());
  EXPECT_EQ(init.profilesRoot, "/data/corvane/profiles");

  // One row per call made above. A null path means that the request has no fields at all.
  struct Expect {
    const char* method;
    int deadlineMs;
    const char* path;  // the request's path field, when it has one
  };
  for (const Expect& e : {Expect{"GetStorageSetupStatus", 5000, nullptr},
                          Expect{"ValidateStorageRoot", 10000, " /data/corvane "},
                          Expect{"InitializeStorageRoot", 20000, "/data/corvane"}}) {
    const auto requests = c.agent.requests(kService + QString::fromLatin1(e.method));
    // Exactly one request per call, so a silent repeat would fail here. The assertion is fatal
    // because the next line reads the first element.
    ASSERT_EQ(requests.size(), 1u) << e.method;
    const int deadline = requests[0].value("deadlineMs").toInt();
    // The agent sees the time that is left, not the configured value, so a window is accepted: for
    // 5000 it runs from 3501 to 5200. That is narrow enough to tell the 5, 10 and 20 second
    // deadlines apart.
    EXPECT_GT(deadline, e.deadlineMs - 1500) << e.method;
    // The wire form of a deadline rounds up a little.
    EXPECT_LE(deadline, e.deadlineMs + 200) << e.method;
    const auto body = requests[0].value("body").toObject();
    if (e.path) {
      // Sent as given: trimming is the caller's.
      EXPECT_EQ(body.value("path").toString(), QString::fromUtf8(e.path)) << e.method;
    } else {
      // A request without fields must arrive as an empty object.
      EXPECT_TRUE(body.isEmpty()) << e.method;
    }
  }
}

// Covers the two profile calls, including answers whose success flag and content disagree.
TEST(StorageSetupGrpcService, ProfileStorageFiguresOfTheActiveProfile) {
  // The first configuration entry is limited to one use, so the first call gets the full
  // configuration and the second falls through to the entry with success alone.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.storage.StorageSetupService/GetProfileStorageUsage": [{"response": {
          "success": false, "profileId": "p1", "totalBytes": "4096", "knowledgeBaseBytes": "1024", "cacheBytes": "7",
          "message": "partly measured"}}],
      "/vantrel.facade.storage.StorageSetupService/GetProfileStorageConfig": [
          {"times": 1, "response": {"success": true, "config": {"storageRoot": "/data", "profileDataRoot": "/data/p1",
              "sharedStorageRoot": "/data/shared", "modelStorageRoot": "/data/models", "writable": true}}},
          {"response": {"success": true}}])"));
  StorageSetupGrpcService service(*c.connector);
  // A failed measurement still carries its figures, the two late fields included.
  const auto usage = core::async::blockingWait(service.getProfileStorageUsage());
  // The wrapper hands the flag on instead of throwing; what a false one means is left to its
  // callers.
  EXPECT_FALSE(usage.success);
  EXPECT_EQ(usage.totalBytes, 4096);
  EXPECT_EQ(usage.knowledgeBaseBytes, 1024);
  EXPECT_EQ(usage.cacheBytes, 7);
  EXPECT_EQ(usage.message, "partly measured");
  // Order matters here: this call uses up the one-time entry, and the identical call below gets
  // the next one.
  EXPECT_EQ(core::async::blockingWait(service.getProfileStorageConfig()),
            (ProfileStorageConfig{"/data", "/data/p1", "/data/shared", "/data/models"}));
  // Success without a configuration is no configuration.
  EXPECT_EQ(core::async::blockingWait(service.getProfileStorageConfig()), std::nullopt);
  for (const auto& [method, deadlineMs] : {std::pair{"GetProfileStorageUsage", 30000}, {"GetProfileStorageConfig", 5000}}) {
    const auto requests = c.agent.requests(kService + QString::fromLatin1(method));
    // Not pinned to one request, because the configuration was asked for twice; the first recorded
    // request is the one examined.
    ASSERT_FALSE(requests.empty()) << method;
    // Same window as for the set-up calls: 30000 accepts 28501 to 30200.
    EXPECT_GT(requests[0].value("deadlineMs").toInt(), deadlineMs - 1500) << method;
    EXPECT_LE(requests[0].value("deadlineMs").toInt(), deadlineMs + 200) << method;
    // A missing key also reads as an empty string, so this holds whether the field is absent or
    // blank. Either way the request names no profile.
    EXPECT_EQ(requests[0].value("body").toObject().value("profileId").toString(), "") << method;
  }
}

// Two different status codes show that the logged code comes from the failure itself and is not a
// fixed text.
TEST(StorageSetupGrpcService, FailedCallLogsItsCodeAndRaisesThePublicFailure) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"error": {"code": "UNAVAILABLE"}}],
      "/vantrel.facade.storage.StorageSetupService/InitializeStorageRoot": [{"error": {"code": "DEADLINE_EXCEEDED"}}])"));
  StorageSetupGrpcService service(*c.connector);
  // Has to exist before the calls, since their log lines are searched afterwards.
  LogCapture log;
  EXPECT_THROW(core::async::blockingWait(service.getStatus()), core::services::GrpcPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service.initializeRoot("/x")), core::services::GrpcPublicFailure);
  // The size of 1 checks that a failure is logged once, neither lost nor repeated.
  EXPECT_EQ(log.containing(QStringLiteral("[StorageSetupGrpc] - getStorageSetupStatus 失败: code=UNAVAILABLE")).size(), 1);
  EXPECT_EQ(
      log.containing(QStringLiteral("[StorageSetupGrpc] - initializeStorageRoot 失败: code=DEADLINE_EXCEEDED")).size(),
      1);
  // The method was not scripted: the agent's UNIMPLEMENTED is a failure as well.
  EXPECT_THROW(core::async::blockingWait(service.validateRoot("/x")), core::services::GrpcPublicFailure);
  // The code here comes from the agent's own refusal, not from a scripted error.
  EXPECT_EQ(log.containing(QStringLiteral("validateStorageRoot 失败: code=UNIMPLEMENTED")).size(), 1);
}

// The connector points at a directory that does not exist and is never initialised, so there is no
// channel to call on.
TEST(StorageSetupGrpcService, WithoutAChannelEveryCallRaisesTheStateError) {
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  StorageSetupGrpcService service(connector);
  // Caught by hand instead of with EXPECT_THROW because the message is compared too. FAIL covers
  // the case where nothing is thrown.
  try {
    core::async::blockingWait(service.getStatus());
    FAIL() << "no failure";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
  // A second method, one with an argument, shows that the check is not peculiar to getStatus.
  EXPECT_THROW(core::async::blockingWait(service.validateRoot("/x")), core::services::StateError);
}

}  // namespace
}  // namespace features::storage_setup
