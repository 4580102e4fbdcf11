/*
 * Drives MarketListingReader with hand-built pages through complete, continuing and failing
 * listings. The helpers build pages that satisfy the reader's metadata checks by default, so a
 * test changes just the property it is about. Readers are fed in page order because each answer is
 * judged against what the earlier pages left behind.
 */
#include <gtest/gtest.h>

#include "protocol/plugins/market_rules.h"

namespace {

using namespace protocol::plugins;
namespace pm = vantrel::client::plugins::management;
using Step = MarketListingReader::Step;

pm::MarketPluginInfo entry(const std::string& id, const std::string& version = "1.0") {
  pm::MarketPluginInfo info;
  info.mutable_info()->set_plugin_id(id);
  info.mutable_info()->set_version(version);
  return info;
}

// Catalogue and page size are filled in because the reader refuses a page without them; a
// different revision stands for a catalogue that changed between pages.
pm::ListMarketPluginsResponse page(int number, int total, std::vector<pm::MarketPluginInfo> entries,
                                   const std::string& revision = "r1") {
  pm::ListMarketPluginsResponse response;
  response.set_page(number);
  response.set_page_size(MarketListingReader::kMarketPageSize);
  response.set_total(total);
  response.mutable_catalog()->set_revision_sha256(revision);
  for (auto& e : entries) {
    *response.add_plugins() = std::move(e);
  }
  return response;
}

// Ids run from p<from> to p<from + count - 1>, so neighbouring ranges such as (0, 100) and (100,
// 100) share no id.
std::vector<pm::MarketPluginInfo> entries(int from, int count) {
  std::vector<pm::MarketPluginInfo> out;
  for (int i = from; i < from + count; ++i) {
    out.push_back(entry("p" + std::to_string(i)));
  }
  return out;
}

TEST(MarketListing, EmptyMarketEndsAfterPageOne) {
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(page(1, 0, {})), Step::Complete);
  EXPECT_TRUE(reader.entries().empty());
}

TEST(MarketListing, TwoHundredFiftyEntriesTakeThreePages) {
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(page(1, 250, entries(0, 100))), Step::NeedNextPage);
  EXPECT_EQ(reader.nextPage(), 2);
  EXPECT_EQ(reader.accept(page(2, 250, entries(100, 100))), Step::NeedNextPage);
  // 100 + 100 + 50 distinct ids reach the total of 250, so the short third page ends the listing.
  EXPECT_EQ(reader.accept(page(3, 250, entries(200, 50))), Step::Complete);
  EXPECT_EQ(reader.entries().size(), 250u);
}

TEST(MarketListing, RepeatedEntryCountsOnceOnlyWithIdenticalContent) {
  MarketListingReader same;
  ASSERT_EQ(same.accept(page(1, 3, {entry("a"), entry("b")})), Step::NeedNextPage);
  // b arrives twice but counts once: a, b and c make the 3 of the total.
  EXPECT_EQ(same.accept(page(2, 3, {entry("b"), entry("c")})), Step::Complete);
  EXPECT_EQ(same.entries().size(), 3u);

  MarketListingReader changed;
  ASSERT_EQ(changed.accept(page(1, 3, {entry("a"), entry("b")})), Step::NeedNextPage);
  EXPECT_EQ(changed.accept(page(2, 3, {entry("b", "2.0"), entry("c")})), Step::Failed);
}

TEST(MarketListing, BrokenPagesFailTheListing) {
  // Each row is a second page after one that held a and b of 5, and breaks one rule. The first row
  // brings only a known id, so the reader would otherwise ask for pages without end.
  const struct {
    const char* name;
    pm::ListMarketPluginsResponse second;
  } cases[] = {
      {"only known ids", page(2, 5, {entry("a")})},
      {"total changed", page(2, 6, {entry("c")})},
      {"catalogue changed", page(2, 5, {entry("c")}, "r2")},
      {"wrong page echo", page(3, 5, {entry("c")})},
      {"padded id", page(2, 5, {entry(" c")})},
      {"empty id", page(2, 5, {entry("")})},
  };
  for (const auto& c : cases) {
    MarketListingReader reader;
    ASSERT_EQ(reader.accept(page(1, 5, {entry("a"), entry("b")})), Step::NeedNextPage);
    EXPECT_EQ(reader.accept(c.second), Step::Failed) << c.name;
  }
  // Two distinct ids against a total of 1: more entries than announced fail as well.
  EXPECT_EQ(MarketListingReader().accept(page(1, 1, {entry("a"), entry("b")})), Step::Failed);
  auto noCatalog = page(1, 1, {entry("a")});
  noCatalog.clear_catalog();
  EXPECT_EQ(MarketListingReader().accept(noCatalog), Step::Failed);

  auto failed = page(1, 1, {entry("a")});
  failed.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SERVICE_UNAVAILABLE);
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(failed), Step::Failed);
  EXPECT_EQ(reader.failure(), QStringLiteral("插件市场分页返回失败"));
  // This page would complete a fresh reader; here the earlier failure is kept.
  EXPECT_EQ(reader.accept(page(1, 1, {entry("a")})), Step::Failed) << "nothing is accepted after a failure";
}

}  // namespace
