#include "features/notes/domain/notes_list.h"

namespace features::notes {

// The page shows what the session's list holds.
void NotesPage::updateView() { titles_->setRows(watch(notesListProvider).valueOrNone().value_or(QStringList())); }

}  // namespace features::notes
