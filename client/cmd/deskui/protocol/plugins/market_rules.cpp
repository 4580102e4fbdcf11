/*
 * Collects a market listing that arrives in pages into one list and gives up on the first sign
 * that the pages do not belong together. accept() checks a page against its request number and
 * against the total and catalogue kept from earlier pages, then adds the entries by id. The count
 * of distinct ids, not a page number, decides when the listing is complete.
 */
#include "protocol/plugins/market_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::plugins {

using protocol::common::deterministicBytes;
using protocol::common::fromStd;
using protocol::common::isFailureCode;

MarketListingReader::Step MarketListingReader::fail(QString why) {
  // why must not be empty: accept() tells a failed listing from a complete one only by whether
  // failure_ has text. Entries gathered so far stay in entries_.
  done_ = true;
  failure_ = std::move(why);
  return Step::Failed;
}

MarketListingReader::Step MarketListingReader::accept(const pm::ListMarketPluginsResponse& page) {
  if (done_) {
    return failure_.isEmpty() ? Step::Complete : Step::Failed;
  }
  if (page.has_error() && isFailureCode(page.error())) {
    return fail(QStringLiteral("插件市场分页返回失败"));
  }
  if (page.page() != nextPage_ || page.page_size() <= 0 || page.total() < 0 || !page.has_catalog()) {
    return fail(QStringLiteral("插件市场分页元数据无效"));
  }
  if (total_ && *total_ != page.total()) {
    return fail(QStringLiteral("插件市场分页期间总数漂移"));
  }
  // Serialized deterministically so that equal catalogues compare equal as bytes.
  const QByteArray catalog = deterministicBytes(page.catalog());
  if (catalog_ && *catalog_ != catalog) {
    return fail(QStringLiteral("插件市场分页期间目录快照漂移"));
  }
  total_ = page.total();
  catalog_ = catalog;

  int added = 0;
  for (const auto& entry : page.plugins()) {
    const QString id = fromStd(entry.info().plugin_id());
    if (id.isEmpty() || core::utils::trimmed(id) != id) {
      return fail(QStringLiteral("插件市场返回非规范 canonical ID"));
    }
    // A repeated id is tolerated only with identical content; it is neither stored nor counted
    // again.
    const QByteArray bytes = deterministicBytes(entry);
    const auto known = seen_.constFind(id);
    if (known != seen_.constEnd()) {
      if (*known != bytes) {
        return fail(QStringLiteral("插件市场同 ID 内容漂移：") + id);
      }
      continue;
    }
    seen_.insert(id, bytes);
    entries_.push_back(entry);
    ++added;
  }
  if (seen_.size() > *total_) {
    return fail(QStringLiteral("插件市场完整目录数量不一致"));
  }
  // With total 0 this already holds on page one, so an empty market does not trip the progress
  // check below.
  if (seen_.size() == *total_) {
    done_ = true;
    return Step::Complete;
  }
  // A page before the last that brings nothing new would make the reader loop forever.
  if (added == 0) {
    return fail(QStringLiteral("插件市场分页未前进"));
  }
  ++nextPage_;
  return Step::NeedNextPage;
}

}  // namespace protocol::plugins
