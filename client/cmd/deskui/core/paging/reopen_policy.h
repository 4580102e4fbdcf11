#pragma once

// The one way a stream App reopens (after an end, an error, a gap or a resync) is paced: each reopen
// of a row waits longer than the last, a row ends the stream plainly at its cap, and only a clean
// stretch (the stream open that long with no reopen asked) starts a new row. One good event does
// not: a node agent that sends one event and then fails again after every reopen still reaches
// the end. The policy keeps no timer; its owner waits what it answers on the core clock.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <exception>

namespace core::paging {

// Why a stream was to be reopened. The end's text follows the cause of the last reopen asked.
enum class ReopenCause {
  ended,   // the stream ended cleanly where it should have gone on
  failed,  // an error that is worth a reconnect (unavailable, past its deadline, ...)
  gap,     // a sequence was skipped: a replay or a snapshot is asked
  resync,  // the node agent asked for a full resync
};

// How the wait grows from one reopen of a row to the next.
enum class ReopenGrowth {
  linear,    // first, first + step, first + 2 step, ...
  doubling,  // first, 2 first, 4 first, ... (step unused)
};

struct ReopenSchedule {
  // The wait before the first reopen of a row; may be zero.
  std::chrono::milliseconds first{200};
  // Added to the wait for each further reopen of the row, when it grows linearly.
  std::chrono::milliseconds step{200};
  // No wait is longer.
  std::chrono::milliseconds longest{std::chrono::seconds(5)};
  // From this reopen of a row on (the first is 1), the wait is `longest` at once; 0: only once the
  // growing wait reaches it.
  int longestFrom = 0;
  // Reopens in one row; the one after them ends the stream.
  int maxReopens = 10;
  // Open this long with no reopen asked: the next reopen starts a new row.
  std::chrono::milliseconds cleanStretch{std::chrono::seconds(30)};
  ReopenGrowth growth = ReopenGrowth::linear;
};

// A stream that kept needing to be reopened was given up. A local failure: no diagnostic id.
class ReopenFailure final : public std::exception {
 public:
  // `retryEvery`: the stream goes on trying that often past its end (0: it stays ended).
  ReopenFailure(ReopenCause cause, QString stream, int reopens,
                std::chrono::milliseconds retryEvery = std::chrono::milliseconds{0});

  [[nodiscard]] ReopenCause cause() const { return cause_; }
  [[nodiscard]] const QString& stream() const { return stream_; }
  [[nodiscard]] int reopens() const { return reopens_; }
  [[nodiscard]] std::chrono::milliseconds retryEvery() const { return retryEvery_; }
  // The wait between tries past the end, in whole seconds, at least 1.
  [[nodiscard]] long long retrySeconds() const { return std::max<long long>(1, (retryEvery_.count() + 999) / 1000); }
  // The user's text: its key, and the Simplified Chinese fallback with "{count}" for the reopens
  // (and "{seconds}" for the wait of a stream that goes on trying).
  [[nodiscard]] QString textKey() const;
  [[nodiscard]] QString textTemplate() const;
  [[nodiscard]] QString fallbackText() const;
  // For the log: "<stream> was reopened <n> times in a row after gaps", ...
  [[nodiscard]] const char* what() const noexcept override { return log_.constData(); }

 private:
  ReopenCause cause_;
  QString stream_;
  int reopens_;
  std::chrono::milliseconds retryEvery_;
  QByteArray log_;
};

// One stream's reopens. Qt thread only (it reads the core clock).
class ReopenPolicy final {
 public:
  explicit ReopenPolicy(QString stream, ReopenSchedule schedule = {});

  // The stream was opened again later than the wait answered (its owner waited for something
  // else too): the clean stretch is measured from here. Without it, from the end of the wait.
  void opened();
  // The stream must be reopened: the wait before it. Raises ReopenFailure once the row is past its
  // cap; the policy has then ended, and every later call raises the same.
  [[nodiscard]] std::chrono::milliseconds next(ReopenCause cause);
  // As next, answering the failure instead of raising it; `wait` is set only when none is answered.
  [[nodiscard]] std::exception_ptr tryNext(ReopenCause cause, std::chrono::milliseconds& wait);
  // For a stream whose end nobody would see (it must not stay ended while its owner runs): the wait
  // as next answers it, and past the end `longest`; `endedNow` is set only by the reopen that ends
  // the row. Once the stream stays open a clean stretch after its end, a new row starts.
  [[nodiscard]] std::chrono::milliseconds nextEvenAfterEnd(ReopenCause cause, std::exception_ptr& endedNow);
  // The row ends here, whatever its count (an end that is the last step of its row): from now on
  // nextEvenAfterEnd answers `longest`, until a clean stretch or reset().
  void endRow();
  // Whether the reopen just answered is the first of its row: a page says an outage once a row.
  [[nodiscard]] bool firstOfRow() const { return reopens_ == 1; }
  [[nodiscard]] int reopens() const { return reopens_; }
  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] const QString& stream() const { return stream_; }
  [[nodiscard]] const ReopenSchedule& schedule() const { return schedule_; }
  // A new start: the retry its end notice offers, or the node agent back (the connection's
  // nodeAgentReturnsProvider): a new row, the end forgotten.
  void reset();

 private:
  QString stream_;
  ReopenSchedule schedule_;
  int reopens_ = 0;
  bool ended_ = false;
  ReopenCause lastCause_ = ReopenCause::failed;
  // When the last reopen of the row happened (or is due).
  std::chrono::milliseconds reopenedAt_{0};
};

}  // namespace core::paging
