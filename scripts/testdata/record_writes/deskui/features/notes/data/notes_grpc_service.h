/*
 * Declares the gRPC side of the notes gateway, with one private helper shared by the calls that
 * return nothing.
 */
#pragma once

#include "features/notes/domain/notes_gateway.h"

namespace features::notes {

class NotesGrpcService final : public NotesGateway {
 public:
  QCoro::Task<QStringList> listNotes() override;
  Stream<QStringList> watchNotes() override;
  QCoro::Task<void> deleteNotes(QStringList noteIds) override;
  QCoro::Task<void> renameNote(QString noteId, QString title) override;

 private:
  // Defined in the source file, so only code there can instantiate it implicitly.
  template <class Req>
  QCoro::Task<void> call(const char* method, Req request);
};

}  // namespace features::notes
