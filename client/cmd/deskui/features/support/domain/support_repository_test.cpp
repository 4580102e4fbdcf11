/*
 * Checks how listAllSupportCases follows page tokens from one page to the next until the last.
 * Each case loads a fake repository with pages keyed by the token that requests them, runs the
 * listing to its end, and compares the ids, the number of list calls and whether a PagingFailure
 * came out.
 */
#include "features/support/domain/support_repository.h"

#include "core/async/wait.h"
#include "core/paging/pager.h"
#include "features/support/testing/fake_support_repository.h"

#include <gtest/gtest.h>

namespace features::support {
namespace {

TEST(ListAllSupportCases, StopsAtTheLastPageAndRefusesABlankOrRepeatedToken) {
  const auto page = [](const char* id, const char* next, bool more) {
    SupportCase c;
    c.caseId = QString::fromLatin1(id);
    return SupportCasePage{{c}, QString::fromLatin1(next), more};
  };
  struct Case {
    const char* name;
    QHash<QString, SupportCasePage> pages;
    QStringList ids;
    int calls;
    bool refused = false;
  };
  const auto R = SupportCaseDeliveryRole::reporter;
  // In the last case " t1 " is trimmed to t1 and fetches b, but b names t1 again. Following it
  // would go round for ever, so the listing is refused after 2 calls.
  for (const auto& c : {
           Case{"no more pages", {{"", page("a", "t1", true)}, {"t1", page("b", "t2", false)}}, {"a", "b"}, 2},
           // More is promised, but a blank token names no page to ask for: the list is not whole.
           Case{"more promised behind a blank token", {{"", page("a", "  ", true)}}, {}, 1, true},
           Case{"a blank token on the last page", {{"", page("a", "  ", false)}}, {"a"}, 1},
           Case{"a token given twice", {{"", page("a", " t1 ", true)}, {"t1", page("b", "t1", true)}}, {}, 2, true},
       }) {
    auto fake = std::make_shared<testing::FakeSupportRepository>();
    fake->pages[R] = c.pages;
    QList<SupportCase> cases;
    try {
      cases = core::async::blockingWait(listAllSupportCases(fake, R));
      EXPECT_FALSE(c.refused) << c.name;
    } catch (const core::paging::PagingFailure&) {
      EXPECT_TRUE(c.refused) << c.name;
    }
    // After a refusal cases is still empty, so a refused case expects no ids: pages already read
    // are not handed out as if they were the whole list.
    QStringList ids;
    for (const auto& supportCase : cases) {
      ids.append(supportCase.caseId);
    }
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_EQ(fake->listCalls.size(), c.calls) << c.name;
    // Tokens are sent trimmed.
    for (const auto& call : fake->listCalls) {
      EXPECT_EQ(call.second, call.second.trimmed()) << c.name;
    }
  }
}

}  // namespace
}  // namespace features::support
