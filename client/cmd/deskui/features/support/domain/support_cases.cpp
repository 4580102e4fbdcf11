/*
 * Loads, opens and acknowledges the support cases of the signed-in session. A load fetches both
 * roles, reports the outcome to the shared polling state and then publishes both lists together
 * with the inbox counts. Each method takes a token before it awaits and checks it afterwards, so
 * an answer that outlives its session is dropped.
 */
#include "features/support/domain/support_cases.h"

#include "features/support/domain/support_inbox.h"
#include "features/support/domain/support_polling.h"
#include "features/support/domain/support_repository.h"

namespace features::support {

QCoro::Task<> SupportCasesNotifier::load(bool silent) {
  if (state().loading || !signedIn()) {
    co_return;
  }
  const auto polling = ref().read(supportPollingProvider);
  // Only silent loads wait for the schedule; a load the user asked for goes out even after polling
  // has stopped.
  if (silent && polling && !polling->due()) {
    co_return;
  }
  auto alive = token();
  auto next = state();
  next.loading = true;
  if (!silent) next.failure = nullptr;
  setState(next);
  const auto repository = ref().read(supportRepositoryProvider);
  std::exception_ptr failure;
  QList<SupportCase> mine;
  QList<SupportCase> received;
  try {
    // Both listings start before either is awaited, so the two lists change together.
    auto reporter = listAllSupportCases(repository, SupportCaseDeliveryRole::reporter);
    auto target = listAllSupportCases(repository, SupportCaseDeliveryRole::target);
    mine = co_await std::move(reporter);
    received = co_await std::move(target);
    // Reached only when both listings worked; one failure counts the whole load as failed.
    if (polling) polling->answered();
  } catch (...) {
    failure = std::current_exception();
    if (polling) polling->failed(failure);
  }
  if (!alive.isAlive()) {
    co_return;
  }
  // The state is read again because it may have changed during the awaits; writing back the
  // earlier copy would undo that.
  auto done = state();
  done.loading = false;
  if (failure) {
    // The failure of a silent load is not shown, and the lists stay as they were.
    if (!silent) done.failure = failure;
  } else {
    done.mine = std::move(mine);
    done.received = std::move(received);
    done.failure = nullptr;
    ref().read(supportInboxProvider.notifier()).updateFromCases(done.mine, done.received);
  }
  setState(std::move(done));
}

QCoro::Task<std::optional<SupportCaseDetail>> SupportCasesNotifier::detail(SupportCase supportCase) {
  if (!signedIn()) {
    co_return std::nullopt;
  }
  auto alive = token();
  const auto repository = ref().read(supportRepositoryProvider);
  auto found = co_await repository->getCase(supportCase.caseId, supportCase.deliveryRole);
  if (!alive.isAlive() || !found.found) {
    co_return std::nullopt;
  }
  co_return found;
}

QCoro::Task<> SupportCasesNotifier::acknowledge(SupportCase shown) {
  if (!signedIn()) {
    co_return;
  }
  auto alive = token();
  const auto repository = ref().read(supportRepositoryProvider);
  // A failure here leaves through the returned task, so the lists are not loaded again.
  co_await repository->acknowledge(shown.caseId, shown.deliveryRole, shown.statusRevision);
  if (!alive.isAlive()) {
    co_return;
  }
  co_await load();
}

const core::state::NotifierProvider<SupportCasesNotifier> supportCasesProvider(
    {.name = "supportCasesProvider", .sessionScoped = true});

}  // namespace features::support
