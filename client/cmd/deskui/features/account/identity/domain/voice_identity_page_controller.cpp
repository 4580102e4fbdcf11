/*
 * Runs the voice identity page of one profile scope: it loads identity, templates, catalog and
 * guests as one set and sends the user's changes. Changes to guests, grants, templates and
 * protection are packed as a Work for mutate(), which reloads afterwards, so the page shows what
 * the node reports and not a local guess. beginEnrollment() leaves the state alone, and
 * downloadModel() follows a stream outside mutate(). Reloads and downloads share loadGeneration_:
 * starting one raises it, which makes the older ones stale.
 */
#include "features/account/identity/domain/voice_identity_page_controller.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/account/identity/domain/guest_gateway.h"
#include "features/account/identity/domain/voice_identity_gateway.h"
#include "features/account/identity/domain/voice_identity_validation.h"

#include <QUuid>

namespace features::identity {

namespace {

using Validation = VoiceIdentityValidation;

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Resumes the caller in a later turn of the event loop. The completer is shared because the posted
// callback needs it too.
QCoro::Task<void> nextTurn() {
  auto turn = std::make_shared<core::async::Completer<void>>();
  core::async::post([turn] { turn->complete(); });
  co_await turn->wait();
}

[[noreturn]] void staleController() { throw core::services::StateError(QStringLiteral("声纹设置已失效")); }

// Awaits one task and keeps its value, or its exception if none was kept before. Nothing is thrown
// on, so reload() can go on to the remaining tasks. If inspect() and list() both fail, the
// exception of inspect() is kept because it is awaited first, even if it failed later.
template <class T>
QCoro::Task<void> settle(QCoro::Task<T>& task, std::optional<T>& out, std::exception_ptr& first) {
  try {
    out = co_await task;
  } catch (...) {
    if (!first) {
      first = std::current_exception();
    }
  }
}

}  // namespace

// Applies only the phase, download and error; the loaded data is carried over. An unset value
// means keep, so removing one needs its clear flag, which wins over a new value given in the same
// call.
VoiceIdentityPageState VoiceIdentityPageState::copyWith(Changes changes) const {
  VoiceIdentityPageState next = *this;
  if (changes.phase) {
    next.phase = *changes.phase;
  }
  if (changes.clearDownload) {
    next.download.reset();
  } else if (changes.download) {
    next.download = std::move(changes.download);
  }
  if (changes.clearError) {
    next.error.reset();
  } else if (changes.error) {
    next.error = std::move(changes.error);
  }
  return next;
}

QList<ProfileGuest> VoiceIdentityPageState::guestsWithId(const QString& guestId) const {
  QList<ProfileGuest> found;
  for (const auto& guest : guests) {
    if (guest.guestId == guestId) {
      found.append(guest);
    }
  }
  return found;
}

// An id found twice gives nothing, just like a missing one, because it would be unclear which
// guest is meant.
std::optional<ProfileGuest> VoiceIdentityPageState::guestById(const QString& guestId) const {
  const auto found = guestsWithId(guestId);
  if (found.size() != 1) {
    return std::nullopt;
  }
  return found.front();
}

// Tells a refused second change from other failures by rethrowing and catching its type. The
// pointer must not be null, since rethrowing a null one is undefined.
bool isVoiceIdentityBusy(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const VoiceIdentityBusyError&) {
    return true;
  } catch (...) {
    return false;
  }
}

VoiceIdentityPageController::VoiceIdentityPageController(core::services::ProfileIdentityScope scope)
    : scope_(std::move(scope)) {}

VoiceIdentityPageState VoiceIdentityPageController::loadingState() const {
  return VoiceIdentityPageState{.scope = scope_, .phase = VoiceIdentityPhase::loading};
}

VoiceIdentityPageState VoiceIdentityPageController::build() {
  // The disposal callback holds these two shared objects instead of this, so it needs none of the
  // notifier's members. The stop function is looked up only at disposal, so the one set by the
  // latest download is found.
  auto generation = loadGeneration_;
  auto stop = stopDownload_;
  ref().onDispose([generation, stop] {
    ++*generation;
    if (*stop) {
      (*stop)();
    }
  });
  auto alive = token();
  core::async::post([this, alive] {
    if (alive.isAlive()) {
      reload();
    }
  });
  return loadingState();
}

// A living controller can still be stale, once the profile has switched to another scope. The
// token is tested first, so that ref() isn't used after disposal.
bool VoiceIdentityPageController::isCurrent() {
  return token().isAlive() && ref().read(core::services::profileIdentityScopeProvider) == scope_;
}

QCoro::Task<void> VoiceIdentityPageController::reload() {
  auto alive = token();
  auto counter = loadGeneration_;
  // Taken before the first wait, so the order of the calls decides which one wins. With the
  // counter at 4, two calls get 5 and 6, and the results of 5 are dropped.
  const quint64 generation = ++*counter;
  // The state changes in a later turn, not inside the caller's own call. The notifier may be
  // disposed in between, hence the check that follows.
  co_await nextTurn();
  if (!alive.isAlive()) {
    co_return;
  }
  // Drops the old data and message, so nothing outdated is shown as current during the load. This
  // is why mutate() has to set its message again afterwards.
  setState(loadingState());
  const auto scope = scope_;
  const auto voice = ref().read(voiceIdentityGatewayProvider);
  const auto guests = ref().read(profileGuestGatewayProvider);

  // The four reads run together; their results are used together or not at all.
  std::exception_ptr failure;
  std::optional<VoiceIdentityState> identity;
  std::optional<ListVoiceIdentitiesResponse> templates;
  std::optional<GuestCapabilityCatalog> catalog;
  std::optional<ListGuestsResponse> guestList;
  try {
    // A task starts running when it is created, so all four requests are under way before the
    // first co_await; the waits below only collect the results.
    auto identityTask = voice->inspect(scope);
    auto templatesTask = voice->list(scope);
    auto catalogTask = guests->capabilityCatalog(scope);
    auto guestsTask = guests->list(scope);
    co_await settle(identityTask, identity, failure);
    co_await settle(templatesTask, templates, failure);
    co_await settle(catalogTask, catalog, failure);
    co_await settle(guestsTask, guestList, failure);
  } catch (...) {
    // Catches what the calls throw themselves before they return a task.
    failure = std::current_exception();
  }
  // A superseded load, or one for a scope that is no longer current, must not overwrite newer
  // state, not even with its error.
  if (!alive.isAlive() || !isCurrent() || generation != *counter) {
    co_return;
  }
  try {
    if (failure) {
      std::rethrow_exception(failure);
    }
    // With no failure recorded, all four optionals hold a value and can be dereferenced. An answer
    // that fails its check ends in the same handler as a failed call, so one bad answer rejects
    // the whole set.
    Validation::validateIdentity(*identity, scope);
    Validation::validateTemplates(*templates, scope);
    Validation::validateCapabilityCatalog(*catalog, scope);
    Validation::validateGuests(*guestList, scope);
    setState(VoiceIdentityPageState{.scope = scope,
                                    .phase = VoiceIdentityPhase::ready,
                                    .identity = std::move(identity),
                                    .catalog = std::move(catalog),
                                    .templates = templates->templates,
                                    .guests = guestList->guests});
  } catch (...) {
    setState(VoiceIdentityPageState{.scope = scope,
                                    .phase = VoiceIdentityPhase::failed,
                                    .error = core::services::publicErrorMessage(std::current_exception())});
  }
}

// Runs one change and then reloads, whether it worked or not, as long as this controller is still
// current. A failure goes both into the state and, rethrown at the end, to the caller.
QCoro::Task<void> VoiceIdentityPageController::mutate(Work work) {
  auto alive = token();
  if (!isCurrent()) {
    staleController();
  }
  // The phase serves as the lock. There is no wait between this check and the setState below, so
  // two calls on the event loop can't both pass. The second is refused, not queued.
  if (state().phase == VoiceIdentityPhase::mutating) {
    throw VoiceIdentityBusyError();
  }
  setState(state().copyWith({.phase = VoiceIdentityPhase::mutating, .clearError = true}));
  std::exception_ptr failure;
  try {
    co_await work();
  } catch (...) {
    // The exception is carried out of the handler because co_await isn't allowed inside one, and
    // the reload below must be awaited.
    failure = std::current_exception();
  }
  if (!failure) {
    if (alive.isAlive() && isCurrent()) {
      co_await reload();
    }
    co_return;
  }
  if (alive.isAlive() && isCurrent()) {
    const QString message = core::services::publicErrorMessage(failure);
    setState(state().copyWith({.phase = VoiceIdentityPhase::failed, .error = message}));
    // Reloads after a failure too, because the node may have stored the change although its answer
    // was lost or rejected.
    co_await reload();
    // A reload that succeeded shows fresh data together with the mutation's message.
    if (alive.isAlive() && isCurrent()) {
      // Adds only the message; the phase stays as the reload left it. If the reload failed as
      // well, the mutation's message replaces the reload's.
      setState(state().copyWith({.error = message}));
    }
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> VoiceIdentityPageController::createGuest(QString displayName, QString remark) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(profileGuestGatewayProvider);
  const auto scope = scope_;
  // The lambda takes its values as parameters and captures nothing: by-value parameters live in
  // the coroutine's frame, while captures live in the lambda object and would dangle if it went
  // away during a wait. The other changes below are built the same way.
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto displayName, auto remark) -> QCoro::Task<void> {
        const auto answer = co_await gateway->create(1, core::utils::trimmed(displayName), core::utils::trimmed(remark),
                                                     newRequestId(), scope);
        // Whatever this check throws counts as a failed change in mutate(), even though the call
        // itself returned.
        Validation::validateMutation(answer, scope);
      },
      gateway, scope, displayName, remark);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::updateGuest(QString displayName, QString remark, ProfileGuest guest) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(profileGuestGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto displayName, auto remark, auto guest) -> QCoro::Task<void> {
        // Sends the revision of the guest that was passed in, not of a newer one in the state, so
        // the request names the version the user acted on.
        const auto answer = co_await gateway->update(core::utils::trimmed(displayName), guest.revision, guest.guestId,
                                                     core::utils::trimmed(remark), newRequestId(), scope);
        Validation::validateMutation(answer, scope);
      },
      gateway, scope, displayName, remark, guest);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::revokeGuest(ProfileGuest guest) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(profileGuestGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto guest) -> QCoro::Task<void> {
        const auto answer = co_await gateway->revoke(guest.revision, guest.guestId, newRequestId(), scope);
        Validation::validateMutation(answer, scope);
      },
      gateway, scope, guest);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::putGrant(AgentResourceAccess access, AgentPermissionDecision decision,
                                                       ProfileGuest guest) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  // Only ask and allow can be granted here, and only where the node's catalog permits the access;
  // without a loaded catalog nothing can be. The refusal comes before mutate(), so the phase stays
  // as it is and no reload follows.
  const auto& catalog = state().catalog;
  const bool decisionAllowed = decision == AgentPermissionDecision::ask || decision == AgentPermissionDecision::allow;
  if (!catalog || !decisionAllowed || !Validation::catalogAllowsAccess(*catalog, access, decision)) {
    throw std::invalid_argument("Guest 授权不在 Node 当前可管理目录中");
  }
  auto gateway = ref().read(profileGuestGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto access, auto decision, auto guest) -> QCoro::Task<void> {
        // A put always names a new grant: a decision is never changed in place.
        const auto answer = co_await gateway->putGrant(access, decision, guest.revision, newRequestId(), guest.guestId,
                                                       newRequestId(), scope);
        Validation::validateMutation(answer, scope);
      },
      gateway, scope, access, decision, guest);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::revokeGrant(ProfileGuestGrant grant, ProfileGuest guest) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(profileGuestGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto grant, auto guest) -> QCoro::Task<void> {
        // Order matters here: the grant's revision comes before the guest's, and the ids follow in
        // the same order.
        const auto answer = co_await gateway->revokeGrant(grant.revision, guest.revision, grant.grantId, guest.guestId,
                                                          newRequestId(), scope);
        Validation::validateMutation(answer, scope);
      },
      gateway, scope, grant, guest);
  co_await mutate(std::move(work));
}

// Gets the operation that commitEnrollment() later needs. It stays out of mutate() because nothing
// on the page changes yet, so a failure reaches only the caller and no reload follows.
QCoro::Task<VoiceIdentityEnrollmentOperation> VoiceIdentityPageController::beginEnrollment(
    QString guestId, QString mediaSessionGeneration, QString mediaSessionId, VoiceIdentitySubjectKind subject) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  if (!isCurrent()) {
    throw core::services::StateError(QStringLiteral("声纹设置正在更新"));
  }
  if (state().phase == VoiceIdentityPhase::mutating) {
    throw VoiceIdentityBusyError();
  }
  const auto gateway = ref().read(voiceIdentityGatewayProvider);
  const auto scope = scope_;
  auto operation = co_await gateway->beginEnrollment(1, guestId, mediaSessionGeneration, mediaSessionId,
                                                     newRequestId(), scope, subject);
  // The answer must belong to this very request: same session, generation and subject, with an
  // authority and an id that isn't blank. Otherwise a recording could be committed under another
  // session's operation.
  if (operation.requestError || !operation.authority || core::utils::trimmed(operation.operationId).isEmpty() ||
      operation.mediaSessionId != mediaSessionId || operation.mediaSessionGeneration != mediaSessionGeneration ||
      operation.subject != subject) {
    throw core::services::StateError(QStringLiteral("Node 未签发有效声纹录入 operation"));
  }
  Validation::validateAuthority(operation.authority, scope);
  co_return operation;
}

QCoro::Task<void> VoiceIdentityPageController::commitEnrollment(QString inputTurnId,
                                                               VoiceIdentityEnrollmentOperation operation) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(voiceIdentityGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto inputTurnId, auto operation) -> QCoro::Task<void> {
        // The session values come from the operation, so the commit names the session that
        // beginEnrollment() compared with its request.
        const auto answer =
            co_await gateway->enroll(inputTurnId, operation.mediaSessionGeneration, operation.mediaSessionId,
                                     operation.operationId, newRequestId(), scope);
        Validation::validateIdentity(answer, scope);
      },
      gateway, scope, inputTurnId, operation);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::deleteTemplate(VoiceTemplateRecord record) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  auto gateway = ref().read(voiceIdentityGatewayProvider);
  const auto scope = scope_;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto record) -> QCoro::Task<void> {
        const auto answer =
            co_await gateway->deleteTemplate(record.templateRevision, newRequestId(), scope, record.templateId);
        // This call answers with the template's record, not an identity, so the status is what
        // confirms it: anything but deleted counts as a failure.
        if (answer.requestError || answer.status != VoiceIdentityRecordStatus::deleted) {
          throw core::services::StateError(QStringLiteral("Node 未确认模板删除"));
        }
      },
      gateway, scope, record);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::clearTemplates() {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  const auto& identity = state().identity;
  // A missing identity or revision 0 ends the call quietly, with no request, no reload and no
  // error.
  if (!identity || identity->identityRevision == 0) {
    co_return;
  }
  auto gateway = ref().read(voiceIdentityGatewayProvider);
  const auto scope = scope_;
  const quint64 revision = identity->identityRevision;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto revision) -> QCoro::Task<void> {
        const auto answer = co_await gateway->clear(revision, newRequestId(), scope);
        Validation::validateIdentity(answer, scope);
      },
      gateway, scope, revision);
  co_await mutate(std::move(work));
}

QCoro::Task<void> VoiceIdentityPageController::setProtection(bool enabled) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  // Checked here as well as in mutate(), because the early return below would otherwise hide a
  // running change when there is no protection state.
  if (state().phase == VoiceIdentityPhase::mutating) {
    throw VoiceIdentityBusyError();
  }
  const auto& identity = state().identity;
  if (!identity || !identity->protection) {
    co_return;
  }
  auto gateway = ref().read(voiceIdentityGatewayProvider);
  const auto scope = scope_;
  const quint64 revision = identity->protection->revision;
  Work work = core::async::bindFrame(
      [](auto gateway, auto scope, auto enabled, auto revision) -> QCoro::Task<void> {
        const auto answer = co_await gateway->updateProtection(enabled, revision, newRequestId(), scope);
        Validation::validateAuthority(answer.authority, scope);
        // The revision must have grown. After a request at revision 7, an answer with 8 is
        // accepted and one with 7 is refused, since it shows no new setting.
        if (answer.requestError || answer.revision <= revision) {
          throw core::services::StateError(QStringLiteral("Node 未确认声纹保护设置"));
        }
      },
      gateway, scope, enabled, revision);
  co_await mutate(std::move(work));
}

// Follows the download until it completes, fails or is interrupted. It doesn't use mutate()
// because progress has to reach the state while the call runs. Completion leads to a reload; a
// failure goes into the state, if this run still owns it, and to the caller; an interruption is
// only thrown, because the state then belongs to someone else.
QCoro::Task<void> VoiceIdentityPageController::downloadModel() {
  if (state().phase == VoiceIdentityPhase::mutating) {
    throw VoiceIdentityBusyError();
  }
  const auto& identity = state().identity;
  if (!identity || !identity->model || core::utils::trimmed(identity->model->modelId).isEmpty()) {
    throw core::services::StateError(QStringLiteral("声纹模型不可下载"));
  }
  auto alive = token();
  auto counter = loadGeneration_;
  // Shared with reload(): starting a download makes a load in flight stale, and a reload started
  // meanwhile interrupts the download at its next event.
  const quint64 generation = ++*counter;
  const QString modelId = identity->model->modelId;
  const auto scope = scope_;
  // Old progress is cleared because validateDownload() is given the previous progress with each
  // event, and the first event of this run must not be measured against an earlier run.
  setState(state().copyWith({.phase = VoiceIdentityPhase::mutating, .clearDownload = true, .clearError = true}));

  enum class Outcome { completed, interrupted };
  auto outcome = std::make_shared<core::async::Completer<Outcome>>();
  // Disposal ends the wait at once instead of at the next event.
  *stopDownload_ = [outcome] { outcome->complete(Outcome::interrupted); };
  // True while this run still owns the state: the notifier lives, its scope is current and no
  // later reload or download has begun.
  auto following = [this, alive, counter, generation] {
    return alive.isAlive() && isCurrent() && generation == *counter;
  };
  core::async::Subscription subscription;
  try {
    subscription = ref().read(voiceIdentityGatewayProvider)
                       ->download(modelId, newRequestId(), scope)
                       .listen(
                           [this, outcome, following, modelId](const VoiceIdentityModelDownloadProgress& event) {
                             // Events may still arrive between the end of the wait and the cancel
                             // below; they must not change the state.
                             if (outcome->isCompleted()) {
                               return;
                             }
                             if (!following()) {
                               outcome->complete(Outcome::interrupted);
                               return;
                             }
                             try {
                               // Must come before the setState, which replaces the earlier
                               // progress that the event is checked against.
                               Validation::validateDownload(event, modelId, state().download);
                               setState(state().copyWith({.download = event}));
                               if (event.stage == VoiceIdentityModelDownloadStage::completed) {
                                 outcome->complete(Outcome::completed);
                               } else if (event.stage == VoiceIdentityModelDownloadStage::failed) {
                                 // Thrown to reach the handler below, which passes it to the
                                 // waiting coroutine. The failed event itself is already in the
                                 // state.
                                 throw core::services::StateError(QStringLiteral("声纹模型安装失败"));
                               }
                             } catch (...) {
                               outcome->completeError(std::current_exception());
                             }
                           },
                           [outcome](std::exception_ptr error) { outcome->completeError(error); },
                           [outcome] {
                             // A stream that closes without a final event has to end the wait as
                             // well, or the coroutine would never resume.
                             outcome->completeError(std::make_exception_ptr(
                                 core::services::StateError(QStringLiteral("声纹模型下载流提前结束"))));
                           });
  } catch (...) {
    // A call that throws before there is a subscription takes the same path as a stream error, so
    // the code below handles both alike.
    outcome->completeError(std::current_exception());
  }

  std::exception_ptr failure;
  Outcome result = Outcome::interrupted;
  try {
    result = co_await outcome->wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // Needed after an interruption or a rejected event, when the stream may still be running.
  subscription.cancel();
  if (!failure && result == Outcome::completed) {
    if (alive.isAlive() && isCurrent()) {
      // Reads the node's view of the newly installed model, and also takes the page out of the
      // mutating phase.
      co_await reload();
    }
    co_return;
  }
  if (!failure) {
    // Someone else owns the state now (a reload, another scope); the model may not be installed.
    throw core::services::StateError(QStringLiteral("声纹模型下载已中断"));
  }
  // The generation is checked too, so that this message doesn't land on the state of a newer load.
  // The caller gets the exception either way.
  if (alive.isAlive() && isCurrent() && generation == *counter) {
    setState(state().copyWith(
        {.phase = VoiceIdentityPhase::failed, .error = core::services::publicErrorMessage(failure)}));
  }
  std::rethrow_exception(failure);
}

}  // namespace features::identity

namespace features::identity {

// There is one controller per scope, disposed once it is no longer used; the callback set in
// build() then stops a running download.
const core::state::Family<core::state::NotifierProvider<VoiceIdentityPageController>,
                          core::services::ProfileIdentityScope>
    voiceIdentityPageProvider({.name = "voiceIdentityPageProvider", .autoDispose = true});

}  // namespace features::identity
