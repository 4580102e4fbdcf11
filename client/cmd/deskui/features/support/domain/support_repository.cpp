#include "features/support/domain/support_repository.h"

#include "core/utils/text_rules.h"

#include <QSet>

namespace features::support {

QCoro::Task<QList<SupportCase>> listAllSupportCases(std::shared_ptr<SupportRepository> repository,
                                                    SupportCaseDeliveryRole deliveryRole) {
  QList<SupportCase> cases;
  QSet<QString> seen;
  QString token;
  while (true) {
    const auto page = co_await repository->listCases(deliveryRole, token);
    cases.append(page.cases);
    token = core::utils::trimmed(page.nextPageToken);
    if (!page.hasMore || token.isEmpty() || seen.contains(token)) {
      break;
    }
    seen.insert(token);
  }
  co_return cases;
}

}  // namespace features::support
