/*
 * Deletes notes through a record store: deleteNotes appends ids to the record's deleted field, and
 * writeRecord sends just those ids to the gateway and returns a freshly listed record.
 */
#include "features/notes/domain/notes_store.h"

namespace features::notes {

namespace {

// Only the ids the user deleted.
QCoro::Task<NoteList> sendDeletes(NotesGateway* gateway, NoteList asked) {
  co_await gateway->deleteNotes(asked.deleted);
  // Listed only after the delete completes, so the new record reflects it; if the delete throws,
  // no list is read.
  co_return NoteList{co_await gateway->listNotes()};
}

}  // namespace

QCoro::Task<void> NotesStore::deleteNotes(QStringList noteIds) {
  (void)co_await change([noteIds](NoteList& list) { list.deleted += noteIds; });
}

QCoro::Task<NoteList> NotesStore::readRecord() { co_return NoteList{co_await ref().read(notesGatewayProvider)->listNotes()}; }

QCoro::Task<NoteList> NotesStore::writeRecord(NoteList asked) { return sendDeletes(ref().read(notesGatewayProvider), asked); }

const core::state::NotifierProvider<NotesStore> notesStoreProvider({.name = "notesStoreProvider", .sessionScoped = true});

}  // namespace features::notes
