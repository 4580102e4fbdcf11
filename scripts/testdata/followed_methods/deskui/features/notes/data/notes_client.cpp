/*
 * Calls the note service in three ways: paged unary requests, a client stream for uploads and a
 * server stream for watching. The method descriptors come from the header, except kUploadNotes,
 * whose path is joined from two adjacent literals.
 */
#include "features/notes/data/note_methods.h"

#define NOTES_SERVICE "/acme.notes.NoteService/"
constexpr ClientStreamMethod<Note, GetNoteResponse> kUploadNotes{NOTES_SERVICE "UploadNotes"};

QCoro::Task<QList<Note>> NotesClient::listAll() {
  QList<Note> out;
  // The last lambda appends to out by reference; out lives in this coroutine's frame while the
  // walk is awaited.
  co_await core::paging::walkPages(QStringLiteral("ListNotes"), [this](QString t) { return page(t); },
                                   [](const Page& p) { return p.next; }, [&](const Page& p) { out += p.notes; });
  co_return out;
}

QCoro::Task<Page> NotesClient::page(QString token) {
  co_return co_await stub().unary(kListNotes, request(token));
}

void NotesClient::upload(QList<Note> notes) {
  stream_ = core::connection::WatchReopener::openOnce(stub(), [this](const core::connection::StreamKey& key) {
    return stub().clientStream(key, kUploadNotes, handlers([this] { done(); }));
  });
}

class NotesWatcher final {
 public:
  NotesWatcher() {
    reopener_.setHooks({.open = [this](const core::connection::StreamKey& key) { start(key); }});
  }
  void start(const core::connection::StreamKey& key) {
    call_ = stub().serverStream(key, kWatchNotes, {}, handlers([this] { onFinished(); }));
  }
  // When a call finishes, the reopener is asked to reopen; its open hook leads back to start.
  void onFinished() { (void)reopener_.reopen(core::paging::ReopenCause::ended); }

 private:
  core::connection::WatchReopener reopener_{QStringLiteral("watchNotes"), {}};
};
