/*
 * Walks the market listing one page at a time and returns the entries only when the reader
 * declares the listing complete. For each page the caller's check runs first, then the reader
 * judges it and decides between another page, the end and a failure. A failure at any step leaves
 * by exception, so no partial list is returned.
 */
#include "features/plugins/data/market_paging.h"

#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "protocol/plugins/market_rules.h"

#include <memory>

namespace features::plugin_manager {

namespace pm = vantrel::client::plugins::management;

namespace {

using Reader = protocol::plugins::MarketListingReader;

const QString kListing = QStringLiteral("ListMarketPlugins");

}  // namespace

QCoro::Task<std::vector<pm::MarketPluginInfo>> collectMarketPluginPages(
    std::function<QCoro::Task<pm::ListMarketPluginsResponse>(int, int)> fetchPage,
    std::function<void(const pm::ListMarketPluginsResponse&)> checkPage) {
  const auto reader = std::make_shared<Reader>();
  // Captures the parameter by reference, which holds because the walk is awaited before this
  // coroutine's frame ends. No cursor yet means page 1.
  auto fetch = [&fetchPage](const std::optional<std::int64_t>& page) {
    return fetchPage(static_cast<int>(page.value_or(1)), Reader::kMarketPageSize);
  };
  auto next = [&checkPage, reader](const pm::ListMarketPluginsResponse& response) -> std::optional<std::int64_t> {
    checkPage(response);
    switch (reader->accept(response)) {
      case Reader::Step::NeedNextPage:
        // A total the cap could never reach is refused before a second page is asked for.
        if (response.total() > static_cast<std::int64_t>(core::paging::kMaxPages) * Reader::kMarketPageSize) {
          // The limit compared above is formed in 64 bits, and a total equal to it still passes.
          throw core::paging::PagingFailure(core::paging::PagingFailureCause::tooManyPages, kListing,
                                            core::paging::kMaxPages);
        }
        return reader->nextPage();
      case Reader::Step::Complete:
        return std::nullopt;
      case Reader::Step::Failed:
        break;
    }
    throw core::services::StateError(reader->failure());
  };
  // The reader keeps the entries, once each, as it accepts a page.
  auto take = [](const pm::ListMarketPluginsResponse&) {};
  co_await core::paging::walkPages(core::paging::SequenceCursor(kListing), fetch, next, take);
  co_return reader->entries();
}

}  // namespace features::plugin_manager
