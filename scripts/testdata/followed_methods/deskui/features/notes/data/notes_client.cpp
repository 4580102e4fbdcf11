#include "features/notes/data/note_methods.h"

#define NOTES_SERVICE "/acme.notes.NoteService/"
constexpr ClientStreamMethod<Note, GetNoteResponse> kUploadNotes{NOTES_SERVICE "UploadNotes"};

QCoro::Task<QList<Note>> NotesClient::listAll() {
  QList<Note> out;
  co_await core::paging::walkPages(QStringLiteral("ListNotes"), [this](QString t) { return page(t); },
                                   [](const Page& p) { return p.next; }, [&](const Page& p) { out += p.notes; });
  co_return out;
}

QCoro::Task<Page> NotesClient::page(QString token) {
  co_return co_await stub().unary(kListNotes, request(token));
}

void NotesClient::upload(QList<Note> notes) {
  stream_ = stub().clientStream(kUploadNotes, handlers([this] { done(); }));
}

class NotesWatcher final {
 public:
  void start() {
    call_ = stub().serverStream(kWatchNotes, {}, handlers([this] { onFinished(); }));
  }
  void onFinished() {
    const auto wait = policy_.next(core::paging::ReopenCause::ended);
    retryAfter(wait, &NotesWatcher::start);
  }
  void retry() {
    policy_.reset();
    start();
  }

 private:
  core::paging::ReopenPolicy policy_{QStringLiteral("watchNotes")};
  Subscription back_ = listen(core::connection::nodeAgentReturnsProvider, [this] { policy_.reset(); start(); });
};
