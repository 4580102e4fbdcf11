#pragma once

// Reads the market catalogue page by page and accepts it only as one consistent snapshot.

#include "vantrel/client/plugins/management/market.pb.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace features::plugin_manager {

// fetchPage(page, pageSize) answers one page; checkPage throws when the page reports a failure.
// Pages of 100 from 1 on, until the distinct entries reach the first page's total; every page
// must add an entry. Breaks of the rules fail with core::services::StateError naming the break; the
// page cap, or a total past it, with core::paging::PagingFailure.
QCoro::Task<std::vector<vantrel::client::plugins::management::MarketPluginInfo>> collectMarketPluginPages(
    std::function<QCoro::Task<vantrel::client::plugins::management::ListMarketPluginsResponse>(int, int)> fetchPage,
    std::function<void(const vantrel::client::plugins::management::ListMarketPluginsResponse&)> checkPage);

}  // namespace features::plugin_manager
