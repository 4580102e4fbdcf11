#include "features/plugins/data/market_paging.h"

#include "core/services/state_error.h"
#include "protocol/plugins/market_rules.h"

namespace features::plugin_manager {

namespace pm = vantrel::client::plugins::management;

QCoro::Task<std::vector<pm::MarketPluginInfo>> collectMarketPluginPages(
    std::function<QCoro::Task<pm::ListMarketPluginsResponse>(int, int)> fetchPage,
    std::function<void(const pm::ListMarketPluginsResponse&)> checkPage) {
  protocol::plugins::MarketListingReader reader;
  for (;;) {
    const int page = reader.nextPage();
    const auto response = co_await fetchPage(page, protocol::plugins::MarketListingReader::kMarketPageSize);
    checkPage(response);
    switch (reader.accept(response)) {
      case protocol::plugins::MarketListingReader::Step::NeedNextPage:
        continue;
      case protocol::plugins::MarketListingReader::Step::Complete: {
        std::vector<pm::MarketPluginInfo> entries = reader.entries();
        co_return entries;
      }
      case protocol::plugins::MarketListingReader::Step::Failed:
        throw core::services::StateError(reader.failure());
    }
  }
}

}  // namespace features::plugin_manager
