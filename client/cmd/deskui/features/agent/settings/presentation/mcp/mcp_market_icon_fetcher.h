#pragma once

// Fetches market icons over the network: the host's addresses are resolved first and the fetch goes
// ahead only when every one of them is public; redirects are refused, the body is cut off past
// its cap, and a slow server is given up after ten seconds.

#include "features/agent/settings/presentation/mcp/mcp_market_icons.h"

#include <QHostAddress>
#include <QList>

namespace features::agent {

// The addresses of a host name, none when it cannot be resolved.
using MarketIconResolver = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;

[[nodiscard]] MarketIconResolver systemMarketIconResolver();
[[nodiscard]] MarketIconFetcher networkMarketIconFetcher(MarketIconResolver resolve = systemMarketIconResolver());

}  // namespace features::agent
