#include "features/support/domain/support_inbox.h"

#include "core/async/combinators.h"
#include "core/connection/connection_providers.h"
#include "features/support/domain/support_polling.h"
#include "features/support/domain/support_repository.h"

#include <algorithm>

namespace features::support {

namespace {

int unacknowledged(const QList<SupportCase>& cases) {
  return static_cast<int>(std::count_if(cases.begin(), cases.end(), [](const auto& c) { return !c.acknowledged; }));
}

}  // namespace

void SupportInboxNotifier::updateFromCases(const QList<SupportCase>& reporter, const QList<SupportCase>& target) {
  if (!signedIn()) return;
  setState(SupportInboxState::of(unacknowledged(reporter), unacknowledged(target), state().loading));
}

SupportInboxState SupportInboxNotifier::build() {
  // A refresh of the session before is superseded with it.
  refreshing_ = false;
  return {};
}

QCoro::Task<> SupportInboxNotifier::refresh() {
  // Nor of a new node agent process before it said whose account it holds.
  if (refreshing_ || !signedIn() || ref().read(core::connection::nodeAgentConnectorProvider)->returnHeld()) {
    co_return;
  }
  auto alive = token();
  refreshing_ = true;
  setState(state().copyWith(true));
  const auto polling = ref().read(supportPollingProvider);
  try {
    auto repository = ref().read(supportRepositoryProvider);
    // Both listings start before either is awaited, so the counts change together.
    auto mine = listAllSupportCases(repository, SupportCaseDeliveryRole::reporter);
    auto received = listAllSupportCases(repository, SupportCaseDeliveryRole::target);
    const auto reporter = co_await std::move(mine);
    const auto target = co_await std::move(received);
    if (polling) polling->answered();
    if (alive.isCurrent()) {
      updateFromCases(reporter, target);
    }
  } catch (...) {
    // The call path has logged what deserved it; the inbox keeps its counts.
    if (polling) polling->failed(std::current_exception());
  }
  if (alive.isCurrent()) {
    refreshing_ = false;
    setState(state().copyWith(false));
  }
}

QCoro::Task<> SupportInboxNotifier::refreshOnSchedule() {
  if (!signedIn()) {
    co_return;
  }
  const auto polling = ref().read(supportPollingProvider);
  if (polling && !polling->due()) {
    co_return;
  }
  co_await refresh();
}

}  // namespace features::support

namespace features::support {

const core::state::NotifierProvider<SupportInboxNotifier> supportInboxProvider(
    {.name = "supportInboxProvider", .sessionScoped = true});

}  // namespace features::support
