#pragma once

// The one way a paged list of the node agent is read: from the empty token to an empty one, each
// token at most once, and never past a page cap. A node agent that repeats, cycles or never ends
// its tokens fails the listing plainly instead of holding it for ever or cutting it short unsaid.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <exception>
#include <utility>

namespace core::paging {

// No list of the client comes near it (the largest page size is 200); a node agent that keeps
// handing out new tokens is stopped here.
inline constexpr int kMaxPages = 1000;

enum class PagingFailureCause {
  repeatedToken,  // a token sent before in this listing: the same page again, or a cycle
  tooManyPages,   // more pages than the cap
};

// The listing could not be read to its end. A local failure: no diagnostic id of its own.
class PagingFailure final : public std::exception {
 public:
  PagingFailure(PagingFailureCause cause, QString listing, int maxPages);

  [[nodiscard]] PagingFailureCause cause() const { return cause_; }
  [[nodiscard]] const QString& listing() const { return listing_; }
  [[nodiscard]] int maxPages() const { return maxPages_; }
  // The user's text: its key, and the Simplified Chinese fallback with "{max}" for the cap.
  [[nodiscard]] QString textKey() const;
  [[nodiscard]] QString textTemplate() const;
  // The fallback with the cap filled in.
  [[nodiscard]] QString fallbackText() const;
  // For the log: "<listing> returned a repeated page token", "<listing> went past <cap> pages".
  [[nodiscard]] const char* what() const noexcept override { return log_.constData(); }

 private:
  PagingFailureCause cause_;
  QString listing_;
  int maxPages_;
  QByteArray log_;
};

// The tokens of one listing, for a list read to its end or page by page on the user's request.
class PageCursor final {
 public:
  explicit PageCursor(QString listing, int maxPages = kMaxPages);

  // The token of the next request: empty for the first page.
  [[nodiscard]] const QString& token() const { return token_; }
  // A page was read and it named a further page.
  [[nodiscard]] bool hasMore() const { return pages_ > 0 && !ended_; }
  // Takes the next token of the page just read. False when it is empty (the list is complete).
  // Raises PagingFailure for a token sent before in this listing or for a page past the cap; the
  // cursor has then ended too, so that no further page is asked for.
  bool advance(const QString& next);
  // As advance, for a page whose rows are kept: answers the failure instead of raising it.
  [[nodiscard]] std::exception_ptr tryAdvance(const QString& next);
  // Back to the first page, forgetting the tokens sent.
  void restart();

 private:
  QString listing_;
  int maxPages_;
  int pages_ = 0;
  bool ended_ = false;
  QString token_;
  QSet<QString> sent_;
};

// Reads every page of a list: `fetch(token)` asks for one page (an awaitable of any page type),
// `take(page)` keeps its rows and answers its next token. Failures of either end the walk.
template <class Fetch, class Take>
QCoro::Task<void> walkPages(PageCursor cursor, Fetch fetch, Take take) {
  for (;;) {
    auto page = co_await fetch(QString(cursor.token()));
    if (!cursor.advance(take(page))) co_return;
  }
}

template <class Fetch, class Take>
QCoro::Task<void> walkPages(QString listing, Fetch fetch, Take take) {
  return walkPages(PageCursor(std::move(listing)), std::move(fetch), std::move(take));
}

}  // namespace core::paging
