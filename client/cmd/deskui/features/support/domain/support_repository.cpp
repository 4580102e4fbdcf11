/*
 * Joins the pages of one role's cases into a single list by following the page tokens until none
 * is left.
 */
#include "features/support/domain/support_repository.h"

#include "core/paging/pager.h"


namespace features::support {

QCoro::Task<QList<SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                    SupportCaseDeliveryRole deliveryRole) {
  QList<SupportCase> cases;
  // The lambdas refer to locals of this coroutine, which stay valid because the walk is awaited
  // here. A page without hasMore gives an empty token, so any token it carries is ignored.
  co_await core::paging::walkPages(
      QStringLiteral("listSupportCases"),
      [&repository, deliveryRole](QString token) { return repository->listCases(deliveryRole, token); },
      [](const SupportCasePage& page) { return page.hasMore ? core::paging::trimmedToken(QStringLiteral("listSupportCases"), page.nextPageToken) : QString(); },
      [&cases](const SupportCasePage& page) { cases.append(page.cases); });
  co_return cases;
}

}  // namespace features::support
