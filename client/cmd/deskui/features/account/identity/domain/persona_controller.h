#pragma once

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/persona.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace features::identity {

enum class PersonaPhase { loading, ready, saving, conflict, failed };

struct PersonaState {
  PersonaPhase phase = PersonaPhase::loading;
  std::optional<PersonaSnapshot> snapshot;
  // The thrown failure of the last load, save or watch event: IdentityFailure, a public transport
  // failure or the connector's state error.
  std::exception_ptr error;
  // The watch stopped (it ended or failed): the page says the persona shown no longer follows the
  // node agent; it is read again and followed anew at the watch's longest wait while the page shows,
  // or at once on a reload.
  bool watchStopped = false;

  friend bool operator==(const PersonaState&, const PersonaState&) = default;
};

// The agent persona of one profile scope: loaded, followed through the agent's watch, and saved
// against the revision it was based on, so a stale save becomes a conflict the user can reload.
class PersonaController final : public core::state::Notifier<PersonaState> {
 public:
  explicit PersonaController(core::services::ProfileIdentityScope scope) : scope_(std::move(scope)) {}

  PersonaState build() override;

  // Loads again and restarts the watch; failures go into the state.
  QCoro::Task<void> reload();
  // True when the agent stored the draft and this scope is still current. The draft is checked
  // as given: callers normalise it first. It is sent against baseRevision, the revision the draft
  // was built on: when a newer one is known already, the save is a conflict and nothing is sent,
  // so another place's change is never overwritten unseen.
  QCoro::Task<bool> save(PersonaDraft draft, qint64 baseRevision);

  [[nodiscard]] const core::services::ProfileIdentityScope& scope() const { return scope_; }

 private:
  [[nodiscard]] bool isCurrent();
  void acceptWatch(const PersonaSnapshot& incoming, quint64 generation);

  QCoro::Task<void> readThenFollow();
  void openWatch(const core::connection::StreamKey& key);

  core::services::ProfileIdentityScope scope_;
  // Each end of the watch is the last step of its row: past it the persona is read and followed anew
  // every 30 s while its page shows it.
  core::connection::WatchReopener reopens_{QStringLiteral("WatchPersona"),
                                           {.first = std::chrono::seconds(30),
                                            .longest = std::chrono::seconds(30),
                                            .maxReopens = 0,
                                            .cleanStretch = std::chrono::seconds(30)}};
  // The read of the opening under way: a reload waits for it.
  std::shared_ptr<core::async::Completer<void>> read_;
  quint64 requestGeneration_ = 0;
};

// Two snapshots name the same persona: scope, revision, digest, every draft field and the time.
[[nodiscard]] bool samePersonaSnapshot(const PersonaSnapshot& a, const PersonaSnapshot& b);

extern const core::state::Family<core::state::NotifierProvider<PersonaController>, core::services::ProfileIdentityScope>
    personaProvider;

}  // namespace features::identity
