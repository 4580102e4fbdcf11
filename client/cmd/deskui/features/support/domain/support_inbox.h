#pragma once

// How many support cases wait for the user to read them: the cases the user filed and the cases
// about the user, counted apart. The top-bar button and the support page drive it; it starts no
// timer of its own.

#include "core/state/state.h"
#include "features/support/domain/support_case.h"

#include <QCoroTask>

namespace features::support {

struct SupportInboxState final {
  int reporterUnacknowledged = 0;
  int targetUnacknowledged = 0;
  bool loading = false;
  // The badge total, kept with the two counts by every way of making a state.
  int unreadCount = 0;

  [[nodiscard]] static SupportInboxState of(int reporter, int target, bool loading) {
    return {reporter, target, loading, reporter + target};
  }
  [[nodiscard]] SupportInboxState copyWith(bool nextLoading) const {
    return of(reporterUnacknowledged, targetUnacknowledged, nextLoading);
  }
  [[nodiscard]] int total() const { return unreadCount; }
  bool operator==(const SupportInboxState&) const = default;
};

class SupportInboxNotifier final : public core::state::Notifier<SupportInboxState> {
 public:
  // The counts belong to the session: a sign-out sets them to zero at once.
  SupportInboxState build() override;
  // Re-reads both lists while signed in; one refresh at a time, never throws, and a failure
  // keeps the counts. An answer that comes after a sign-out changes nothing.
  QCoro::Task<> refresh();
  // A refresh a timer asks: only when the lists' polling is due (support_polling.h).
  QCoro::Task<> refreshOnSchedule();
  // Counts the unacknowledged cases of each list, so the badge follows what the page shows; none
  // while signed out.
  void updateFromCases(const QList<SupportCase>& reporter, const QList<SupportCase>& target);
  void clear() { setState({}); }

 private:
  bool refreshing_ = false;
};

extern const core::state::NotifierProvider<SupportInboxNotifier> supportInboxProvider;

}  // namespace features::support
