// Continuations named otherwise than page tokens; each shape that follows its answer by hand says
// so where it starts, and each shape that the pager holds, or that follows no answer, passes.
#include "features/notes/data/notes_watch.h"

#include "core/paging/pager.h"

QCoro::Task<qint64> NotesService::latestSequence(QString id) {
  qint64 current = 0;
  while (true) {  // expect: followLoop
    const auto page = co_await call(kEvents, eventsRequest(id, current));
    if (page.events_size() == 0) co_return current;
    current = page.next_after_sequence();
  }
}

QCoro::Task<QList<Note>> NotesService::listByCursor() {
  QList<Note> notes;
  std::optional<NoteCursor> after;
  for (int pages = 0;; ++pages) {  // expect: followLoop
    auto request = cursorRequest(after);
    const auto result = co_await call(kByCursor, std::move(request));
    const NotesPage page = pageOf(result);
    notes.append(page.notes);
    if (!page.next) break;
    after = *page.next;
  }
  co_return notes;
}

QCoro::Task<void> NotesService::readFrom(int pageNumber) {  // expect: recursion
  const auto page = co_await call(kNumbered, numberedRequest(pageNumber));
  keep(page);
  if (page.has_more()) co_await readFrom(page.page_number());
}

void NotesNotifier::loadMore() {  // expect: chain
  service_.list(cursor_).then([this](const NotesPage& page) {
    rows_.append(page.notes);
    cursor_ = page.next;
    if (page.more) loadMore();
  });
}

void NotesWatcher::openWatch() {  // expect: chain
  open(stub(), kWatch, watchRequest(last_), &NotesWatcher::onEvent, &NotesWatcher::onEnd);
}

void NotesWatcher::onEvent(const NoteEvent& event) {
  if (event.sequence() != last_ + 1) {
    startReplay();
    return;
  }
  last_ = event.sequence();
}

void NotesWatcher::startReplay() { open(stub(), kSnapshot, snapshotRequest(), &NotesWatcher::onFrame, &NotesWatcher::onReplayEnd); }

void NotesWatcher::onFrame(const NoteFrame& frame) { through_ = frame.through(); }

void NotesWatcher::onReplayEnd(const Status& status) {
  last_ = through_;
  openWatch();
}

// Passing shapes.

QCoro::Task<qint64> NotesService::latestThroughThePager(QString id) {
  qint64 current = 0;
  co_await core::paging::walkPages(
      core::paging::SequenceCursor(QStringLiteral("events")),
      [this, &id](std::optional<qint64> after) { return call(kEvents, eventsRequest(id, after.value_or(0))); },
      [](const EventsPage& page) -> std::optional<qint64> { return page.next_after_sequence(); },
      [&current](const EventsPage& page) { current = page.next_after_sequence(); });
  co_return current;
}

QCoro::Task<void> NotesNotifier::pollUntilDone(QString id) {
  bool done = false;
  while (!done) {
    co_await delay(kPollInterval);
    const auto state = co_await call(kState, stateRequest(id));
    // The answer ends the loop but sends nothing on: no continuation is followed.
    done = state.finished();
  }
}

QCoro::Task<void> NotesNotifier::readEveryPage() {
  while (cursor_.hasMore()) {
    const auto page = co_await call(kList, request(cursor_.token()));
    // The cursor takes the continuation: the pager's.
    if (cursor_.tryAdvance(page.next)) break;
  }
}

QCoro::Task<void> Router::follow(Location target) {
  // page-loop-ok: the app's own redirects, ended by their history and limit
  for (;;) {
    const auto next = co_await redirect(target);
    if (!next) break;
    target = *next;
  }
}

void Editor::render() {
  // A control's own callback is no answer, even when it draws again.
  archive_->setOnChanged([this](bool on) {
    archived_ = on;
    render();
  });
}

void GapWatcher::openWatch() {
  open(stub(), kWatch, watchRequest(last_), &GapWatcher::onEvent, &GapWatcher::onEnd);
}

void GapWatcher::onEvent(const NoteEvent& event) {
  if (event.sequence() != last_ + 1) {
    // The gaps go through a pager cursor: the pager's.
    if (gaps_.tryAdvance(last_)) return;
    startReplay();
    return;
  }
  last_ = event.sequence();
}

void GapWatcher::startReplay() { open(stub(), kSnapshot, snapshotRequest(), &GapWatcher::onFrame, &GapWatcher::onReplayEnd); }

void GapWatcher::onFrame(const NoteFrame& frame) { through_ = frame.through(); }

void GapWatcher::onReplayEnd(const Status& status) {
  last_ = through_;
  openWatch();
}

void PacedWatcher::openWatch() {
  open(stub(), kWatch, watchRequest(last_), &PacedWatcher::onEvent, &PacedWatcher::onEnd);
}

void PacedWatcher::onEvent(const NoteEvent& event) {
  if (event.sequence() != last_ + 1) {
    // The replays after gaps go through the reconnect policy: the pager's.
    std::chrono::milliseconds wait{};
    if (auto end = replays_.tryNext(ReopenCause::gap, wait)) return;
    retryAfter(wait, &PacedWatcher::startReplay);
    return;
  }
  last_ = event.sequence();
}

void PacedWatcher::startReplay() { open(stub(), kSnapshot, snapshotRequest(), &PacedWatcher::onFrame, &PacedWatcher::onReplayEnd); }

void PacedWatcher::onFrame(const NoteFrame& frame) { through_ = frame.through(); }

void PacedWatcher::onReplayEnd(const Status& status) {
  last_ = through_;
  openWatch();
}

void RetryWatcher::openWatch() {
  open(stub(), kWatch, watchRequest(cursor_), &RetryWatcher::onEvent, &RetryWatcher::onEnd);
}

void RetryWatcher::onEvent(const NoteEvent& event) { cursor_ = event.sequence(); }

void RetryWatcher::onEnd(const Status& status) {
  // A reconnect after a failure is driven by the failure, not by a value of an answer.
  const int code = status.code();
  if (attempts_++ < kMaxReconnects) retryAfter(kStep, &RetryWatcher::openWatch);
}
