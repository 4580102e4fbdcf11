// Paged lists of a small notes service; a loop that walks pages by hand says so where it starts.
#include "features/notes/data/notes_service.h"

#include "core/paging/pager.h"

QCoro::Task<QList<Note>> NotesService::listAll() {
  QList<Note> notes;
  QString token;
  while (true) {  // expect: handLoop
    const auto page = co_await call(kList, request(token));
    notes.append(page.notes());
    if (page.next_page_token().empty()) co_return notes;
    token = QString::fromStdString(page.next_page_token());
  }
}

QCoro::Task<QList<Note>> NotesService::listTagged() {
  QList<Note> notes;
  QString token;
  do {  // expect: handLoop
    auto page = co_await tagged(token);
    notes.append(page.notes);
    token = page.nextPageToken;
  } while (!token.isEmpty());
  co_return notes;
}

QCoro::Task<void> NotesNotifier::loadAll() {
  for (;;) {  // expect: handLoop
    if (!nextPageToken_) break;
    co_await loadMore();
  }
}

QCoro::Task<void> NotesNotifier::readEveryFolder() {
  // A loop around the pager is no hand-walked list: the token is read inside its call.
  for (const auto& folder : folders_) {
    co_await core::paging::walkPages(
        QStringLiteral("listFolder"), [this, folder](QString token) { return call(kFolder, request(folder, token)); },
        [this](const FolderPage& page) {
          keep(page);
          return QString::fromStdString(page.next_page_token());
        });
  }
}

NotesPage pageOf(const ListNotesResponse& response) {
  NotesPage page;
  // Going over what one answer holds awaits nothing.
  for (const auto& note : response.notes()) {
    page.notes.append(noteOf(note));
    page.nextPageToken = QString::fromStdString(response.next_page_token());
  }
  return page;
}

QCoro::Task<void> NotesNotifier::retry() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The nextPageToken of a comment, and "nextPageToken" in a text, are no reads.
    log("nextPageToken");
    co_await delay(attempt);
  }
}

QCoro::Task<void> NotesNotifier::pollTagged() {
  while (watching_) {  // expect: handLoop
    const auto page = co_await tagged(QString());
    // An inner loop over the rows: the loop that awaits walks the token.
    for (const auto& note : page.notes) {
      if (note.pinned) pinnedToken_ = page.nextPageToken;
    }
  }
}
