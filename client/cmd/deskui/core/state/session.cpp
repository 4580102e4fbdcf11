/*
 * Ties an element's builds to the signed-in session, which by default is one fixed session.
 */
#include "core/state/session.h"

namespace core::state {

bool Ref::signedIn() { return read(sessionScopeProvider).has_value(); }

bool Ref::sessionScoped() const { return self().sessionScoped(); }

const Provider<std::optional<SessionScope>> sessionScopeProvider(
    [](Ref&) { return std::optional<SessionScope>(SessionScope{1}); }, {.name = "sessionScopeProvider"});

namespace detail {

void ElementBase::followSession() {
  std::optional<std::uint64_t> now;
  try {
    Ref ref(weak_from_this(), generation_);
    if (const auto session = ref.watch(sessionScopeProvider)) {
      now = session->generation;
    }
  } catch (const std::exception&) {
    // A session that cannot be told holds nothing: signed out.
  }
  // The first generation only records the session. Later a sign-in from signed out also moves the
  // epoch, but sessionEnded() runs only if there was a session before.
  if (generation_ > 1 && now != session_) {
    ++sessionEpoch_;
    if (session_) {
      sessionEnded();
    }
  }
  session_ = now;
}

}  // namespace detail

}  // namespace core::state
