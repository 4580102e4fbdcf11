/*
 * Abstract boundary between the notes state code and the notes' source: coroutines to await, plus
 * a stream for watching.
 */
#pragma once

namespace features::notes {

class NotesGateway {
 public:
  virtual ~NotesGateway() = default;
  virtual QCoro::Task<QStringList> listNotes() = 0;
  virtual QCoro::Task<void> deleteNotes(QStringList noteIds) = 0;
  virtual QCoro::Task<void> renameNote(QString noteId, QString title) = 0;
  virtual Stream<QStringList> watchNotes() = 0;
};

}  // namespace features::notes
