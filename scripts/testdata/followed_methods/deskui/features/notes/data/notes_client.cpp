#include "features/notes/data/note_methods.h"

#define NOTES_SERVICE "/acme.notes.NoteService/"
constexpr ClientStreamMethod<Note, GetNoteResponse> kUploadNotes{NOTES_SERVICE "UploadNotes"};

QCoro::Task<QList<Note>> NotesClient::listAll() {
  QList<Note> out;
  co_await core::paging::walkPages(QStringLiteral("ListNotes"), [this](QString t) { return page(t); },
                                   [](const Page& p) { return p.next; }, [&](const Page& p) { out += p.notes; });
  co_return out;
}

void NotesClient::upload(QList<Note> notes) {
  stream_ = stub().clientStream(kUploadNotes, handlers());
}

class NotesWatcher final {
 public:
  void start() { open(); }
  void onFinished() {
    const auto wait = policy_.next(core::paging::ReopenCause::ended);
    retryAfter(wait, &NotesWatcher::start);
  }

 private:
  core::paging::ReopenPolicy policy_{QStringLiteral("watchNotes")};
};
