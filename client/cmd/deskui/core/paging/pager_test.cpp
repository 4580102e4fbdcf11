/*
 * Drives the page cursors and walkPages with scripted answers and checks which requests were sent,
 * which rows were kept and which failure came out. The walks run to completion through
 * blockingWait, while the cursor tests call advance, tryAdvance and restart directly, as a list
 * paged by hand would. The last tests cover the user's text for each failure cause and its
 * publication as app feedback.
 */
#include "core/paging/pager.h"

#include "core/async/frame.h"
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

  // The token is taken by value, so it lives in the coroutine's frame; it is recorded before the
  // answer, so a request whose continuation is then refused still counts as asked.
  QCoro::Task<QString> page(QString token) {
    asked.append(token);
    co_return next(token);
  }
};

// An unset failure with an empty log means that the walk reached the end of the list.
struct Walked final {
  QStringList asked;
  std::optional<PagingFailureCause> failure;
  QString log;
};

// Each page is simply its own next token, so the walk's next function returns it unchanged and no
// rows are kept. Only PagingFailure is caught; another exception would reach the test.
Walked walk(std::function<QString(const QString&)> next, int maxPages = kMaxPages) {
  FakeList list{std::move(next), {}};
  Walked out;
  try {
    core::async::blockingWait(walkPages(
        PageCursor(QStringLiteral("listThings"), maxPages), [&list](QString token) { return list.page(token); },
        [](const QString& next) { return next; }, [](const QString&) {}));
  } catch (const PagingFailure& failure) {
    out.failure = failure.cause();
    out.log = QString::fromUtf8(failure.what());
  }
  // Copied after the catch, so that the requests made before a failure are there to compare.
  out.asked = list.asked;
  return out;
}

TEST(Pager, WalksToTheEmptyTokenAndRefusesRepeatsCyclesAndEndlessLists) {
  using C = PagingFailureCause;
  // The first request always carries the empty token, hence the leading "" in each list. In the
  // cycle, "" answers a, a answers b and b answers a again: three requests go out, and the second
  // a is refused before it is sent.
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
  // The counter gives a token not seen before on each call, so only the cap can stop this walk.
  const auto fresh = [&n](const QString&) { return QString::number(++n); };
  const Walked capped = walk(fresh);
  EXPECT_EQ(capped.failure, PagingFailureCause::tooManyPages);
  // Page 1000 is still fetched; the token it names is refused, so request 1001 is never made.
  EXPECT_EQ(capped.asked.size(), kMaxPages);
  EXPECT_EQ(capped.log, QStringLiteral("listThings went past %1 pages").arg(kMaxPages));
  // A list of exactly the cap still reads whole.
  const Walked full = walk([](const QString& t) { return t == "2" ? QString() : QString::number(t.toInt() + 1); }, 3);
  // "" converts to 0 and answers "1", then "2", then the empty token. The third page ends the list
  // before the cap is tested, so reading exactly 3 pages is no failure.
  EXPECT_EQ(full.asked, (QStringList{"", "1", "2"}));
  EXPECT_FALSE(full.failure);
}

TEST(Pager, FailuresOfTheFetchEndTheWalk) {
  int calls = 0;
  auto failing = core::async::bindFrame(
      [](auto* calls, QString) -> QCoro::Task<QString> {
        ++*calls;
        throw std::runtime_error("transport");
        // Never reached, but its presence makes the lambda a coroutine, so the exception is raised
        // where the walk awaits the task rather than in the call itself.
        co_return QString();
      },
      &calls);
  EXPECT_THROW(core::async::blockingWait(
                   walkPages(QStringLiteral("x"), failing, [](const QString& t) { return t; }, [](const QString&) {})),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

// For the lists that trim their tokens, a blank one promises a page nothing can ask for.
TEST(Pager, ATrimmedBlankTokenIsRefusedNotTakenForTheEnd) {
  // The ideographic space U+3000 is trimmed along with the ASCII one.
  EXPECT_EQ(trimmedToken(QStringLiteral("l"), QStringLiteral(" a\u3000")), "a");
  EXPECT_EQ(trimmedToken(QStringLiteral("l"), QString()), QString());
  // fromUtf8 drops a leading byte-order mark, so the mark follows a space here.
  for (const auto* blank : {" ", "\t\n", "\u3000", " \ufeff"}) {
    try {
      (void)trimmedToken(QStringLiteral("listThings"), QString::fromUtf8(blank));
      // Records the failure without leaving the loop, so the remaining blanks are still tried.
      ADD_FAILURE() << "accepted a blank token";
    } catch (const PagingFailure& f) {
      EXPECT_EQ(f.cause(), PagingFailureCause::blankToken);
      EXPECT_STREQ(f.what(), "listThings returned a blank page token");
    }
  }
}

// The split walk checks a page's continuation before it keeps the page's rows: the page that
// repeats, cycles or runs past the cap adds nothing.
TEST(Pager, ARefusedPageKeepsNoRows) {
  // Rows and continuation are separate here, so the test can tell a page that was fetched from one
  // that was kept.
  struct Page {
    QString rows;
    QString next;
  };
  // With the cap of 3 used below, the cycle keeps "1" and "2", and the third page, which names a
  // again, loses its "3". Past the cap, the tokens n and nn are accepted and nnn is refused on the
  // third page, which leaves two rows of "x".
  const struct {
    const char* name;
    std::function<Page(const QString&)> answer;
    QString kept;
    std::optional<PagingFailureCause> failure;
  } cases[] = {
      {"the same page again", [](const QString&) { return Page{"r", "a"}; }, "r", PagingFailureCause::repeatedToken},
      {"a cycle", [](const QString& t) { return t == "a" ? Page{"2", "b"} : Page{t.isEmpty() ? "1" : "3", "a"}; }, "12",
       PagingFailureCause::repeatedToken},
      {"past the cap", [](const QString& t) { return Page{"x", t + "n"}; }, "xx", PagingFailureCause::tooManyPages},
      {"to the end", [](const QString& t) { return t.isEmpty() ? Page{"1", "a"} : Page{"2", ""}; }, "12", std::nullopt},
  };
  for (const auto& c : cases) {
    // Declared outside the try, so the rows taken before a failure can still be compared after it.
    QString kept;
    std::optional<PagingFailureCause> failure;
    try {
      core::async::blockingWait(walkPages(
          PageCursor(QStringLiteral("listRows"), 3),
          core::async::bindFrame([](auto* c, QString token) -> QCoro::Task<Page> { co_return c->answer(token); }, &c),
          [](const Page& page) { return page.next; }, [&kept](const Page& page) { kept += page.rows; }));
    } catch (const PagingFailure& f) {
      failure = f.cause();
    }
    EXPECT_EQ(kept, c.kept) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
  }
}

// A cursor message is told apart by its bytes, a sequence must move forward; both end on none.
struct RouteCursor {
  int at;
  QString id;
};

// {1, "a"} becomes "1a" and {1, "b"} becomes "1b", so two cursors at the same position count as
// different continuations.
QByteArray routeCursorKey(const RouteCursor& c) { return QByteArray::number(c.at) + c.id.toUtf8(); }

TEST(Pager, CursorMessagesAndSequences) {
  using Cursor = RouteCursor;
  using Keyed = BasicPageCursor<Cursor, KeyedRule<&routeCursorKey>>;
  // KeyedRule defines neither ends nor forward, so only a missing continuation ends this list and
  // the order of the cursors is not checked.
  Keyed cursors(QStringLiteral("listRoutes"));
  EXPECT_FALSE(cursors.continuation());
  EXPECT_TRUE(cursors.advance(Cursor{1, "a"}));
  EXPECT_TRUE(cursors.advance(Cursor{1, "b"}));
  EXPECT_EQ(cursors.continuation()->id, "b");
  // "1a" was stored by the first advance, so it is refused although the current continuation is
  // "1b".
  EXPECT_THROW(cursors.advance(Cursor{1, "a"}), PagingFailure);
  EXPECT_FALSE(cursors.hasMore());
  cursors.restart();
  // restart cleared the ended state and the stored keys; a first page without a continuation is
  // then a complete list, not a failure.
  EXPECT_FALSE(cursors.advance(std::nullopt));

  // Equal neighbours count as stalled, not repeated, because advance compares the order before it
  // looks at the stored keys. With the cap of 4, the fourth value fails although it moves forward.
  const struct {
    const char* name;
    std::vector<std::int64_t> sequences;
    std::optional<PagingFailureCause> failure;
  } cases[] = {
      {"forward", {3, 7, 8}, std::nullopt},
      {"the same again", {3, 3}, PagingFailureCause::stalledSequence},
      {"backwards", {5, 4}, PagingFailureCause::stalledSequence},
      {"past the cap", {1, 2, 3, 4}, PagingFailureCause::tooManyPages},
  };
  for (const auto& c : cases) {
    SequenceCursor sequence(QStringLiteral("listEvents"), 4);
    std::optional<PagingFailureCause> failure;
    for (const auto value : c.sequences) {
      // A non-null pointer means that the value was refused; it has to be rethrown to read the
      // cause.
      if (const auto refused = sequence.tryAdvance(value)) {
        try {
          std::rethrow_exception(refused);
        } catch (const PagingFailure& f) {
          failure = f.cause();
        }
        break;
      }
      EXPECT_EQ(sequence.continuation(), value) << c.name;
    }
    EXPECT_EQ(failure, c.failure) << c.name;
  }
  SequenceCursor resumed(QStringLiteral("watch"));
  // Stores 5 as the current continuation without counting a page, so the first request already
  // continues after 5 and an answer of 5 does not move forward.
  resumed.startAfter(5);
  EXPECT_EQ(resumed.request(), std::optional<std::int64_t>(5));
  EXPECT_THROW(resumed.advance(5), PagingFailure);
}

// Paging on the user's request: each further page sends the last token; a token the listing sent
// before ends it with the failure instead of adding the same rows again.
TEST(PageCursor, LoadMoreEndsOnARepeatedTokenAndStartsAfreshOnRestart) {
  PageCursor cursor(QStringLiteral("listMore"));
  // No page has been read yet, so there is nothing to continue from even though the cursor has not
  // ended.
  EXPECT_FALSE(cursor.hasMore());
  EXPECT_TRUE(cursor.advance(QStringLiteral("a")));
  EXPECT_TRUE(cursor.hasMore());
  EXPECT_EQ(cursor.token(), "a");
  EXPECT_TRUE(cursor.advance(QStringLiteral("b")));
  EXPECT_THROW(cursor.advance(QStringLiteral("a")), PagingFailure);
  EXPECT_FALSE(cursor.hasMore());
  // The current token is replaced only after the new one is accepted, so a refusal leaves the last
  // good token in place.
  EXPECT_EQ(cursor.token(), "b");

  cursor.restart();
  EXPECT_FALSE(cursor.hasMore());
  EXPECT_TRUE(cursor.token().isEmpty());
  // A new listing may use the old tokens; a page whose rows are kept gets the refusal as a value.
  EXPECT_FALSE(cursor.tryAdvance(QStringLiteral("a")));
  // The same token a second time within the new listing: the failure comes back as a non-null
  // pointer instead of being thrown.
  EXPECT_TRUE(cursor.tryAdvance(QStringLiteral("a")));
  EXPECT_FALSE(cursor.hasMore());
  cursor.restart();
  // An empty token ends the list just as a missing continuation does.
  EXPECT_FALSE(cursor.advance(QString()));
  EXPECT_FALSE(cursor.hasMore());
}

TEST(PagingFailureText, EveryLanguageNamesTheFailureWithoutADiagnosticId) {
  const PagingFailure repeated(PagingFailureCause::repeatedToken, QStringLiteral("x"), kMaxPages);
  const PagingFailure capped(PagingFailureCause::tooManyPages, QStringLiteral("x"), 7);
  const PagingFailure blank(PagingFailureCause::blankToken, QStringLiteral("x"), kMaxPages);
  const PagingFailure stalled(PagingFailureCause::stalledSequence, QStringLiteral("x"), kMaxPages);
  // Without a language table, the text is the built-in fallback with its cap filled in.
  EXPECT_EQ(pagingFailureText(std::nullopt, repeated), repeated.fallbackText());
  EXPECT_EQ(pagingFailureText(std::nullopt, capped), QStringLiteral("列表超过 7 页，未能读完。"));
  for (const auto language : {core::i18n::LANGUAGE_ZH_CN, core::i18n::LANGUAGE_ZH_TW, core::i18n::LANGUAGE_EN_US}) {
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language));
    for (const auto* failure : {&repeated, &capped, &blank, &stalled}) {
      // The key is looked up in the table itself, because the text alone would not show whether it
      // came from there. The assertion stops the test at the first missing key.
      ASSERT_TRUE(table.table().contains(failure->textKey())) << failure->textKey().toStdString();
      const QString text = pagingFailureText(table, *failure);
      EXPECT_FALSE(text.contains(QStringLiteral("VT-"))) << text.toStdString();
      // Each translation must come out with its placeholder filled in, whichever cause it belongs
      // to.
      EXPECT_FALSE(text.contains(QStringLiteral("{max}"))) << text.toStdString();
    }
    EXPECT_TRUE(pagingFailureText(table, capped).contains(QStringLiteral("7")));
  }
  // The overload for a caught exception answers a text for a PagingFailure only; another
  // exception, or a null pointer, gives an empty result that the caller can test.
  EXPECT_EQ(pagingFailureText(std::nullopt, std::make_exception_ptr(repeated)), repeated.fallbackText());
  EXPECT_FALSE(pagingFailureText(std::nullopt, std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(pagingFailureText(std::nullopt, std::exception_ptr()));
  const auto other = std::make_exception_ptr(std::runtime_error("x"));
  // listFailureText covers both kinds: a paging failure keeps its own text, and the runtime_error
  // gets the general public message.
  EXPECT_EQ(listFailureText(std::nullopt, other), core::services::publicErrorMessage(other));
  EXPECT_EQ(listFailureText(std::nullopt, std::make_exception_ptr(capped)), capped.fallbackText());
}

TEST(PagingFailureText, PublishedAsAnErrorWithoutADiagnosticId) {
  core::state::ProviderContainer container;
  publishPagingFailure(container.read(core::feedback::appFeedbackProvider.notifier()), QStringLiteral("m"));
  const auto event = container.read(core::feedback::appFeedbackProvider);
  // Asserted rather than expected, since the checks below dereference the event.
  ASSERT_TRUE(event);
  EXPECT_EQ(event->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(event->message, "m");
  EXPECT_FALSE(event->diagnosticId);
  // The event tells the user that results already shown remain, which matches a walk that stops
  // without dropping the rows taken earlier.
  EXPECT_EQ(event->errorGuidance->dataState, core::feedback::AppFeedbackDataState::existingResultsPreserved);
}

}  // namespace
}  // namespace core::paging
