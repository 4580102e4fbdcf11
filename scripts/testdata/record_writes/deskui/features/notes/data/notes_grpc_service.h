#pragma once

#include "features/notes/domain/notes_gateway.h"

namespace features::notes {

class NotesGrpcService final : public NotesGateway {
 public:
  QCoro::Task<QStringList> listNotes() override;
  Stream<QStringList> watchNotes() override;
};

}  // namespace features::notes
