/*
 * Paces the reopens of a stream and, at the cap of a row, produces the failure that carries both
 * the log line and the user's text. next() holds the counting, tryNext() turns its exception into
 * a value, and nextEvenAfterEnd() goes on answering waits past the end. They share reopens_,
 * ended_ and reopenedAt_, the last being the time a reopen is due, so that waiting does not count
 * as being open.
 */
#include "core/paging/reopen_policy.h"

#include "core/async/clock.h"

#include <algorithm>
#include <cstdint>

namespace core::paging {

namespace {

QString logOf(ReopenCause cause, const QString& stream, int reopens) {
  const QString head = stream + QStringLiteral(" was reopened %1 times in a row").arg(reopens);
  switch (cause) {
    case ReopenCause::ended:
      return head + QStringLiteral(" after it ended");
    case ReopenCause::failed:
      return head + QStringLiteral(" after it failed");
    case ReopenCause::gap:
      return head + QStringLiteral(" after gaps in its sequence");
    case ReopenCause::resync:
      return head + QStringLiteral(" after resync requests");
  }
  return head;
}

// `reopen` counts from 1 within the row. With longestFrom 6, a first wait and step of 200 ms and a
// longest of 5 s, reopen 5 waits 1000 ms and reopen 6 jumps to 5 s instead of 1200 ms.
std::chrono::milliseconds waitOf(const ReopenSchedule& schedule, int reopen) {
  if (schedule.longestFrom > 0 && reopen >= schedule.longestFrom) return schedule.longest;
  if (schedule.growth == ReopenGrowth::doubling) {
    // Past 30 doublings any wait a schedule names is at its cap; the shift stays in range.
    const int doublings = std::clamp(reopen - 1, 0, 30);
    // The shift is done in 64 bits. With a first wait of 5 s, reopen 4 gives 5 s * 8 = 40 s, and
    // reopen 5 gives 80 s, which the cap cuts down.
    const auto grown = schedule.first.count() * (std::int64_t{1} << doublings);
    return std::min(std::chrono::milliseconds(grown), schedule.longest);
  }
  return std::min(schedule.first + schedule.step * (reopen - 1), schedule.longest);
}

}  // namespace

// log_ is built from the members, since `stream` has been moved from by then; it must stay
// declared after them. Building it here lets what() return a pointer without allocating.
ReopenFailure::ReopenFailure(ReopenCause cause, QString stream, int reopens, std::chrono::milliseconds retryEvery)
    : cause_(cause),
      stream_(std::move(stream)),
      reopens_(reopens),
      retryEvery_(retryEvery),
      log_(logOf(cause_, stream_, reopens_).toUtf8()) {}

QString ReopenFailure::textKey() const {
  // A stream that goes on trying has one text whatever its cause. textTemplate() must branch the
  // same way, or key and fallback would disagree.
  if (retryEvery_.count() > 0) return QStringLiteral("common.reopen.retrying");
  switch (cause_) {
    case ReopenCause::ended:
      return QStringLiteral("common.reopen.ended");
    case ReopenCause::failed:
      return QStringLiteral("common.reopen.failed");
    case ReopenCause::gap:
      return QStringLiteral("common.reopen.gap");
    case ReopenCause::resync:
      return QStringLiteral("common.reopen.resync");
  }
  return {};
}

QString ReopenFailure::textTemplate() const {
  if (retryEvery_.count() > 0) {
    return QStringLiteral("与本地服务的实时更新接连 {count} 次中断，之后每 {seconds} 秒再试一次，已显示的内容保留。");
  }
  switch (cause_) {
    case ReopenCause::ended:
      return QStringLiteral("本地服务的更新接连 {count} 次提前结束，已停止跟随，已显示的内容保留。");
    case ReopenCause::failed:
      return QStringLiteral("与本地服务的连接接连 {count} 次中断，已停止重新连接，已显示的内容保留。");
    case ReopenCause::gap:
      return QStringLiteral("本地服务的更新接连 {count} 次出现缺漏，已停止跟随，已显示的内容保留。");
    case ReopenCause::resync:
      return QStringLiteral("本地服务接连 {count} 次要求重新同步，已停止跟随，已显示的内容保留。");
  }
  return {};
}

QString ReopenFailure::fallbackText() const {
  return textTemplate()
      .replace(QStringLiteral("{count}"), QString::number(reopens_))
      .replace(QStringLiteral("{seconds}"), QString::number(retrySeconds()));
}

ReopenPolicy::ReopenPolicy(QString stream, ReopenSchedule schedule)
    : stream_(std::move(stream)), schedule_(schedule) {}

void ReopenPolicy::opened() {
  // Before the first reopen of a row there is no stretch to measure, so the initial open changes
  // nothing.
  if (reopens_ > 0) reopenedAt_ = core::async::elapsed();
}

std::chrono::milliseconds ReopenPolicy::next(ReopenCause cause) {
  if (ended_) throw ReopenFailure(lastCause_, stream_, reopens_);
  const auto now = core::async::elapsed();
  // Checked before the cap, so a stream that reached its last reopen and then stayed open long
  // enough starts again at 1 instead of ending.
  if (reopens_ > 0 && now - reopenedAt_ >= schedule_.cleanStretch) reopens_ = 0;
  lastCause_ = cause;
  // With maxReopens 4, four calls answer a wait and the fifth throws; reopens_ is still 4 then,
  // the number the texts report.
  if (reopens_ >= schedule_.maxReopens) {
    ended_ = true;
    throw ReopenFailure(cause, stream_, reopens_);
  }
  ++reopens_;
  const auto wait = waitOf(schedule_, reopens_);
  reopenedAt_ = now + wait;
  return wait;
}

std::exception_ptr ReopenPolicy::tryNext(ReopenCause cause, std::chrono::milliseconds& wait) {
  try {
    // If next() throws, the assignment never happens and the caller's `wait` keeps its value.
    wait = next(cause);
  } catch (const ReopenFailure&) {
    return std::current_exception();
  }
  return nullptr;
}

std::chrono::milliseconds ReopenPolicy::nextEvenAfterEnd(ReopenCause cause, std::exception_ptr& endedNow) {
  endedNow = nullptr;
  const auto now = core::async::elapsed();
  // next() throws on ended_ before it looks at the clock, so a clean stretch after the end has to
  // be recognised here.
  if (ended_ && now - reopenedAt_ >= schedule_.cleanStretch) reset();
  if (!ended_) {
    std::chrono::milliseconds wait{0};
    if (!tryNext(cause, wait)) return wait;
    // The row's end, said as what it is: the stream goes on trying at its longest wait.
    endedNow = std::make_exception_ptr(ReopenFailure(cause, stream_, reopens_, schedule_.longest));
  }
  // Moved forward on each try past the end, so the clean stretch counts from the latest try and
  // not from the end of the row.
  reopenedAt_ = now + schedule_.longest;
  return schedule_.longest;
}

void ReopenPolicy::endRow() {
  ended_ = true;
  reopenedAt_ = core::async::elapsed() + schedule_.longest;
}

// reopenedAt_ and lastCause_ may stay stale: with reopens_ at 0 next() does not read the first,
// and it overwrites the second.
void ReopenPolicy::reset() {
  reopens_ = 0;
  ended_ = false;
}

}  // namespace core::paging
