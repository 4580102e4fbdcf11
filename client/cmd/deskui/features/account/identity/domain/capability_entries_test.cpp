/*
 * Tests the grant editor's model at two levels. The plain tests build rows from a trimmed
 * catalogue and check keys, texts, choices and orphans without any state holder. The fixture tests
 * run the save through the real page controller on top of a fake world that records its calls, so
 * order, revisions and early stops are read from that record. Grants are put into the world first,
 * then open() loads the page, and only then can rows be built or saved.
 */
#include "features/account/identity/domain/capability_entries.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"
#include "features/account/identity/testing/fake_voice_identity_gateways.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

const core::services::ProfileIdentityScope kScope{.profileId = "p1", .generation = 3};

GuestManageableCapability capabilityOf(GuestManageableCapabilityKind kind, const GuestCapabilityCatalog& from) {
  for (const auto& c : from.capabilities) {
    if (c.kind == static_cast<int>(kind)) {
      return c;
    }
  }
  // A kind the catalogue lacks gives a default capability and not a failure.
  return {};
}

// Keeps the other catalogue fields and replaces just the capabilities, in the order given, so a
// test can refer to them by index.
GuestCapabilityCatalog only(std::initializer_list<GuestManageableCapabilityKind> kinds) {
  const auto all = testing::openCatalog(kScope);
  GuestCapabilityCatalog catalog = all;
  catalog.capabilities.clear();
  for (const auto kind : kinds) {
    catalog.capabilities.append(capabilityOf(kind, all));
  }
  return catalog;
}

QStringList keys(const QList<CapabilityEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) {
    out.append(e.key);
  }
  return out;
}

TEST(CapabilityEntries, RowsFollowTheCatalogueAndTheResourcesInOrder) {
  using K = GuestManageableCapabilityKind;
  const CapabilityTargets bases{.items = QList<CapabilityTarget>{{"kb1", "Notes"}, {"kb2", "Papers"}}, .loaded = true};
  const CapabilityTargets none{.items = QList<CapabilityTarget>{}, .loaded = true};
  // The items are left unset, as before a first delivery, which differs from the delivered but
  // empty list above.
  const CapabilityTargets loading{.loaded = false};

  auto knowledge = buildCapabilityEntries(only({K::knowledgeBase}), bases, none);
  // Two bases with operations 1 and 2 give four rows, the base changing slowest; index 2 is
  // therefore the first row of "Papers".
  EXPECT_EQ(keys(knowledge), QStringList({"knowledge:kb1:1", "knowledge:kb1:2", "knowledge:kb2:1", "knowledge:kb2:2"}));
  EXPECT_EQ(knowledge[1].titleKey, "settings.voice_guest.capability.knowledge_2");
  EXPECT_EQ(knowledge[2].scope, "Papers");
  EXPECT_FALSE(knowledge[2].scopeIsKey);
  EXPECT_TRUE(knowledge[0].editable);

  auto workspace = buildCapabilityEntries(only({K::workspaceFile}), none, none);
  // Scopes 1 and 4 come from the catalogue, so the scope in the key is the catalogue's number and
  // not a position in the list.
  EXPECT_EQ(keys(workspace), QStringList({"workspace:1:1", "workspace:1:2", "workspace:4:1", "workspace:4:2"}));
  EXPECT_EQ(workspace[2].scope, "settings.voice_guest.capability.workspace_scope.4");

  struct Case {
    const char* name;
    CapabilityTargets targets;
    QString scope;
  };
  // Both cases give the same single row and differ only in the scope text, which tells "nothing
  // here" from "not loaded".
  for (const auto& c : std::initializer_list<Case>{
           {"loaded and empty", none, "settings.voice_guest.capability.no_resource"},
           {"still loading", loading, "settings.voice_guest.capability.resource_load_failed"},
       }) {
    const auto rows = buildCapabilityEntries(only({K::knowledgeBase}), c.targets, none);
    ASSERT_EQ(rows.size(), 1) << c.name;
    EXPECT_EQ(rows[0].key, "unavailable:knowledge") << c.name;
    EXPECT_EQ(rows[0].titleKey, "settings.voice_guest.capability.knowledge") << c.name;
    EXPECT_EQ(rows[0].scope, c.scope) << c.name;
    EXPECT_FALSE(rows[0].access || rows[0].editable) << c.name;
  }

  const CapabilityTargets unnamed{.items = QList<CapabilityTarget>{{"pl1", ""}}, .loaded = true};
  const auto plugin = buildCapabilityEntries(only({K::plugin}), none, unnamed);
  ASSERT_EQ(plugin.size(), 1);
  EXPECT_EQ(plugin[0].scope, "settings.voice_guest.capability.target_unavailable");

  auto closed = only({K::memory});
  closed.capabilities[0].availability = GuestCapabilityAvailability::unavailable;
  // A closed capability keeps its row and merely loses the right to edit.
  EXPECT_FALSE(buildCapabilityEntries(closed, none, none)[0].editable);
  auto unknown = only({K::memory});
  // 9 has no case in the switch, so the row falls to the default branch even though the memory
  // operations are still in the capability.
  unknown.capabilities[0].kind = 9;
  EXPECT_EQ(keys(buildCapabilityEntries(unknown, none, none)), QStringList({"unavailable:unknown"}));
}

TEST(CapabilityEntries, ChoicesAndOrphansComeFromTheEditableGrants) {
  using K = GuestManageableCapabilityKind;
  const CapabilityTargets bases{.items = QList<CapabilityTarget>{{"kb1", "Notes"}}, .loaded = true};
  auto catalog = only({K::knowledgeBase, K::memory});
  // Memory is closed on purpose: its row still carries an access, which is what keeps the
  // "closed-row" grant below from becoming an orphan.
  catalog.capabilities[1].availability = GuestCapabilityAvailability::unavailable;
  catalog.capabilities[1].unavailableReason = GuestCapabilityUnavailableReason::policyDisabled;
  const auto entries = buildCapabilityEntries(catalog, bases, {});

  auto grant = [](const QString& id, AgentResourceAccess access, AgentPermissionDecision decision,
                  GuestExecutionRouteCeiling ceiling = GuestExecutionRouteCeiling::localNode) {
    return ProfileGuestGrant{.grantId = id, .rule = AgentPermissionRule{access, decision}, .routeCeiling = ceiling,
                             .revision = 1};
  };
  using D = AgentPermissionDecision;
  ProfileGuest guest{.guestId = "g1"};
  // The first two share the key "knowledge:kb1:1". "deny" and "ceiling" point at a listed row but
  // are not editable, the one for its decision and the other for its route ceiling. "gone-base" is
  // editable, but no row has the key "knowledge:kb-old:1".
  guest.grants = {
      grant("allow", AgentResourceAccess::knowledge(1, "kb1"), D::allow),
      grant("ask", AgentResourceAccess::knowledge(1, "kb1"), D::ask),
      grant("deny", AgentResourceAccess::knowledge(2, "kb1"), D::deny),
      grant("ceiling", AgentResourceAccess::knowledge(2, "kb1"), D::allow, GuestExecutionRouteCeiling::unspecified),
      grant("gone-base", AgentResourceAccess::knowledge(1, "kb-old"), D::allow),
      grant("closed-row", AgentResourceAccess::memory(1), D::allow),
  };
  EXPECT_EQ(choiceFor(guest, AgentResourceAccess::knowledge(1, "kb1")), GrantChoice::ask);  // ask wins
  // Both grants on operation 2 are filtered out, so the row reads as none although the guest holds
  // two grants for it.
  EXPECT_EQ(choiceFor(guest, AgentResourceAccess::knowledge(2, "kb1")), GrantChoice::none);
  EXPECT_EQ(choiceFor(guest, AgentResourceAccess::memory(1)), GrantChoice::allow);  // shown in its closed row

  QStringList orphans;
  for (const auto& g : orphanGrants(guest, entries)) {
    orphans.append(g.grantId);
  }
  // Orphans keep the order of the guest's grants.
  EXPECT_EQ(orphans, QStringList({"deny", "ceiling", "gone-base"}));

  // The effective choice is ask, so a pending ask changes nothing and a pending allow does.
  EXPECT_FALSE(capabilityChoicesDirty(guest, entries, {{"knowledge:kb1:1", GrantChoice::ask}}));
  EXPECT_TRUE(capabilityChoicesDirty(guest, entries, {{"knowledge:kb1:1", GrantChoice::allow}}));
}

class CapabilitySaveTest : public ::testing::Test {
 protected:
  CapabilitySaveTest()
      : world_(std::make_shared<testing::FakeVoiceWorld>(kScope)),
        container_({voiceIdentityGatewayProvider.overrideWithValue(std::shared_ptr<VoiceIdentityGateway>(world_)),
                    profileGuestGatewayProvider.overrideWithValue(testing::guestGatewayOf(world_)),
                    core::services::profileIdentityScopeProvider.overrideWithValue(
                        std::optional<core::services::ProfileIdentityScope>(kScope))}) {
    world_->addGuest("g1", "Ada");
  }
  // Subscribes to the page and drains the loop so that the catalogue and the guests arrive. It
  // must run before entries(), which dereferences the catalogue without a test.
  void open() {
    sub_ = container_.listen(voiceIdentityPageProvider(kScope),
                             [](const VoiceIdentityPageState*, const VoiceIdentityPageState&) {});
    core::async::drainEvents();
  }
  VoiceIdentityPageController& controller() { return container_.read(voiceIdentityPageProvider(kScope).notifier()); }
  // No bases or plugins are passed, so those kinds give placeholders at most, and the save passes
  // over them. Only workspace, memory and local inference rows matter in the tests below.
  QList<CapabilityEntry> entries() {
    return buildCapabilityEntries(*container_.read(voiceIdentityPageProvider(kScope)).catalog, {}, {});
  }
  // Each hook goes to the container when it is called and captures no guest. That lets the save
  // see the revisions left by its own previous call.
  CapabilitySaveHooks hooks() {
    return CapabilitySaveHooks{
        .readGuest = [this] { return container_.read(voiceIdentityPageProvider(kScope)).guestById("g1"); },
        .revokeGrant = [this](ProfileGuestGrant g, ProfileGuest guest) { return controller().revokeGrant(g, guest); },
        .putGrant = [this](AgentResourceAccess a, AgentPermissionDecision d,
                           ProfileGuest guest) { return controller().putGrant(a, d, guest); },
        .stillShown = [this] { return shown_; },
    };
  }
  void save(QHash<QString, GrantChoice> pending) {
    core::async::blockingWait(saveCapabilityChoices(hooks(), entries(), std::move(pending)));
  }

  // Member order matters: destruction runs backwards, so the subscription goes first, then the
  // container, and the world last.
  std::shared_ptr<testing::FakeVoiceWorld> world_;
  core::state::ProviderContainer container_;
  core::state::ProviderSubscription sub_;
  bool shown_ = true;
};

TEST_F(CapabilitySaveTest, AChangedChoiceIsARevocationOfEveryMatchingGrantThenOneNewGrant) {
  using D = AgentPermissionDecision;
  world_->addGrant("g1", "a1", AgentResourceAccess::memory(1), D::allow);
  world_->addGrant("g1", "a2", AgentResourceAccess::memory(1), D::ask);
  world_->addGrant("g1", "c1", AgentResourceAccess::compute(1), D::allow);
  open();

  // An unchanged row held by one grant makes no call; one held twice is folded into one grant.
  save({{"compute:1", GrantChoice::allow}});
  EXPECT_EQ(world_->count("guest.revokeGrant") + world_->count("guest.putGrant"), 0);
  // The wanted ask equals the effective choice, yet two grants are held, so both are revoked and
  // one is put. The world goes from three grants to two: the new memory grant and the untouched
  // "c1".
  save({{"memory:1", GrantChoice::ask}});
  EXPECT_EQ(world_->methods().filter("Grant"),
            QStringList({"guest.revokeGrant", "guest.revokeGrant", "guest.putGrant"}));
  ASSERT_EQ(world_->findGuest("g1")->grants.size(), 2);
  // Cleared so that front() below finds the calls of the second save and not those of the first.
  world_->calls.clear();

  // Display order: the workspace row comes before local inference.
  save({{"compute:1", GrantChoice::none}, {"workspace:1:1", GrantChoice::ask}});
  EXPECT_EQ(world_->methods().filter("Grant"), QStringList({"guest.putGrant", "guest.revokeGrant"}));
  const auto revoke = world_->callsOf("guest.revokeGrant").front().args;
  EXPECT_EQ(revoke.value("grantId"), "c1");
  const auto put = world_->callsOf("guest.putGrant").front().args;
  EXPECT_EQ(put.value("decision"), QString::number(static_cast<int>(D::ask)));
  // Each call names the guest revision the previous one produced.
  EXPECT_EQ(revoke.value("revision").toULongLong(), put.value("revision").toULongLong() + 1);
}

// The save has no busy check of its own. The error comes from the controller through the putGrant
// hook and passes out of the save unchanged.
TEST_F(CapabilitySaveTest, ASaveDuringAnotherChangeFailsAndMakesNoCall) {
  open();
  // The gate keeps createGuest unfinished, so the controller is still busy when the save reaches
  // its first call.
  world_->gate = std::make_shared<core::async::Completer<void>>();
  auto running = controller().createGuest("Bob", "");
  auto task = saveCapabilityChoices(hooks(), entries(), {{"memory:1", GrantChoice::allow}});
  EXPECT_THROW(core::async::blockingWait(task), VoiceIdentityBusyError);
  EXPECT_EQ(world_->count("guest.putGrant"), 0);
  // The first change is let through and awaited, so that no coroutine is left using the fixture
  // after the test ends.
  world_->gate->complete();
  core::async::blockingWait(running);
}

TEST_F(CapabilitySaveTest, APageThatWentAwayStopsTheSaveBeforeItsNextCall) {
  using D = AgentPermissionDecision;
  world_->addGrant("g1", "c1", AgentResourceAccess::compute(1), D::allow);
  open();
  auto revokeThenLeave = hooks();
  // Copied before the hook is replaced; otherwise the wrapper would call itself.
  auto revoke = revokeThenLeave.revokeGrant;
  // The lambda captures nothing. The fixture pointer and the old hook come in as parameters, which
  // a coroutine copies into its frame, whereas captures would live in the lambda object and could
  // be gone after the first suspension.
  revokeThenLeave.revokeGrant = core::async::bindFrame(
      [](auto* self, auto revoke, ProfileGuestGrant g, ProfileGuest guest) -> QCoro::Task<void> {
        co_await revoke(g, guest);
        // Flipped only after the revocation has finished, so the next read of the guest, just
        // before the put, is where the save stops.
        self->shown_ = false;
      },
      this, revoke);
  auto task = saveCapabilityChoices(revokeThenLeave, entries(), {{"compute:1", GrantChoice::ask}});
  EXPECT_ANY_THROW(core::async::blockingWait(task));
  // The revocation is not undone: the guest ends without the old allow and without the wanted ask.
  EXPECT_EQ(world_->count("guest.revokeGrant"), 1);
  EXPECT_EQ(world_->count("guest.putGrant"), 0);
}

}  // namespace
}  // namespace features::identity
