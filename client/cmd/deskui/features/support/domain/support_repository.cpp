#include "features/support/domain/support_repository.h"

#include "core/paging/pager.h"
#include "core/utils/text_rules.h"


namespace features::support {

QCoro::Task<QList<SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                    SupportCaseDeliveryRole deliveryRole) {
  QList<SupportCase> cases;
  co_await core::paging::walkPages(
      QStringLiteral("listSupportCases"),
      [&repository, deliveryRole](QString token) { return repository->listCases(deliveryRole, token); },
      [&cases](const SupportCasePage& page) {
        cases.append(page.cases);
        return page.hasMore ? core::utils::trimmed(page.nextPageToken) : QString();
      });
  co_return cases;
}

}  // namespace features::support
