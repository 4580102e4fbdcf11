/*
 * Keeps guests, voice templates, identity state and the call log in one FakeVoiceWorld that stands
 * behind both gateway interfaces. The world implements the voice interface itself, while
 * FakeGuestGateway forwards the guest interface to it, so a change made through one side is seen
 * by the other. Calls that go through changeGate() run in a fixed order: log, wait on the gate,
 * check for a set failure, change the state, answer. Reads skip the gate. Enrollment takes two
 * calls, since enroll() finds its subject under the operation id that beginEnrollment() recorded.
 */
#pragma once

// An in-memory voice identity and guest service for tests: reads answer what it holds, changes
// update it (revisions move on), every call is logged, and a test may fail a method, hold the
// changes on a gate, or feed the model download by hand.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/account/identity/domain/guest_gateway.h"
#include "features/account/identity/domain/voice_identity_gateway.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace features::identity::testing {

// Builds the authority stamped on the records and answers here. The world passes its own scope,
// not the caller's, so a call made with another generation still gets the world's generation back.
inline ProfileAuthority authorityFor(const core::services::ProfileIdentityScope& scope) {
  return ProfileAuthority{scope.profileId, static_cast<quint64>(scope.generation)};
}

// A catalogue in the closed form: one entry of each kind, all open, ask and allow.
inline GuestCapabilityCatalog openCatalog(const core::services::ProfileIdentityScope& scope) {
  // Fills in what the entries share, so the list below states only what differs. An entry that
  // names no scopes gets an empty list and needs no concrete id.
  auto entry = [](GuestManageableCapabilityKind kind, GuestCapabilityDetail detail, QList<int> operations,
                  QList<int> scopes = {}, bool concrete = false) {
    return GuestManageableCapability{.kind = static_cast<int>(kind),
                                     .allowedDecisions = {AgentPermissionDecision::ask, AgentPermissionDecision::allow},
                                     .routeCeiling = GuestExecutionRouteCeiling::localNode,
                                     .delegable = true,
                                     .availability = GuestCapabilityAvailability::available,
                                     .detail = detail,
                                     .allowedOperations = std::move(operations),
                                     .allowedScopes = std::move(scopes),
                                     .concreteIdRequired = concrete};
  };
  // The digest is filler of 32 bytes, the length of a SHA-256 value, and is not computed from the
  // entries. Changing the capabilities therefore leaves both the digest and revision 3 as they
  // are.
  return GuestCapabilityCatalog{
      .authority = authorityFor(scope),
      .catalogRevision = 3,
      .catalogSha256 = QByteArray(32, 'c'),
      .capabilities = {entry(GuestManageableCapabilityKind::knowledgeBase, GuestCapabilityDetail::knowledge, {1, 2}, {},
                             true),
                       entry(GuestManageableCapabilityKind::workspaceFile, GuestCapabilityDetail::workspaceFile, {1, 2},
                             {1, 4}),
                       entry(GuestManageableCapabilityKind::memory, GuestCapabilityDetail::memory, {1}),
                       entry(GuestManageableCapabilityKind::plugin, GuestCapabilityDetail::plugin, {1}, {}, true),
                       entry(GuestManageableCapabilityKind::localInference, GuestCapabilityDetail::localInference, {1})},
  };
}

// The data members are public so a test can seed or inspect them directly. Such direct edits move
// no revision and leave no entry in the call log.
class FakeVoiceWorld final : public VoiceIdentityGateway {
 public:
  explicit FakeVoiceWorld(core::services::ProfileIdentityScope scope) : scope(std::move(scope)) {
    // The constructor parameter has the same name as the member and has already been moved from,
    // so the body must read this->scope. The start revisions differ (protection 2, identity 4),
    // which lets a test tell which one a caller sent.
    identity = VoiceIdentityState{
        .authority = authorityFor(this->scope),
        .model = VoiceIdentityModelState{.modelId = QStringLiteral("speaker-v1"),
                                         .installState = VoiceIdentityModelInstallState::active},
        .protection = VoiceIdentityProtectionState{.authority = authorityFor(this->scope), .enabled = false, .revision = 2},
        .identityRevision = 4,
    };
    catalog = openCatalog(this->scope);
  }

  // One logged call. Arguments are kept as text under short keys: numbers in decimal, enums as
  // their integer value, booleans as "true" or "false".
  struct Call {
    QString method;
    QHash<QString, QString> args;
  };

  core::services::ProfileIdentityScope scope;
  // Its protection part must stay set, because updateProtection() dereferences it without a check.
  // The constructor fills it.
  VoiceIdentityState identity;
  QList<VoiceTemplateRecord> templates;
  GuestCapabilityCatalog catalog;
  QList<ProfileGuest> guests;
  // Answers of the next calls may be changed before they are sent.
  std::function<void(ListGuestsResponse&)> editGuestList;
  // Runs in answerFor() on a copy of the guest, so an edit reaches the caller but not the held
  // guest. Like the other edit hooks, it applies to each matching call until the test clears it.
  std::function<void(GuestMutationResponse&)> editMutation;
  // Runs before the operation is recorded for enroll(), so an operation id changed here is the one
  // enroll() must then be given.
  std::function<void(VoiceIdentityEnrollmentOperation&)> editOperation;
  // Changes only the returned copy; identity.protection keeps the applied values.
  std::function<void(VoiceIdentityProtectionState&)> editProtection;
  // Methods that fail (with this failure) until removed.
  QHash<QString, std::exception_ptr> failing;
  // When set, every change waits on it before it is applied.
  std::shared_ptr<core::async::Completer<void>> gate;
  using Downloads = core::async::BroadcastStream<VoiceIdentityModelDownloadProgress>;
  // Events reach the listener inside add(); replace it for a fresh download.
  std::shared_ptr<Downloads> downloads = std::make_shared<Downloads>(core::async::Delivery::Sync);
  // In call order, with failed and still waiting calls included, because logging comes before the
  // gate and the failure check.
  std::vector<Call> calls;
  // Counts calls to download(), not live subscriptions; it does not go down when a listener
  // leaves.
  int downloadListeners = 0;
  // One counter serves operations, templates and guests, so numbers are not consecutive within a
  // kind. On a new world, begin, enroll and create give op-1, tpl-2 and guest-3.
  int nextId = 1;

  // Names in call order with repeats kept, so a test can compare the whole sequence at once.
  [[nodiscard]] QStringList methods() const {
    QStringList out;
    for (const auto& c : calls) {
      out.append(c.method);
    }
    return out;
  }
  [[nodiscard]] int count(const QString& method) const { return static_cast<int>(methods().count(method)); }
  [[nodiscard]] QList<Call> callsOf(const QString& method) const {
    QList<Call> out;
    for (const auto& c : calls) {
      if (c.method == method) {
        out.append(c);
      }
    }
    return out;
  }

  // Returns a reference into the guest list, for setting further fields right away. Use it before
  // adding another guest or letting listGuests() copy the list: growth can move the elements, and
  // a shared list detaches on its next non-const access.
  ProfileGuest& addGuest(const QString& id, const QString& name, GuestStatus status = GuestStatus::active) {
    guests.append(ProfileGuest{.authority = authorityFor(scope), .guestId = id, .displayName = name,
                               .status = status, .revision = 1, .consentRevision = 1});
    return guests.back();
  }
  ProfileGuestGrant& addGrant(const QString& guestId, const QString& grantId, AgentResourceAccess access,
                              AgentPermissionDecision decision,
                              GuestExecutionRouteCeiling ceiling = GuestExecutionRouteCeiling::localNode) {
    // The guest must already be held, since the lookup result is dereferenced directly. The
    // guest's own revision stays as it is here; putGrant() moves it after calling this.
    auto& guest = *findGuest(guestId);
    guest.grants.append(ProfileGuestGrant{.grantId = grantId, .rule = AgentPermissionRule{access, decision},
                                          .routeCeiling = ceiling, .revision = 1,
                                          .digestSha256 = QByteArray(32, 'g')});
    return guest.grants.back();
  }
  // Adds an active record without touching identityRevision, so seeding a test leaves it at 4.
  // enroll() raises it separately.
  void addTemplate(const QString& id, VoiceIdentitySubjectKind subject, const QString& guestId = {}) {
    templates.append(VoiceTemplateRecord{.templateId = id, .subject = subject, .guestId = guestId,
                                         .status = VoiceIdentityRecordStatus::active, .templateRevision = 1,
                                         .consentRevision = 1});
  }

  // ---- VoiceIdentityGateway ----
  QCoro::Task<ListVoiceIdentitiesResponse> list(core::services::ProfileIdentityScope s) override {
    // QCoro tasks start running when called, so the entry is written before the caller awaits the
    // result. The generation logged is the caller's, while the answer carries the world's own.
    log("voice.list", {{"generation", QString::number(s.generation)}});
    co_await failIf("voice.list");
    ListVoiceIdentitiesResponse answer{.authority = authorityFor(scope), .templates = templates};
    co_return answer;
  }
  QCoro::Task<VoiceIdentityState> inspect(core::services::ProfileIdentityScope s) override {
    log("voice.inspect", {{"generation", QString::number(s.generation)}});
    co_await failIf("voice.inspect");
    // The const view lets the held state only be copied into the answer, never moved out of the
    // world.
    co_return std::as_const(identity);
  }
  QCoro::Task<VoiceIdentityEnrollmentOperation> beginEnrollment(quint64 consentRevision, QString guestId,
                                                                QString mediaSessionGeneration, QString mediaSessionId,
                                                                QString requestId, core::services::ProfileIdentityScope,
                                                                VoiceIdentitySubjectKind subject) override {
    log("voice.begin", {{"consent", QString::number(consentRevision)},
                        {"guestId", guestId},
                        {"sessionGeneration", mediaSessionGeneration},
                        {"sessionId", mediaSessionId},
                        {"requestId", requestId},
                        {"subject", QString::number(static_cast<int>(subject))}});
    // Checks for a set failure but does not wait on the gate, so a test can hold enroll() while
    // the operation before it still completes.
    co_await failIf("voice.begin");
    VoiceIdentityEnrollmentOperation op{.operationId = QStringLiteral("op-%1").arg(nextId++),
                                        .authority = authorityFor(scope),
                                        .mediaSessionId = mediaSessionId,
                                        .mediaSessionGeneration = mediaSessionGeneration,
                                        .subject = subject};
    if (editOperation) {
      editOperation(op);
    }
    // Keeps what enroll() is not told again: its arguments name only the operation, not the
    // subject or the guest.
    pendingSubject_[op.operationId] = {subject, guestId};
    co_return op;
  }
  QCoro::Task<VoiceIdentityState> enroll(QString inputTurnId, QString mediaSessionGeneration, QString mediaSessionId,
                                         QString operationId, QString requestId,
                                         core::services::ProfileIdentityScope) override {
    log("voice.enroll", {{"turn", inputTurnId},
                         {"sessionGeneration", mediaSessionGeneration},
                         {"sessionId", mediaSessionId},
                         {"operationId", operationId},
                         {"requestId", requestId}});
    // The gate comes before any lookup or new id, so a held or failed enrollment adds no template
    // and uses up no number.
    co_await changeGate("voice.enroll");
    // An operation id that was never begun yields a default subject and an empty guest id instead
    // of an error.
    const auto subject = pendingSubject_.value(operationId);
    // With op-1 begun on a new world, this adds tpl-2 and the identity revision goes from 4 to 5.
    addTemplate(QStringLiteral("tpl-%1").arg(nextId++), subject.first, subject.second);
    ++identity.identityRevision;
    co_return std::as_const(identity);
  }
  QCoro::Task<VoiceTemplateRecord> deleteTemplate(quint64 expectedTemplateRevision, QString requestId,
                                                  core::services::ProfileIdentityScope, QString templateId) override {
    log("voice.delete", {{"templateId", templateId},
                         {"revision", QString::number(expectedTemplateRevision)},
                         {"requestId", requestId}});
    co_await changeGate("voice.delete");
    // Stays a default record when no template has the id, and that is then the answer.
    VoiceTemplateRecord gone;
    for (qsizetype i = 0; i < templates.size(); ++i) {
      if (templates[i].templateId == templateId) {
        // takeAt() removes the element and shifts the later ones, so the loop ends right after it.
        // The deleted status exists only on the returned record, as the list no longer holds it.
        gone = templates.takeAt(i);
        gone.status = VoiceIdentityRecordStatus::deleted;
        break;
      }
    }
    co_return gone;
  }
  QCoro::Task<VoiceIdentityState> clear(quint64 expectedCollectionRevision, QString requestId,
                                        core::services::ProfileIdentityScope) override {
    log("voice.clear", {{"revision", QString::number(expectedCollectionRevision)}, {"requestId", requestId}});
    co_await changeGate("voice.clear");
    templates.clear();
    // Rises even when there were no templates to remove.
    ++identity.identityRevision;
    co_return std::as_const(identity);
  }
  QCoro::Task<VoiceIdentityProtectionState> updateProtection(bool enabled, quint64 expectedRevision, QString requestId,
                                                             core::services::ProfileIdentityScope) override {
    log("voice.protection", {{"enabled", enabled ? "true" : "false"},
                             {"revision", QString::number(expectedRevision)},
                             {"requestId", requestId}});
    co_await changeGate("voice.protection");
    // The expected revision is only logged, not compared, so a test that wants a conflict sets one
    // through failing. The first update on a new world moves the protection revision from 2 to 3.
    identity.protection->enabled = enabled;
    ++identity.protection->revision;
    // A copy, so that editProtection can alter the answer without altering the held state.
    auto answer = *identity.protection;
    if (editProtection) {
      editProtection(answer);
    }
    co_return answer;
  }
  // Hands out the stream of the current downloads object and sends nothing itself. Neither the
  // gate nor failing applies here; progress and errors come from what the test feeds into
  // downloads. Replacing that object affects later calls only.
  core::async::Stream<VoiceIdentityModelDownloadProgress> download(QString modelId, QString requestId,
                                                                   core::services::ProfileIdentityScope) override {
    log("voice.download", {{"modelId", modelId}, {"requestId", requestId}});
    ++downloadListeners;
    return downloads->stream();
  }

  // ---- the guest service (served through guestGatewayOf) ----
  QCoro::Task<ListGuestsResponse> listGuests(core::services::ProfileIdentityScope s) {
    log("guest.list", {{"generation", QString::number(s.generation)}});
    co_await failIf("guest.list");
    // The answer holds its own copy of the guests, so editGuestList can add, drop or change
    // entries for the caller alone.
    ListGuestsResponse answer{.authority = authorityFor(scope), .guests = guests};
    if (editGuestList) {
      editGuestList(answer);
    }
    co_return answer;
  }
  QCoro::Task<GuestCapabilityCatalog> capabilityCatalog(core::services::ProfileIdentityScope s) {
    log("guest.catalog", {{"generation", QString::number(s.generation)}});
    co_await failIf("guest.catalog");
    // Returning a local copy leaves the held catalogue intact for the next read.
    auto answer = catalog;
    co_return answer;
  }
  QCoro::Task<GuestMutationResponse> create(quint64 consentRevision, QString displayName, QString remark,
                                            QString requestId, core::services::ProfileIdentityScope) {
    log("guest.create", {{"consent", QString::number(consentRevision)},
                         {"name", displayName},
                         {"remark", remark},
                         {"requestId", requestId}});
    co_await changeGate("guest.create");
    // The id is taken after the gate, so a create that fails uses no number. The reference stays
    // valid to the end because nothing suspends or adds a guest after this point.
    auto& guest = addGuest(QStringLiteral("guest-%1").arg(nextId++), displayName);
    guest.remark = remark;
    co_return answerFor(guest);
  }
  QCoro::Task<GuestMutationResponse> update(QString displayName, quint64 expectedGuestRevision, QString guestId,
                                            QString remark, QString requestId,
                                            core::services::ProfileIdentityScope) {
    log("guest.update", {{"name", displayName},
                         {"revision", QString::number(expectedGuestRevision)},
                         {"guestId", guestId},
                         {"remark", remark},
                         {"requestId", requestId}});
    co_await changeGate("guest.update");
    // Looked up only after the gate, since the list may change while the call waits and an earlier
    // pointer could dangle. The id must name a held guest.
    auto* guest = findGuest(guestId);
    guest->displayName = displayName;
    guest->remark = remark;
    ++guest->revision;
    co_return answerFor(*guest);
  }
  QCoro::Task<GuestMutationResponse> revoke(quint64 expectedGuestRevision, QString guestId, QString requestId,
                                            core::services::ProfileIdentityScope) {
    log("guest.revoke", {{"revision", QString::number(expectedGuestRevision)},
                         {"guestId", guestId},
                         {"requestId", requestId}});
    co_await changeGate("guest.revoke");
    auto* guest = findGuest(guestId);
    // The guest stays in the list with its grants; only the status and revision change, so later
    // reads still show it as revoked.
    guest->status = GuestStatus::revoked;
    ++guest->revision;
    co_return answerFor(*guest);
  }
  QCoro::Task<GuestMutationResponse> putGrant(AgentResourceAccess access, AgentPermissionDecision decision,
                                              quint64 expectedGuestRevision, QString grantId, QString guestId,
                                              QString requestId, core::services::ProfileIdentityScope) {
    log("guest.putGrant", {{"revision", QString::number(expectedGuestRevision)},
                           {"grantId", grantId},
                           {"guestId", guestId},
                           {"requestId", requestId},
                           {"decision", QString::number(static_cast<int>(decision))},
                           {"resource", QString::number(static_cast<int>(access.resource))},
                           {"operation", QString::number(access.operation)}});
    // Stored before the gate, so a test can check the full access while the call is held or after
    // it fails. The log entry carries only its resource and operation.
    lastPutAccess = access;
    co_await changeGate("guest.putGrant");
    addGrant(guestId, grantId, access, decision);
    auto* guest = findGuest(guestId);
    // A put moves the guest's revision by one, while the new grant itself starts at revision 1.
    ++guest->revision;
    co_return answerFor(*guest);
  }
  QCoro::Task<GuestMutationResponse> revokeGrant(quint64 expectedGrantRevision, quint64 expectedGuestRevision,
                                                 QString grantId, QString guestId, QString requestId,
                                                 core::services::ProfileIdentityScope) {
    log("guest.revokeGrant", {{"grantRevision", QString::number(expectedGrantRevision)},
                              {"revision", QString::number(expectedGuestRevision)},
                              {"grantId", grantId},
                              {"guestId", guestId},
                              {"requestId", requestId}});
    co_await changeGate("guest.revokeGrant");
    auto* guest = findGuest(guestId);
    // Removes the first grant with this id and stops, as the indexes have shifted. When none
    // matches, the list stays as it is and the guest's revision still moves.
    for (qsizetype i = 0; i < guest->grants.size(); ++i) {
      if (guest->grants[i].grantId == grantId) {
        guest->grants.removeAt(i);
        break;
      }
    }
    ++guest->revision;
    co_return answerFor(*guest);
  }

  std::optional<AgentResourceAccess> lastPutAccess;

  // Returns the first guest with the id, or null when there is none. The pointer goes into the
  // list, so fetch it again after any wait or after adding a guest.
  ProfileGuest* findGuest(const QString& id) {
    for (auto& g : guests) {
      if (g.guestId == id) {
        return &g;
      }
    }
    return nullptr;
  }

 private:
  void log(const char* method, QHash<QString, QString> args) {
    calls.push_back(Call{QString::fromUtf8(method), std::move(args)});
  }
  // Being a coroutine, it stores the exception in its task, and the failure surfaces at the
  // caller's co_await. The entry is left in place, so each further call of that method fails too.
  QCoro::Task<void> failIf(const char* method) {
    const auto it = failing.constFind(QString::fromUtf8(method));
    if (it != failing.constEnd()) {
      std::rethrow_exception(*it);
    }
    co_return;
  }
  QCoro::Task<void> changeGate(const char* method) {
    if (gate) {
      // The local copy keeps the completer alive through the wait, even if the test resets or
      // replaces gate meanwhile.
      auto held = gate;
      co_await held->wait();
    }
    // Checked after the wait, so a test can hold a change, then set its failure, and then open the
    // gate.
    co_await failIf(method);
  }
  // Copies the guest as it stands now, so call it after the last field and revision change.
  GuestMutationResponse answerFor(const ProfileGuest& guest) {
    GuestMutationResponse answer{.success = true, .guest = guest};
    if (editMutation) {
      editMutation(answer);
    }
    return answer;
  }

  // Subject and guest id by operation id, written by beginEnrollment() and read by enroll().
  QHash<QString, std::pair<VoiceIdentitySubjectKind, QString>> pendingSubject_;
};

// The guest side of a world (the two services both name a read "list").
class FakeGuestGateway final : public ProfileGuestGateway {
 public:
  // Shares ownership of the world, so it stays alive as long as a gateway uses it, even after the
  // test drops its own pointer.
  explicit FakeGuestGateway(std::shared_ptr<FakeVoiceWorld> world) : w_(std::move(world)) {}
  QCoro::Task<ListGuestsResponse> list(core::services::ProfileIdentityScope s) override { return w_->listGuests(s); }
  QCoro::Task<GuestCapabilityCatalog> capabilityCatalog(core::services::ProfileIdentityScope s) override {
    return w_->capabilityCatalog(s);
  }
  QCoro::Task<GuestMutationResponse> create(quint64 c, QString n, QString r, QString id,
                                            core::services::ProfileIdentityScope s) override {
    return w_->create(c, n, r, id, s);
  }
  QCoro::Task<GuestMutationResponse> update(QString n, quint64 rev, QString g, QString r, QString id,
                                            core::services::ProfileIdentityScope s) override {
    return w_->update(n, rev, g, r, id, s);
  }
  QCoro::Task<GuestMutationResponse> revoke(quint64 rev, QString g, QString id,
                                            core::services::ProfileIdentityScope s) override {
    return w_->revoke(rev, g, id, s);
  }
  QCoro::Task<GuestMutationResponse> putGrant(AgentResourceAccess a, AgentPermissionDecision d, quint64 rev,
                                              QString grantId, QString g, QString id,
                                              core::services::ProfileIdentityScope s) override {
    return w_->putGrant(a, d, rev, grantId, g, id, s);
  }
  // The two revisions are both quint64, grant first and guest second, so the compiler would not
  // notice a swap when forwarding.
  QCoro::Task<GuestMutationResponse> revokeGrant(quint64 grantRev, quint64 rev, QString grantId, QString g, QString id,
                                                 core::services::ProfileIdentityScope s) override {
    return w_->revokeGrant(grantRev, rev, grantId, g, id, s);
  }

 private:
  std::shared_ptr<FakeVoiceWorld> w_;
};

// Each call makes a new adapter, but adapters made from one world share its state and call log.
inline std::shared_ptr<ProfileGuestGateway> guestGatewayOf(std::shared_ptr<FakeVoiceWorld> world) {
  return std::make_shared<FakeGuestGateway>(std::move(world));
}

// Both gateway providers answered by one world.
inline std::vector<core::state::Override> voiceWorldOverrides(const std::shared_ptr<FakeVoiceWorld>& world) {
  // The voice provider gets the world itself as its interface, and the guest provider gets an
  // adapter around it. The test keeps the same pointer to seed data and read calls.
  return {voiceIdentityGatewayProvider.overrideWithValue(std::shared_ptr<VoiceIdentityGateway>(world)),
          profileGuestGatewayProvider.overrideWithValue(guestGatewayOf(world))};
}

}  // namespace features::identity::testing
