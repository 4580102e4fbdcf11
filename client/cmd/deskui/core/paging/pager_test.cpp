#include "core/paging/pager.h"

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace core::paging {
namespace {

// A node agent's list: the page asked for by token, its next token given by `next`.
struct FakeList final {
  std::function<QString(const QString&)> next;
  QStringList asked;

  QCoro::Task<QString> page(QString token) {
    asked.append(token);
    co_return next(token);
  }
};

struct Walked final {
  QStringList asked;
  std::optional<PagingFailureCause> failure;
  QString log;
};

Walked walk(std::function<QString(const QString&)> next, int maxPages = kMaxPages) {
  FakeList list{std::move(next), {}};
  Walked out;
  try {
    core::async::blockingWait(walkPages(
        PageCursor(QStringLiteral("listThings"), maxPages), [&list](QString token) { return list.page(token); },
        [](const QString& next) { return next; }));
  } catch (const PagingFailure& failure) {
    out.failure = failure.cause();
    out.log = QString::fromUtf8(failure.what());
  }
  out.asked = list.asked;
  return out;
}

TEST(Pager, WalksToTheEmptyTokenAndRefusesRepeatsCyclesAndEndlessLists) {
  using C = PagingFailureCause;
  const struct {
    const char* name;
    std::function<QString(const QString&)> next;
    QStringList asked;
    std::optional<C> failure;
    const char* log;
  } cases[] = {
      {"one page", [](const QString&) { return QString(); }, {""}, std::nullopt, ""},
      {"three pages", [](const QString& t) { return t.isEmpty() ? "a" : t == "a" ? "b" : ""; }, {"", "a", "b"},
       std::nullopt, ""},
      {"the same token again", [](const QString&) { return QStringLiteral("a"); }, {"", "a"}, C::repeatedToken,
       "listThings returned a repeated page token"},
      {"a cycle A, B, A", [](const QString& t) { return t == "a" ? "b" : "a"; }, {"", "a", "b"}, C::repeatedToken,
       "listThings returned a repeated page token"},
      // A blank token is a token: only the empty one ends the list.
      {"a blank token twice", [](const QString&) { return QStringLiteral(" "); }, {"", " "}, C::repeatedToken,
       "listThings returned a repeated page token"},
  };
  for (const auto& c : cases) {
    const Walked w = walk(c.next);
    EXPECT_EQ(w.asked, c.asked) << c.name;
    EXPECT_EQ(w.failure, c.failure) << c.name;
    EXPECT_EQ(w.log, QString::fromUtf8(c.log)) << c.name;
  }
}

TEST(Pager, StopsAnEndlessListAtTheCap) {
  int n = 0;
  const auto fresh = [&n](const QString&) { return QString::number(++n); };
  const Walked capped = walk(fresh);
  EXPECT_EQ(capped.failure, PagingFailureCause::tooManyPages);
  EXPECT_EQ(capped.asked.size(), kMaxPages);
  EXPECT_EQ(capped.log, QStringLiteral("listThings went past %1 pages").arg(kMaxPages));
  // A list of exactly the cap still reads whole.
  const Walked full = walk([](const QString& t) { return t == "2" ? QString() : QString::number(t.toInt() + 1); }, 3);
  EXPECT_EQ(full.asked, (QStringList{"", "1", "2"}));
  EXPECT_FALSE(full.failure);
}

TEST(Pager, FailuresOfTheFetchEndTheWalk) {
  int calls = 0;
  auto failing = [&calls](QString) -> QCoro::Task<QString> {
    ++calls;
    throw std::runtime_error("transport");
    co_return QString();
  };
  EXPECT_THROW(core::async::blockingWait(walkPages(QStringLiteral("x"), failing, [](const QString& t) { return t; })),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

// Paging on the user's request: each further page sends the last token; a token the listing sent
// before ends it with the failure instead of adding the same rows again.
TEST(PageCursor, LoadMoreEndsOnARepeatedTokenAndStartsAfreshOnRestart) {
  PageCursor cursor(QStringLiteral("listMore"));
  EXPECT_FALSE(cursor.hasMore());
  EXPECT_TRUE(cursor.advance(QStringLiteral("a")));
  EXPECT_TRUE(cursor.hasMore());
  EXPECT_EQ(cursor.token(), "a");
  EXPECT_TRUE(cursor.advance(QStringLiteral("b")));
  EXPECT_THROW(cursor.advance(QStringLiteral("a")), PagingFailure);
  EXPECT_FALSE(cursor.hasMore());
  EXPECT_EQ(cursor.token(), "b");

  cursor.restart();
  EXPECT_FALSE(cursor.hasMore());
  EXPECT_TRUE(cursor.token().isEmpty());
  // A new listing may use the old tokens; a page whose rows are kept gets the refusal as a value.
  EXPECT_FALSE(cursor.tryAdvance(QStringLiteral("a")));
  EXPECT_TRUE(cursor.tryAdvance(QStringLiteral("a")));
  EXPECT_FALSE(cursor.hasMore());
  cursor.restart();
  EXPECT_FALSE(cursor.advance(QString()));
  EXPECT_FALSE(cursor.hasMore());
}

TEST(PagingFailureText, EveryLanguageNamesTheFailureWithoutADiagnosticId) {
  const PagingFailure repeated(PagingFailureCause::repeatedToken, QStringLiteral("x"), kMaxPages);
  const PagingFailure capped(PagingFailureCause::tooManyPages, QStringLiteral("x"), 7);
  EXPECT_EQ(pagingFailureText(std::nullopt, repeated), repeated.fallbackText());
  EXPECT_EQ(pagingFailureText(std::nullopt, capped), QStringLiteral("列表超过 7 页，未能读完。"));
  for (const auto language : {core::i18n::LANGUAGE_ZH_CN, core::i18n::LANGUAGE_ZH_TW, core::i18n::LANGUAGE_EN_US}) {
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language));
    for (const auto* failure : {&repeated, &capped}) {
      ASSERT_TRUE(table.table().contains(failure->textKey())) << failure->textKey().toStdString();
      const QString text = pagingFailureText(table, *failure);
      EXPECT_FALSE(text.contains(QStringLiteral("VT-"))) << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("{max}"))) << text.toStdString();
    }
    EXPECT_TRUE(pagingFailureText(table, capped).contains(QStringLiteral("7")));
  }
  EXPECT_EQ(pagingFailureText(std::nullopt, std::make_exception_ptr(repeated)), repeated.fallbackText());
  EXPECT_FALSE(pagingFailureText(std::nullopt, std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(pagingFailureText(std::nullopt, std::exception_ptr()));
  const auto other = std::make_exception_ptr(std::runtime_error("x"));
  EXPECT_EQ(listFailureText(std::nullopt, other), core::services::publicErrorMessage(other));
  EXPECT_EQ(listFailureText(std::nullopt, std::make_exception_ptr(capped)), capped.fallbackText());
}

TEST(PagingFailureText, PublishedAsAnErrorWithoutADiagnosticId) {
  core::state::ProviderContainer container;
  publishPagingFailure(container.read(core::feedback::appFeedbackProvider.notifier()), QStringLiteral("m"));
  const auto event = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(event->message, "m");
  EXPECT_FALSE(event->diagnosticId);
  EXPECT_EQ(event->errorGuidance->dataState, core::feedback::AppFeedbackDataState::existingResultsPreserved);
}

}  // namespace
}  // namespace core::paging
