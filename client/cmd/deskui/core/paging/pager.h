#pragma once

// The one way a list that follows a continuation from an answer is read: a page token, a cursor
// message, a sequence or a page number. Each continuation is followed at most once, a sequence
// only forward, and never past a page cap. A node agent that repeats, cycles or never ends its
// continuations fails the listing plainly instead of holding it for ever or cutting it short unsaid.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace core::paging {

// No list of the client comes near it (the largest page size is 200); a node agent that keeps
// handing out new continuations is stopped here.
inline constexpr int kMaxPages = 1000;

enum class PagingFailureCause {
  repeatedToken,    // a continuation sent before in this listing: the same page again, or a cycle
  tooManyPages,     // more pages than the cap
  blankToken,       // a token of white space only: more is said to follow, but nothing can ask for it
  stalledSequence,  // a sequence that did not move forward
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
  // For the log: "<listing> returned a repeated page token", "<listing> went past <cap> pages", ...
  [[nodiscard]] const char* what() const noexcept override { return log_.constData(); }

 private:
  PagingFailureCause cause_;
  QString listing_;
  int maxPages_;
  QByteArray log_;
};

// How the continuations of one kind are told apart. `key` is required; `ends` (a value that is
// the end of the list) and `forward` (the next one must come after the last) are optional.
template <class C>
struct ContinuationRule;

// A page token: the empty one ends the list; any other is sent back as it came.
template <>
struct ContinuationRule<QString> {
  static QByteArray key(const QString& token) { return token.toUtf8(); }
  static bool ends(const QString& token) { return token.isEmpty(); }
};

// A sequence or a page number: each one must come after the last.
struct SequenceRule {
  static QByteArray key(std::int64_t value) { return QByteArray::number(static_cast<qlonglong>(value)); }
  static bool forward(std::int64_t last, std::int64_t next) { return next > last; }
};

// A continuation told apart by a key function, such as a message's deterministic bytes.
template <auto KeyOf>
struct KeyedRule {
  template <class C>
  static QByteArray key(const C& value) {
    return KeyOf(value);
  }
};

namespace detail {

// The bookkeeping every cursor shares, on the continuations' keys.
class ContinuationLog final {
 public:
  ContinuationLog(QString listing, int maxPages) : listing_(std::move(listing)), maxPages_(maxPages) {}

  void page() { ++pages_; }
  [[nodiscard]] int pages() const { return pages_; }
  void end() { ended_ = true; }
  [[nodiscard]] bool ended() const { return ended_; }
  // Ends the log and raises the failure.
  [[noreturn]] void fail(PagingFailureCause cause);
  // Records the key of the next continuation, or fails for a repeated one or one past the cap.
  void accept(const QByteArray& key);
  void restart();

 private:
  QString listing_;
  int maxPages_;
  int pages_ = 0;
  bool ended_ = false;
  QSet<QByteArray> sent_;
};

}  // namespace detail

// The continuations of one listing, for a list read to its end or page by page on the user's
// request.
template <class C, class Rule = ContinuationRule<C>>
class BasicPageCursor final {
 public:
  using Continuation = C;

  explicit BasicPageCursor(QString listing, int maxPages = kMaxPages) : log_(std::move(listing), maxPages) {}

  // What the next request continues after: none for the first page.
  [[nodiscard]] const std::optional<C>& continuation() const { return current_; }
  // The token of the next request: empty for the first page.
  [[nodiscard]] const QString& token() const
    requires std::is_same_v<C, QString>
  {
    static const QString first;
    return current_ ? *current_ : first;
  }
  // What a fetch is handed: the token itself for tokens, the optional continuation otherwise.
  [[nodiscard]] auto request() const {
    if constexpr (std::is_same_v<C, QString>) {
      return QString(token());
    } else {
      return current_;
    }
  }
  // A page was read and it named a further page.
  [[nodiscard]] bool hasMore() const { return log_.pages() > 0 && !log_.ended(); }

  // Takes the continuation of the page just read. False when there is none (the list is
  // complete). Raises PagingFailure for one sent before, a sequence
  // that did not move forward or a page past the cap; the cursor has then ended too, so that no
  // further page is asked for.
  bool advance(std::optional<C> next) {
    log_.page();
    if (!next || ends(*next)) {
      log_.end();
      return false;
    }
    if constexpr (requires { Rule::forward(*current_, *next); }) {
      if (current_ && !Rule::forward(*current_, *next)) log_.fail(PagingFailureCause::stalledSequence);
    }
    log_.accept(Rule::key(*next));
    current_ = std::move(next);
    return true;
  }
  // As advance, for a list read page by page: answers the failure instead of raising it. A caller
  // adds the page's rows only when it answered none.
  [[nodiscard]] std::exception_ptr tryAdvance(std::optional<C> next) {
    try {
      advance(std::move(next));
    } catch (const PagingFailure&) {
      return std::current_exception();
    }
    return nullptr;
  }
  // Back to the first page, forgetting the continuations sent.
  void restart() {
    log_.restart();
    current_.reset();
  }
  // Starts after a known continuation (a sequence read elsewhere), as if it had been sent.
  void startAfter(C first) {
    restart();
    log_.accept(Rule::key(first));
    current_ = std::move(first);
  }

 private:
  static bool ends(const C& value) {
    if constexpr (requires { Rule::ends(value); }) {
      return Rule::ends(value);
    } else {
      return false;
    }
  }

  detail::ContinuationLog log_;
  std::optional<C> current_;
};

using PageCursor = BasicPageCursor<QString>;

// A token as the lists that trim theirs follow it. One of white space only promises a page that
// nothing can ask for (trimmed it is the first page again): it raises PagingFailure rather than
// end the list short without a word.
[[nodiscard]] QString trimmedToken(const QString& listing, const QString& token);
using SequenceCursor = BasicPageCursor<std::int64_t, SequenceRule>;

// Reads every page of a list: `fetch(cursor.request())` asks for one page (an awaitable of any
// page type), `next(page)` answers its continuation (none, or an empty token, at the end) and
// `take(page)` keeps its rows, only once the cursor accepted that continuation: a refused page
// adds nothing. Failures of any of them end the walk.
template <class C, class Rule, class Fetch, class Next, class Take>
QCoro::Task<void> walkPages(BasicPageCursor<C, Rule> cursor, Fetch fetch, Next next, Take take) {
  for (;;) {
    auto page = co_await fetch(cursor.request());
    const bool more = cursor.advance(next(page));
    take(page);
    if (!more) co_return;
  }
}

template <class Fetch, class Next, class Take>
QCoro::Task<void> walkPages(QString listing, Fetch fetch, Next next, Take take) {
  return walkPages(PageCursor(std::move(listing)), std::move(fetch), std::move(next), std::move(take));
}

}  // namespace core::paging
