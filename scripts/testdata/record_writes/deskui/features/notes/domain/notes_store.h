#pragma once

#include "core/state/record_store.h"
#include "features/notes/domain/notes_gateway.h"

namespace features::notes {

// The notes as listed, with the ids the user deleted while they are written.
class NotesStore final : public core::state::RecordStore<NoteList> {
 public:
  QCoro::Task<void> deleteNotes(QStringList noteIds);

 protected:
  QCoro::Task<NoteList> readRecord() override;
  QCoro::Task<NoteList> writeRecord(NoteList asked) override;
};

extern const core::state::NotifierProvider<NotesStore> notesStoreProvider;

}  // namespace features::notes
