/*
 * Reports an opened search result through the behaviour gateway and reduces the outcome to true or
 * false. A malformed impression id or a scope that is no longer current ends the call before
 * anything is sent; an exception from the gateway is logged and becomes false.
 */
#include "features/knowledge/search/domain/search_click_reporter.h"

#include "core/log/log.h"
#include "features/knowledge/search/domain/search_behavior.h"

#include <QUuid>

namespace features::search {

namespace {
const core::log::TaggedLogger& searchClickReporterLogger() {
  static const core::log::TaggedLogger instance(QStringLiteral("SearchClick"));
  return instance;
}
}  // namespace

QCoro::Task<bool> SearchClickReporterImpl::record(core::services::ProfileIdentityScope scope, QString impressionId) {
  if (impressionId.isEmpty() || impressionId != impressionId.trimmed()) co_return false;
  // A click on results of an earlier profile or generation is not reported.
  if (ref_.read(core::services::profileIdentityScopeProvider) != scope) co_return false;
  try {
    const auto gateway = ref_.read(searchBehaviorGatewayProvider);
    // Each click carries a new request id, so two clicks on the same impression remain separate
    // requests.
    co_await gateway->recordClick(impressionId, QUuid::createUuid().toString(QUuid::WithoutBraces), scope);
    co_return true;
  } catch (const std::exception& e) {
    searchClickReporterLogger().w(QStringLiteral("知识库搜索点击上报失败"), core::log::LogError::of(e), true);
  }
  co_return false;
}

}  // namespace features::search

namespace features::search {

const core::state::Provider<std::shared_ptr<SearchClickReporter>> searchClickReporterProvider(
    [](core::state::Ref& ref) -> std::shared_ptr<SearchClickReporter> {
      // The reporter keeps the Ref and reads scope and gateway on each record(), so it follows a
      // profile change without being rebuilt.
      return std::make_shared<SearchClickReporterImpl>(ref);
    },
    {.name = "searchClickReporterProvider"});

}  // namespace features::search
