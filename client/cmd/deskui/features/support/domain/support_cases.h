#pragma once

// The cases the support page lists: those the user filed and those about the user. They belong to
// the session: a sign-out takes both lists off the page, and signed out nothing is listed, opened
// or acknowledged.

#include "core/state/state.h"
#include "features/support/domain/support_case.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace features::support {

struct SupportCaseLists final {
  QList<SupportCase> mine;
  QList<SupportCase> received;
  bool loading = false;
  // The listing that failed where the page asked to hear of it; none once one worked.
  std::exception_ptr failure;

  bool operator==(const SupportCaseLists&) const = default;
};

class SupportCasesNotifier final : public core::state::Notifier<SupportCaseLists> {
 public:
  SupportCaseLists build() override { return {}; }
  // Lists both roles, one listing at a time. A silent one (a timer's) keeps what is listed when it
  // fails and says nothing, and asks only when the lists' polling is due (support_polling.h). The
  // inbox's counts follow what is listed.
  QCoro::Task<> load(bool silent = false);
  // The case to show, read afresh; none when it is not found or the session ended meanwhile.
  QCoro::Task<std::optional<SupportCaseDetail>> detail(SupportCase supportCase);
  // Marks a shown case read in the session that showed it, then lists again.
  QCoro::Task<> acknowledge(SupportCase shown);
};

extern const core::state::NotifierProvider<SupportCasesNotifier> supportCasesProvider;

}  // namespace features::support
