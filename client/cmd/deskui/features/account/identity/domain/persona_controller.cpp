#include "features/account/identity/domain/persona_controller.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_identity_gateway.h"

#include <QUuid>

namespace features::identity {

bool samePersonaSnapshot(const PersonaSnapshot& a, const PersonaSnapshot& b) {
  return a.scope == b.scope && a.revision == b.revision && a.digestSha256 == b.digestSha256 && a.draft == b.draft &&
         a.updatedAt == b.updatedAt;
}

PersonaState PersonaController::build() {
  ref().onDispose([this] {
    ++requestGeneration_;
    reopens_.stop();
  });
  // Each opening reads the persona first (from the node agent that answers now), then follows it
  // from the revision read. Past any end the watch goes on at its longest wait while the page shows.
  auto alive = token();
  reopens_.setHooks({.open = [this](const core::connection::StreamKey& key) { openWatch(key); },
                     .read =
                         [this, alive] {
                           if (alive.isAlive()) (void)readThenFollow();
                         }});
  reopens_.followReturns(ref());
  // Loaded in a later turn: publishing from inside build is not allowed.
  core::async::post([this, alive] {
    if (alive.isAlive()) {
      reload();
    }
  });
  return PersonaState{};
}

bool PersonaController::isCurrent() {
  return token().isAlive() && ref().read(core::services::profileIdentityScopeProvider) == scope_;
}

QCoro::Task<void> PersonaController::reload() {
  auto alive = token();
  reopens_.restart();
  const auto read = read_;
  if (read) co_await read->wait();
}

QCoro::Task<void> PersonaController::readThenFollow() {
  auto alive = token();
  const quint64 generation = ++requestGeneration_;
  const auto done = std::make_shared<core::async::Completer<void>>();
  read_ = done;
  if (!isCurrent()) {
    reopens_.stop();
    done->complete();
    co_return;
  }
  setState(PersonaState{});
  const auto gateway = ref().read(profileIdentityGatewayProvider);
  const auto scope = scope_;
  std::exception_ptr failure;
  try {
    auto snapshot = co_await gateway->getPersona(scope);
    if (!alive.isAlive() || !isCurrent() || generation != requestGeneration_) {
      done->complete();
      co_return;
    }
    setState(PersonaState{.phase = PersonaPhase::ready, .snapshot = std::move(snapshot)});
    reopens_.follow();
    done->complete();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.isAlive() && isCurrent() && generation == requestGeneration_) {
    // The read's failure is the last step of the row, as the watch's end is.
    reopens_.hold();
    setState(PersonaState{.phase = PersonaPhase::failed, .error = failure});
  }
  done->complete();
}

void PersonaController::openWatch(const core::connection::StreamKey& key) {
  const quint64 generation = requestGeneration_;
  const auto& shown = state().snapshot;
  if (!shown) return;
  const auto gateway = ref().read(profileIdentityGatewayProvider);
  // The watch's events reach this controller only while its reopener (a member) is there.
  reopens_.listen(gateway->watchPersona(key, scope_, shown->revision),
                  core::async::StreamHandlers<PersonaSnapshot>{
                      .onData = [this,
                                 generation](const PersonaSnapshot& incoming) { acceptWatch(incoming, generation); },
                      .onError =
                          [this, generation](std::exception_ptr error) {
                            if (isCurrent() && generation == requestGeneration_) {
                              reopens_.hold();
                              setState(PersonaState{.phase = PersonaPhase::failed, .snapshot = state().snapshot,
                                                    .error = std::move(error), .watchStopped = true});
                            }
                          },
                      // An end is the last step of its row, as a failure is: past it the persona is read
                      // again and followed anew at the longest wait while the page shows, and a reload,
                      // the node agent's return or a sign-in do so at once.
                      .onDone =
                          [this, generation] {
                            if (isCurrent() && generation == requestGeneration_) {
                              reopens_.hold();
                              auto next = state();
                              next.watchStopped = true;
                              setState(std::move(next));
                            }
                          }});
}

void PersonaController::acceptWatch(const PersonaSnapshot& incoming, quint64 generation) {
  if (!isCurrent() || generation != requestGeneration_) {
    return;
  }
  const auto& current = state().snapshot;
  if (current && incoming.revision < current->revision) {
    return;
  }
  if (!current || incoming.revision != current->revision) {
    setState(PersonaState{.phase = PersonaPhase::ready, .snapshot = incoming, .watchStopped = state().watchStopped});
    return;
  }
  if (samePersonaSnapshot(*current, incoming)) {
    return;
  }
  // One revision cannot name two personas.
  setState(PersonaState{.phase = PersonaPhase::failed, .snapshot = current,
                        .error = std::make_exception_ptr(
                            IdentityFailure(IdentityFailureReason::protocolViolation, QString())),
                        .watchStopped = state().watchStopped});
}

QCoro::Task<bool> PersonaController::save(PersonaDraft draft, qint64 baseRevision) {
  auto alive = token();
  if (!isCurrent()) {
    co_return false;
  }
  const auto base = state().snapshot;
  if (!base || draft.validate()) {
    co_return false;
  }
  if (base->revision != baseRevision) {
    // The persona moved on since the draft was built (another device, a watch event).
    setState(PersonaState{.phase = PersonaPhase::conflict, .snapshot = base,
                          .error = std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict, QString())),
                          .watchStopped = state().watchStopped});
    co_return false;
  }
  // The window's close waits for the save, whether or not its page is still shown; one the node
  // agent did not store keeps the window open.
  core::async::HeldSave held;
  setState(PersonaState{.phase = PersonaPhase::saving, .snapshot = base, .watchStopped = state().watchStopped});
  const auto gateway = ref().read(profileIdentityGatewayProvider);
  const auto scope = scope_;
  const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::exception_ptr failure;
  try {
    auto saved = co_await gateway->updatePersona(scope, std::move(draft), baseRevision, requestId);
    if (!alive.isAlive() || !isCurrent()) {
      co_return false;
    }
    setState(PersonaState{.phase = PersonaPhase::ready, .snapshot = std::move(saved), .watchStopped = state().watchStopped});
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  held.fail();
  if (!alive.isAlive() || !isCurrent()) {
    co_return false;
  }
  // A watch may have moved the persona on during the save; keep what is known now.
  const auto kept = state().snapshot;
  const bool stopped = state().watchStopped;
  try {
    std::rethrow_exception(failure);
  } catch (const IdentityFailure& identity) {
    if (identity.reason() == IdentityFailureReason::profileGenerationMismatch) {
      setState(PersonaState{.phase = PersonaPhase::failed, .error = failure, .watchStopped = stopped});
    } else if (identity.reason() == IdentityFailureReason::revisionConflict) {
      setState(PersonaState{.phase = PersonaPhase::conflict, .snapshot = kept, .error = failure, .watchStopped = stopped});
    } else {
      setState(PersonaState{.phase = PersonaPhase::failed, .snapshot = kept, .error = failure, .watchStopped = stopped});
    }
  } catch (...) {
    setState(PersonaState{.phase = PersonaPhase::failed, .snapshot = kept, .error = failure, .watchStopped = stopped});
  }
  co_return false;
}

}  // namespace features::identity

namespace features::identity {

const core::state::Family<core::state::NotifierProvider<PersonaController>, core::services::ProfileIdentityScope>
    personaProvider({.name = "personaProvider", .sessionScoped = true});

}  // namespace features::identity
