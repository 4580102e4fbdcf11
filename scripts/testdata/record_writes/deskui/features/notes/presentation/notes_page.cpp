#include "features/notes/domain/notes_list.h"
#include "features/notes/domain/notes_store.h"

namespace features::notes {

// The page shows what the session's list holds.
void NotesPage::updateView() { titles_->setRows(watch(notesListProvider).valueOrNone().value_or(QStringList())); }

// A delete is the list's change, through its store.
void NotesPage::remove(QString noteId) { (void)read(notesStoreProvider.notifier()).deleteNotes({noteId}); }

// A rename prompt opened on the title shown.
void NotesPage::rename(QString noteId, QString title) { (void)read(notesGatewayProvider)->renameNote(noteId, title); }

}  // namespace features::notes
