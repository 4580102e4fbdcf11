#pragma once

// How the support lists are asked on a timer (the inbox button's, the support page's) when the
// node agent does not answer them: after a failed listing the timer asks again only once the one
// reconnect schedule's wait is over, and its end, or a node agent that has no support service
// (UNIMPLEMENTED), stops the timer's asks until the node agent returns or another session starts.
// What the user asks (a press, a retry, a tab opened, a sign-in) is asked at once; its answer
// counts as well.

#include "core/paging/reopen_policy.h"
#include "core/state/state.h"

#include <chrono>
#include <exception>
#include <memory>

namespace features::support {

class SupportPolling final {
 public:
  // The first wait is the timer's own interval; each further one twice the last.
  static constexpr core::paging::ReopenSchedule kSchedule{.first = std::chrono::seconds(30),
                                                          .longest = std::chrono::minutes(4),
                                                          .maxReopens = 4,
                                                          .cleanStretch = std::chrono::hours(1),
                                                          .growth = core::paging::ReopenGrowth::doubling};

  // Whether a tick of a timer asks now.
  [[nodiscard]] bool due() const;
  // The timer's asks stopped: the schedule ended, or the node agent has no support service.
  [[nodiscard]] bool stopped() const { return stopped_; }
  void answered();
  void failed(const std::exception_ptr& error);
  void nodeAgentReturned();

 private:
  core::paging::ReopenPolicy policy_{QStringLiteral("ListSupportCases"), kSchedule};
  std::chrono::milliseconds dueAt_{0};
  bool stopped_ = false;
};

// One per session, shared by the inbox and the page; the node agent's returns start it again.
extern const core::state::Provider<std::shared_ptr<SupportPolling>> supportPollingProvider;

}  // namespace features::support
