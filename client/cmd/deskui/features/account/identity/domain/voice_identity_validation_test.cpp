/*
 * Checks the validation rules by starting from a valid record, changing one thing and comparing
 * the message of the rejection, so that a case fails if a different rule catches it first. The
 * rejection helper turns a throw into its message and a normal return into an empty string, which
 * lets accepted and refused records be tested the same way. Valid catalogues and authorities come
 * from the shared testing helpers; guests, templates and identity states are built here.
 */
#include "features/account/identity/domain/voice_identity_validation.h"

#include "core/services/state_error.h"
#include "features/account/identity/testing/fake_voice_identity_gateways.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::identity {
namespace {

using V = VoiceIdentityValidation;
// The mismatch cases depend on these values: they use generation 2 and profile p2.
const core::services::ProfileIdentityScope kScope{.profileId = "p1", .generation = 3};

// Catches StateError only; another exception type escapes and fails the test instead of passing
// for a rejection.
QString rejection(const std::function<void()>& check) {
  try {
    check();
  } catch (const core::services::StateError& e) {
    return e.message();
  }
  return {};
}

// The unchanged catalogue has to pass first; otherwise the refusals below could come from a fault
// in the fixture rather than from the change.
TEST(VoiceIdentityValidation, TheCatalogueMustBeTheClosedSet) {
  EXPECT_EQ(rejection([] { V::validateCapabilityCatalog(testing::openCatalog(kScope), kScope); }), "");
  const QString unusable = "Node Guest 能力目录不可用";
  const QString notClosed = "Node Guest 能力目录不符合闭集合同";
  struct Case {
    const char* name;
    std::function<void(GuestCapabilityCatalog&)> change;
    QString message;
  };
  // The cases index up to capabilities[3], so the fixture needs at least four entries, in
  // ascending order of kind. The two messages separate a catalogue refused as a whole from one
  // refused for an entry.
  for (const auto& c : std::initializer_list<Case>{
           {"digest of 31 bytes", [](auto& k) { k.catalogSha256 = QByteArray(31, 'c'); }, unusable},
           {"revision 0", [](auto& k) { k.catalogRevision = 0; }, unusable},
           {"no entries", [](auto& k) { k.capabilities.clear(); }, unusable},
           {"no authority", [](auto& k) { k.authority.reset(); }, unusable},
           {"error present", [](auto& k) { k.error = true; }, unusable},
           {"another generation", [](auto& k) { k.authority->generation = 2; }, "声纹 Profile authority 已变化"},
           {"kinds 2 then 1", [](auto& k) { std::swap(k.capabilities[0], k.capabilities[1]); }, notClosed},
           {"kind repeated", [](auto& k) { k.capabilities[1] = k.capabilities[0]; }, notClosed},
           {"unspecified kind",
            [](auto& k) {
              // Kind and detail change together so that they still agree; the refusal then comes
              // from the kind itself and not from a mismatched detail.
              k.capabilities[0].kind = 0;
              k.capabilities[0].detail = GuestCapabilityDetail::none;
            },
            notClosed},
           {"decisions ask, allow, ask",
            [](auto& k) { k.capabilities[0].allowedDecisions.append(AgentPermissionDecision::ask); }, notClosed},
           {"decisions ask, ask",
            [](auto& k) { k.capabilities[0].allowedDecisions = {AgentPermissionDecision::ask, AgentPermissionDecision::ask}; },
            notClosed},
           {"route ceiling unspecified",
            [](auto& k) { k.capabilities[2].routeCeiling = GuestExecutionRouteCeiling::unspecified; }, notClosed},
           {"detail of another kind", [](auto& k) { k.capabilities[2].detail = GuestCapabilityDetail::plugin; },
            notClosed},
           {"unavailable without a reason",
            [](auto& k) { k.capabilities[3].availability = GuestCapabilityAvailability::unavailable; }, notClosed},
           {"available with a reason",
            [](auto& k) {
              k.capabilities[3].unavailableReason = GuestCapabilityUnavailableReason::policyDisabled;
            },
            notClosed},
       }) {
    // A fresh catalogue for each case keeps one change from leaking into the next.
    auto catalog = testing::openCatalog(kScope);
    c.change(catalog);
    EXPECT_EQ(rejection([&] { V::validateCapabilityCatalog(catalog, kScope); }), c.message) << c.name;
  }
  // The counterpart of the two availability cases above: with both fields changed together the
  // entry is consistent, and an unavailable capability does not spoil the catalogue.
  auto unavailable = testing::openCatalog(kScope);
  unavailable.capabilities[3].availability = GuestCapabilityAvailability::unavailable;
  unavailable.capabilities[3].unavailableReason = GuestCapabilityUnavailableReason::resourceUnavailable;
  EXPECT_EQ(rejection([&] { V::validateCapabilityCatalog(unavailable, kScope); }), "");
}

TEST(VoiceIdentityValidation, GuestsAndGrantsNeedIdsRevisionsAndTheirProfile) {
  // Returns a new guest at each call, with two grants so that a repeated id can be tested.
  auto valid = [] {
    ProfileGuest g{.authority = testing::authorityFor(kScope), .guestId = "g1", .displayName = "Ada",
                   .status = GuestStatus::active, .revision = 2};
    g.grants = {ProfileGuestGrant{.grantId = "a", .revision = 1}, ProfileGuestGrant{.grantId = "b", .revision = 1}};
    return g;
  };
  EXPECT_EQ(rejection([&] { V::validateGuest(valid(), kScope); }), "");
  const QString badGuest = "Node 返回无效 Guest";
  const QString badGrant = "Node 返回无效 Guest grant 标识";
  struct Case {
    const char* name;
    std::function<void(ProfileGuest&)> change;
    QString message;
  };
  // The profile case gets its own message because the guest's fields are still valid and the check
  // goes on to the authority. The grant cases alter the second grant, so the first has already
  // been accepted when the refusal comes.
  for (const auto& c : std::initializer_list<Case>{
           {"no authority", [](auto& g) { g.authority.reset(); }, badGuest},
           {"blank id", [](auto& g) { g.guestId = " \t"; }, badGuest},
           {"blank name", [](auto& g) { g.displayName = "  "; }, badGuest},
           {"revision 0", [](auto& g) { g.revision = 0; }, badGuest},
           {"status unspecified", [](auto& g) { g.status = GuestStatus::unspecified; }, badGuest},
           {"another profile", [](auto& g) { g.authority->profileId = "p2"; }, "声纹 Profile authority 已变化"},
           {"grant id repeated", [](auto& g) { g.grants[1].grantId = "a"; }, badGrant},
           {"grant id of blanks", [](auto& g) { g.grants[1].grantId = "   "; }, badGrant},
           {"grant revision 0", [](auto& g) { g.grants[1].revision = 0; }, badGrant},
       }) {
    auto guest = valid();
    c.change(guest);
    EXPECT_EQ(rejection([&] { V::validateGuest(guest, kScope); }), c.message) << c.name;
  }
  // A grant id is compared as sent: "a" and "a " are two grants.
  auto spaced = valid();
  spaced.grants[1].grantId = "a ";
  EXPECT_EQ(rejection([&] { V::validateGuest(spaced, kScope); }), "");

  // A mutation needs success, a guest and no error all at once. The last two records each break
  // one of these while success stays true, which shows that the flag alone does not carry the
  // answer.
  GuestMutationResponse accepted{.success = true, .guest = valid()};
  EXPECT_EQ(rejection([&] { V::validateMutation(accepted, kScope); }), "");
  GuestMutationResponse noGuest{.success = true};
  EXPECT_EQ(rejection([&] { V::validateMutation(noGuest, kScope); }), "Guest 变更未被 Node 接受");
  GuestMutationResponse withError{.success = true, .guest = valid(), .error = true};
  EXPECT_EQ(rejection([&] { V::validateMutation(withError, kScope); }), "Guest 变更未被 Node 接受");
}

TEST(VoiceIdentityValidation, TemplatesAndIdentityState) {
  ListVoiceIdentitiesResponse list{.authority = testing::authorityFor(kScope)};
  list.templates = {VoiceTemplateRecord{.templateId = "t", .subject = VoiceIdentitySubjectKind::owner,
                                        .templateRevision = 1}};
  EXPECT_EQ(rejection([&] { V::validateTemplates(list, kScope); }), "");
  // Each variant is a copy of the valid list. QList shares its data until the non-const index
  // detaches it, so these edits leave the original as it was.
  auto zero = list;
  zero.templates[0].templateRevision = 0;
  EXPECT_EQ(rejection([&] { V::validateTemplates(zero, kScope); }), "Node 返回无效模板元数据");
  auto unspecified = list;
  unspecified.templates[0].subject = VoiceIdentitySubjectKind::unspecified;
  EXPECT_EQ(rejection([&] { V::validateTemplates(unspecified, kScope); }), "Node 返回无效模板元数据");
  auto failed = list;
  failed.requestError = true;
  EXPECT_EQ(rejection([&] { V::validateTemplates(failed, kScope); }), "Node 模板列表不可用");

  // Default-built model and protection records are enough here, since the check asks only that
  // they are present.
  VoiceIdentityState identity{.authority = testing::authorityFor(kScope), .model = VoiceIdentityModelState{},
                              .protection = VoiceIdentityProtectionState{}};
  EXPECT_EQ(rejection([&] { V::validateIdentity(identity, kScope); }), "");
  identity.model.reset();
  EXPECT_EQ(rejection([&] { V::validateIdentity(identity, kScope); }), "Node 声纹状态不完整");
}

}  // namespace
}  // namespace features::identity
