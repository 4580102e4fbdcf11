/*
 * Drives the voice identity controller through a provider container in which one in-memory fake
 * stands behind both gateways. A test prepares the fake (data, failures, edited answers, a gate or
 * a download stream), calls the controller, waits on the event loop, and then compares the
 * controller's state with the requests the fake recorded. Edits made directly to the fake's data
 * reach the state through a load, so tests call reload() and settle() after them. A subscription
 * has to be held while the state is examined, which is why most tests begin with open().
 */
#include "features/account/identity/domain/voice_identity_page_controller.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/identity/testing/fake_voice_identity_gateways.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace features::identity {
namespace {

using core::state::ProviderContainer;
using core::state::StateProvider;
using testing::FakeVoiceWorld;

// Generation 3 is what the recorded requests must carry; tests that need a foreign generation use
// 4.
const core::services::ProfileIdentityScope kScope{.profileId = "p1", .generation = 3};

// Holds the current scope as changeable state. The fixture's override of the scope provider
// watches it, so a test can replace the scope while a request is still running.
inline const StateProvider<std::optional<core::services::ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(kScope); });

// Waits for the task and turns its outcome into text that can be compared: an empty string means
// it finished without an exception. The StateError handler stands first so that its own message()
// is used and not what().
QString failureText(QCoro::Task<void> task) {
  try {
    core::async::blockingWait(task);
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

class VoiceIdentityControllerTest : public ::testing::Test {
 protected:
  // Both gateway overrides lead to the same world_, so guest and voice requests land in one record
  // and share one set of data.
  VoiceIdentityControllerTest()
      : world_(std::make_shared<FakeVoiceWorld>(kScope)),
        container_({voiceIdentityGatewayProvider.overrideWithValue(std::shared_ptr<VoiceIdentityGateway>(world_)),
                    profileGuestGatewayProvider.overrideWithValue(testing::guestGatewayOf(world_)),
                    core::services::profileIdentityScopeProvider.overrideWith(
                        [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}) {
    // Added before anything is loaded, so the first load already returns the guest that guest()
    // looks up by default.
    world_->addGuest("g1", "Ada");
  }

  // The subscription is kept in a member so that it outlives this call. Its callback is empty
  // because tests read the state themselves, and settle() lets the first load finish before the
  // test goes on.
  void open() {
    subscription_ = container_.listen(voiceIdentityPageProvider(kScope),
                                      [](const VoiceIdentityPageState*, const VoiceIdentityPageState&) {});
    settle();
  }
  void settle() { core::async::drainEvents(); }
  VoiceIdentityPageController& controller() { return container_.read(voiceIdentityPageProvider(kScope).notifier()); }
  VoiceIdentityPageState state() { return container_.read(voiceIdentityPageProvider(kScope)); }
  // Dereferences the lookup without a check, so the guest must be in the loaded state; after a
  // failed load the list is empty. The result is a copy and keeps the revision it had when it was
  // read.
  ProfileGuest guest(const QString& id = "g1") { return *state().guestById(id); }
  QString internalMessage() {
    return core::services::publicErrorMessage(std::make_exception_ptr(std::runtime_error("x")));
  }

  // The order of these members matters: container_ is initialised from world_, and destruction
  // runs in reverse, so the subscription ends before the container goes.
  std::shared_ptr<FakeVoiceWorld> world_;
  ProviderContainer container_;
  core::state::ProviderSubscription subscription_;
};

TEST_F(VoiceIdentityControllerTest, LoadsTheFourReadsTogetherUnderTheScopesGeneration) {
  world_->addTemplate("t1", VoiceIdentitySubjectKind::owner);
  // Subscribes by hand rather than through open(), because open() drains the loop and the loading
  // phase could no longer be observed.
  subscription_ = container_.listen(voiceIdentityPageProvider(kScope),
                                    [](const VoiceIdentityPageState*, const VoiceIdentityPageState&) {});
  EXPECT_EQ(state().phase, VoiceIdentityPhase::loading);
  settle();
  const auto ready = state();
  EXPECT_EQ(ready.phase, VoiceIdentityPhase::ready);
  ASSERT_TRUE(ready.identity && ready.catalog);
  EXPECT_EQ(ready.templates.size(), 1);
  EXPECT_EQ(ready.guests.size(), 1);
  EXPECT_FALSE(ready.error);
  for (const auto& method : {"voice.inspect", "voice.list", "guest.catalog", "guest.list"}) {
    // Exactly one request per read: a second one would mean that the first load ran twice or that
    // a read was repeated.
    ASSERT_EQ(world_->count(method), 1) << method;
    EXPECT_EQ(world_->callsOf(method).front().args.value("generation"), "3") << method;
  }
}

TEST_F(VoiceIdentityControllerTest, AnyRejectedAnswerFailsTheWholeLoadWithThePublicMessage) {
  struct Case {
    const char* name;
    std::function<void(FakeVoiceWorld&)> change;
  };
  // The cases cover an answer for the wrong profile or generation, a malformed answer, an
  // incomplete one and a request that throws. In each of them a single read is bad while the other
  // three would have been accepted.
  for (const auto& c : std::initializer_list<Case>{
           {"guest list of another profile",
            [](auto& w) { w.editGuestList = [](ListGuestsResponse& r) { r.authority->profileId = "p2"; }; }},
           {"guest list of another generation",
            [](auto& w) { w.editGuestList = [](ListGuestsResponse& r) { r.authority->generation = 4; }; }},
           {"catalogue digest of 31 bytes", [](auto& w) { w.catalog.catalogSha256 = QByteArray(31, 'c'); }},
           {"identity without protection", [](auto& w) { w.identity.protection.reset(); }},
           {"transport failure",
            [](auto& w) {
              // Thrown by the fake in place of an answer, so this case fails without there being a
              // response to check.
              w.failing["guest.catalog"] = std::make_exception_ptr(
                  core::services::GrpcPublicFailure(14, core::services::GrpcPublicFailureKind::connection, true, false));
            }},
       }) {
    // A world and container of its own for each case, so that an edit made for one case cannot
    // leak into the next. The change is applied before listening, since that starts the load.
    auto world = std::make_shared<FakeVoiceWorld>(kScope);
    world->addGuest("g1", "Ada");
    c.change(*world);
    ProviderContainer container({voiceIdentityGatewayProvider.overrideWithValue(std::shared_ptr<VoiceIdentityGateway>(world)),
                                 profileGuestGatewayProvider.overrideWithValue(testing::guestGatewayOf(world)),
                                 core::services::profileIdentityScopeProvider.overrideWithValue(
                                     std::optional<core::services::ProfileIdentityScope>(kScope))});
    auto sub = container.listen(voiceIdentityPageProvider(kScope),
                                [](const VoiceIdentityPageState*, const VoiceIdentityPageState&) {});
    settle();
    const auto failed = container.read(voiceIdentityPageProvider(kScope));
    EXPECT_EQ(failed.phase, VoiceIdentityPhase::failed) << c.name;
    // Nothing from the good reads may be shown beside the bad one: identity, catalogue, guests and
    // templates are withheld together.
    EXPECT_FALSE(failed.identity || failed.catalog) << c.name;
    EXPECT_TRUE(failed.guests.isEmpty() && failed.templates.isEmpty()) << c.name;
    ASSERT_TRUE(failed.error) << c.name;
    EXPECT_FALSE(failed.error->isEmpty()) << c.name;
  }
}

TEST_F(VoiceIdentityControllerTest, ChangesAreTrimmedCarryFreshRequestIdsAndReload) {
  open();
  // The task ends after the reload that follows the change, so the state can be read straight away
  // without settle().
  core::async::blockingWait(controller().createGuest("  Bob ", " neighbour  "));
  auto create = world_->callsOf("guest.create").front().args;
  EXPECT_EQ(create.value("name"), "Bob");
  EXPECT_EQ(create.value("remark"), "neighbour");
  EXPECT_EQ(create.value("consent"), "1");
  // The id must be a random UUID; the update further down has to carry a different one.
  EXPECT_EQ(QUuid::fromString(create.value("requestId")).version(), QUuid::Random);
  EXPECT_EQ(state().phase, VoiceIdentityPhase::ready) << state().error.value_or("").toStdString();
  EXPECT_EQ(state().guests.size(), 2);  // the reload shows the new guest

  core::async::blockingWait(controller().updateGuest(" Ada L. ", "", guest()));
  const auto update = world_->callsOf("guest.update").front().args;
  // The revision comes from the guest passed in, which guest() has just read from the state.
  EXPECT_EQ(update.value("revision"), "1");
  EXPECT_EQ(update.value("name"), "Ada L.");
  EXPECT_NE(update.value("requestId"), create.value("requestId"));
  EXPECT_EQ(guest().displayName, "Ada L.");
}

// Separates what the caller is told from what the state shows. With a successful change and a
// failing reload, the task ends normally, yet the phase is failed and the data is gone. With a
// refused change and a good reload, the task throws, while the state is ready with data and still
// keeps the error.
TEST_F(VoiceIdentityControllerTest, MutationOutcomeAndReloadOutcomeCombine) {
  struct Case {
    const char* name;
    bool mutationFails;
    bool reloadFails;
    VoiceIdentityPhase phase;
    bool hasData;
    bool hasError;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"success, reload fails", false, true, VoiceIdentityPhase::failed, false, true},
           {"failure, reload succeeds", true, false, VoiceIdentityPhase::ready, true, true},
           {"failure, reload fails", true, true, VoiceIdentityPhase::failed, false, true},
       }) {
    if (!subscription_.isActive()) {
      open();
    }
    // Removes the failure left by the previous case, so that this reload succeeds and guest() has
    // something to return.
    world_->failing.clear();
    controller().reload();
    settle();
    ASSERT_EQ(state().phase, VoiceIdentityPhase::ready) << c.name;
    if (c.mutationFails) {
      // The request itself succeeds here and the answer says no, so the controller has to turn a
      // refusal into an exception.
      world_->editMutation = [](GuestMutationResponse& r) { r.success = false; };
    }
    if (c.reloadFails) {
      // Set after the preparing reload, so that it strikes the reload that follows the change.
      world_->failing["guest.list"] = std::make_exception_ptr(std::runtime_error("down"));
    }
    const QString failure = failureText(controller().revokeGuest(guest()));
    world_->editMutation = nullptr;
    EXPECT_EQ(!failure.isEmpty(), c.mutationFails) << c.name;
    if (c.mutationFails) {
      EXPECT_EQ(failure, "Guest 变更未被 Node 接受") << c.name;
    }
    const auto after = state();
    EXPECT_EQ(after.phase, c.phase) << c.name;
    EXPECT_EQ(after.identity.has_value(), c.hasData) << c.name;
    EXPECT_EQ(after.error.has_value(), c.hasError) << c.name;
    // Puts the fake's guest back to active, because the next case revokes the same guest again.
    world_->findGuest("g1")->status = GuestStatus::active;
  }
}

TEST_F(VoiceIdentityControllerTest, AChangeAskedWhileAnotherRunsIsRefusedAsBusyWithoutARequest) {
  open();
  // Written straight into the fake, so the state knows the grant only after the reload below.
  world_->addGrant("g1", "grant-1", AgentResourceAccess::memory(1), AgentPermissionDecision::allow);
  controller().reload();
  settle();
  // Holds the fake's answer back until the gate is completed, which keeps the first change running
  // while the others are tried.
  world_->gate = std::make_shared<core::async::Completer<void>>();
  auto running = controller().createGuest("Bob", "");
  // Already true when createGuest() returns, without draining the loop. A second call made right
  // after the first therefore meets the busy state.
  ASSERT_EQ(state().phase, VoiceIdentityPhase::mutating);

  const auto g = guest();
  auto revoke = controller().revokeGrant(g.grants.front(), g);
  EXPECT_THROW(core::async::blockingWait(revoke), VoiceIdentityBusyError);
  auto put = controller().putGrant(AgentResourceAccess::memory(1), AgentPermissionDecision::ask, g);
  EXPECT_THROW(core::async::blockingWait(put), VoiceIdentityBusyError);
  auto download = controller().downloadModel();
  EXPECT_THROW(core::async::blockingWait(download), VoiceIdentityBusyError);
  // The sum is zero only if none of the three refused calls reached the fake.
  EXPECT_EQ(world_->count("guest.revokeGrant") + world_->count("guest.putGrant") + world_->count("voice.download"), 0);
  EXPECT_EQ(state().phase, VoiceIdentityPhase::mutating);

  // Lets the first change go on. The refusals must not have disturbed it, so waiting for it below
  // ends without an exception.
  world_->gate->complete();
  world_->gate.reset();
  core::async::blockingWait(running);
  EXPECT_EQ(guest().grants.size(), 1);  // the grant the owner could not revoke is still shown
}

TEST_F(VoiceIdentityControllerTest, APutOutsideTheCatalogueIsRefusedBeforeAnyRequest) {
  open();
  struct Case {
    const char* name;
    AgentResourceAccess access;
    AgentPermissionDecision decision;
    std::function<void(FakeVoiceWorld&)> change;
  };
  auto fileWithRoot = AgentResourceAccess::fileSystem(1, 1);
  fileWithRoot.configuredRootId = "root-1";
  // The first six cases ask for something the open catalogue does not allow; the last two ask for
  // something ordinary and take the permission out of the catalogue instead. Their indexes 0 and 4
  // depend on the order in which openCatalog() lists its capabilities.
  const std::vector<Case> refused = {
      {"knowledge without a base", AgentResourceAccess::knowledge(1, "  "), AgentPermissionDecision::ask, {}},
      {"deny", AgentResourceAccess::memory(1), AgentPermissionDecision::deny, {}},
      {"operation not listed", AgentResourceAccess::memory(3), AgentPermissionDecision::ask, {}},
      {"file system under a configured root", fileWithRoot, AgentPermissionDecision::allow, {}},
      {"scope not listed", AgentResourceAccess::fileSystem(1, 5), AgentPermissionDecision::allow, {}},
      {"network is never granted", AgentResourceAccess{.resource = AgentResourceKind::network, .operation = 1},
       AgentPermissionDecision::ask, {}},
      {"knowledge without the concrete-id rule", AgentResourceAccess::knowledge(1, "kb"), AgentPermissionDecision::ask,
       [](auto& w) { w.catalog.capabilities[0].concreteIdRequired = false; }},
      {"capability not delegable", AgentResourceAccess::compute(1), AgentPermissionDecision::ask,
       [](auto& w) { w.catalog.capabilities[4].delegable = false; }},
  };
  for (const auto& c : refused) {
    // The edits change the catalogue in place, so each case starts from a fresh one. The reload is
    // needed because the controller checks against the catalogue it has loaded.
    world_->catalog = testing::openCatalog(kScope);
    if (c.change) {
      c.change(*world_);
    }
    controller().reload();
    settle();
    auto task = controller().putGrant(c.access, c.decision, guest());
    EXPECT_EQ(failureText(std::move(task)), "Guest 授权不在 Node 当前可管理目录中") << c.name;
    // A refused argument is reported to the caller alone; the page stays ready and does not turn
    // to failed.
    EXPECT_EQ(state().phase, VoiceIdentityPhase::ready) << c.name;
  }
  EXPECT_EQ(world_->count("guest.putGrant"), 0);

  world_->catalog = testing::openCatalog(kScope);
  controller().reload();
  settle();
  // The counterpart to the refusals: knowledge with a concrete id passes, so the check does not
  // simply reject everything.
  core::async::blockingWait(controller().putGrant(AgentResourceAccess::knowledge(2, "kb-1"),
                                                  AgentPermissionDecision::allow, guest()));
  const auto put = world_->callsOf("guest.putGrant").front().args;
  EXPECT_EQ(QUuid::fromString(put.value("grantId")).version(), QUuid::Random);
  // The grant id and the request id are generated separately, and one must not be reused for the
  // other.
  EXPECT_NE(put.value("grantId"), put.value("requestId"));
  EXPECT_EQ(put.value("revision"), "1");
  EXPECT_EQ(guest().grants.size(), 1);
}

TEST_F(VoiceIdentityControllerTest, ClearAndProtectionFollowTheirRevisions) {
  open();
  // Zero is the boundary: clearing ends without an exception and without a request. With 6 loaded
  // further down, the request is sent and carries that revision.
  world_->identity.identityRevision = 0;
  controller().reload();
  settle();
  core::async::blockingWait(controller().clearTemplates());
  EXPECT_EQ(world_->count("voice.clear"), 0);

  world_->identity.identityRevision = 6;
  controller().reload();
  settle();
  core::async::blockingWait(controller().clearTemplates());
  EXPECT_EQ(world_->callsOf("voice.clear").front().args.value("revision"), "6");

  // An answer that did not move the revision on is not a confirmation, whatever it says.
  world_->editProtection = [](VoiceIdentityProtectionState& p) { p.revision = 2; };
  // The request carries revision 2 and the edited answer also says 2, so nothing has moved on and
  // the change counts as unconfirmed.
  EXPECT_EQ(failureText(controller().setProtection(true)), "Node 未确认声纹保护设置");
  EXPECT_EQ(world_->callsOf("voice.protection").front().args.value("revision"), "2");
  EXPECT_TRUE(state().error);
  world_->editProtection = nullptr;
  core::async::blockingWait(controller().setProtection(false));
  // The error recorded by the refused change is gone once a later change succeeds.
  EXPECT_FALSE(state().error);
}

TEST_F(VoiceIdentityControllerTest, EnrolmentAcceptsOnlyTheOperationOfTheSessionSent) {
  open();
  // Obtained while the fake's answers are unedited, and kept for the commit at the end of the
  // test.
  auto operation = core::async::blockingWait(
      controller().beginEnrollment("g1", "gen-1", "sess-1", VoiceIdentitySubjectKind::guest));
  const auto begin = world_->callsOf("voice.begin").front().args;
  EXPECT_EQ(begin.value("consent"), "1");
  EXPECT_EQ(begin.value("guestId"), "g1");
  // Beginning an enrolment leaves the page ready, unlike the changes that pass through the
  // mutating phase.
  EXPECT_EQ(state().phase, VoiceIdentityPhase::ready);

  struct Case {
    const char* name;
    std::function<void(VoiceIdentityEnrollmentOperation&)> edit;
    const char* message;
  };
  // Each case alters one field of an otherwise good operation. A foreign profile gives a different
  // message from the rest, so the authority failure can be told apart from a mismatched session,
  // generation, subject or blank id.
  for (const auto& c : std::initializer_list<Case>{
           {"other session", [](auto& o) { o.mediaSessionId = "sess-2"; }, "Node 未签发有效声纹录入 operation"},
           {"other generation", [](auto& o) { o.mediaSessionGeneration = "gen-2"; },
            "Node 未签发有效声纹录入 operation"},
           {"other subject", [](auto& o) { o.subject = VoiceIdentitySubjectKind::owner; },
            "Node 未签发有效声纹录入 operation"},
           {"blank id", [](auto& o) { o.operationId = " "; }, "Node 未签发有效声纹录入 operation"},
           {"other profile", [](auto& o) { o.authority->profileId = "p9"; }, "声纹 Profile authority 已变化"},
       }) {
    world_->editOperation = c.edit;
    auto task = controller().beginEnrollment("g1", "gen-1", "sess-1", VoiceIdentitySubjectKind::guest);
    // failureText() takes a task without a result, while this one yields an operation, so the
    // exception is caught here.
    QString message;
    try {
      (void)core::async::blockingWait(task);
    } catch (const core::services::StateError& e) {
      message = e.message();
    }
    EXPECT_EQ(message, c.message) << c.name;
  }
  world_->editOperation = nullptr;

  core::async::blockingWait(controller().commitEnrollment("turn-1", operation));
  const auto enroll = world_->callsOf("voice.enroll").front().args;
  // The session sent with the commit comes from the operation itself; the caller adds only the
  // turn.
  EXPECT_EQ(enroll.value("operationId"), operation.operationId);
  EXPECT_EQ(enroll.value("sessionId"), "sess-1");
  EXPECT_EQ(enroll.value("turn"), "turn-1");
  ASSERT_EQ(state().templates.size(), 1);
  EXPECT_EQ(state().templates.front().guestId, "g1");
}

// The default model id is the one the loaded identity carries, so an event counts as foreign only
// when a test names another model.
VoiceIdentityModelDownloadProgress event(VoiceIdentityModelDownloadStage stage, quint64 done, quint64 total,
                                         const QString& modelId = "speaker-v1") {
  return VoiceIdentityModelDownloadProgress{.requestId = "r", .modelId = modelId, .stage = stage,
                                            .downloadedBytes = done, .totalBytes = total};
}

TEST_F(VoiceIdentityControllerTest, ADownloadFollowsValidEventsAndReloadsWhenCompleted) {
  using S = VoiceIdentityModelDownloadStage;
  open();
  world_->identity.model->installState = VoiceIdentityModelInstallState::notInstalled;
  controller().reload();
  settle();
  auto task = controller().downloadModel();
  // A download holds the same phase as a change, and for that reason the two exclude each other.
  EXPECT_EQ(state().phase, VoiceIdentityPhase::mutating);
  EXPECT_EQ(world_->callsOf("voice.download").front().args.value("modelId"), "speaker-v1");
  world_->downloads->add(event(S::downloading, 10, 100));
  // Read without draining the loop: the stream hands an event over during add().
  ASSERT_TRUE(state().download);
  EXPECT_EQ(state().download->downloadedBytes, 10u);
  EXPECT_EQ(state().phase, VoiceIdentityPhase::mutating);
  // Must come before the completed event, because completion starts the reload that reads this
  // install state.
  world_->identity.model->installState = VoiceIdentityModelInstallState::active;
  world_->downloads->add(event(S::completed, 100, 100));
  core::async::blockingWait(task);
  EXPECT_EQ(state().phase, VoiceIdentityPhase::ready);
  EXPECT_FALSE(state().download);
  EXPECT_EQ(state().identity->model->installState, VoiceIdentityModelInstallState::active);
}

TEST_F(VoiceIdentityControllerTest, ADownloadThatBreaksItsRulesOrEndsEarlyFails) {
  using S = VoiceIdentityModelDownloadStage;
  struct Case {
    const char* name;
    std::vector<VoiceIdentityModelDownloadProgress> events;
    bool endStream;
  };
  // Each list breaks one rule. In the first, 10 of 100 bytes is followed by 5 of 100; in the
  // second the bytes stay at 10, so the stage alone goes back. The third reports 1 byte against a
  // total of 0. In the last, the single event is valid and the early end of the stream is what
  // fails.
  for (const auto& c : std::initializer_list<Case>{
           {"bytes go back", {event(S::downloading, 10, 100), event(S::downloading, 5, 100)}, false},
           {"stage goes back", {event(S::downloading, 10, 100), event(S::preparing, 10, 100)}, false},
           {"bytes without a total", {event(S::downloading, 1, 0)}, false},
           {"another model", {event(S::downloading, 1, 10, "other")}, false},
           {"node reports failure", {event(S::failed, 1, 10)}, false},
           {"ends without completion", {event(S::downloading, 1, 10)}, true},
       }) {
    if (!subscription_.isActive()) {
      open();
    }
    // A new stream for each case, since the previous one may be closed or have been given up by
    // the controller.
    world_->downloads = std::make_shared<FakeVoiceWorld::Downloads>(core::async::Delivery::Sync);
    controller().reload();
    settle();
    auto task = controller().downloadModel();
    for (const auto& e : c.events) {
      world_->downloads->add(e);
    }
    // Only the last case closes the stream; the others must fail on the event itself while the
    // stream is still open.
    if (c.endStream) {
      world_->downloads->close();
    }
    EXPECT_ANY_THROW(core::async::blockingWait(task)) << c.name;
    const auto after = state();
    // The phase is failed but the identity remains, unlike a failed load, which drops the data.
    EXPECT_EQ(after.phase, VoiceIdentityPhase::failed) << c.name;
    EXPECT_TRUE(after.identity) << c.name;  // the data stays
    EXPECT_TRUE(after.error) << c.name;
  }
}

TEST_F(VoiceIdentityControllerTest, AReloadDuringADownloadEndsItAsAFailureWithoutTouchingTheState) {
  using S = VoiceIdentityModelDownloadStage;
  open();
  auto task = controller().downloadModel();
  world_->downloads->add(event(S::downloading, 10, 100));
  controller().reload();
  settle();
  // Snapshot taken after the reload; the comparison at the end shows that neither the late event
  // nor the failing task wrote to the state.
  const auto reloaded = state();
  EXPECT_EQ(reloaded.phase, VoiceIdentityPhase::ready);
  EXPECT_FALSE(reloaded.download);
  world_->downloads->add(event(S::downloading, 20, 100));
  // Never "complete": the model may well not be installed.
  EXPECT_EQ(failureText(std::move(task)), "声纹模型下载已中断");
  EXPECT_EQ(state(), reloaded);
}

TEST_F(VoiceIdentityControllerTest, ResultsOfAnOldScopeAreDropped) {
  open();
  world_->gate = std::make_shared<core::async::Completer<void>>();
  auto running = controller().createGuest("Bob", "");
  // Changes the scope while the request is held at the gate, so its answer arrives for a scope
  // that is no longer current.
  container_.read(testScopeProvider.notifier()).setState(core::services::ProfileIdentityScope{"p1", 4});
  world_->gate->complete();
  // The overtaken change ends quietly: an exception here would fail the test.
  core::async::blockingWait(running);
  // The one request is the load made by open(); a reload after the change would have made it two.
  EXPECT_EQ(world_->count("guest.list"), 1);  // no reload for a scope that is gone
}

}  // namespace
}  // namespace features::identity
