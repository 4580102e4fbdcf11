#pragma once

namespace features::notes {

class NotesGateway {
 public:
  virtual ~NotesGateway() = default;
  virtual QCoro::Task<QStringList> listNotes() = 0;
  virtual Stream<QStringList> watchNotes() = 0;
};

}  // namespace features::notes
