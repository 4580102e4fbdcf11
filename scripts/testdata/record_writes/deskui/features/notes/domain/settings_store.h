#pragma once

#include "core/state/record_store.h"
#include "features/notes/domain/settings_gateway.h"

namespace features::notes {

class SettingsStore final : public core::state::RecordStore<Settings> {
 protected:
  QCoro::Task<Settings> readRecord() override;
  QCoro::Task<Settings> writeRecord(Settings settings) override;
};

// One note's pin: a field written on the note as read.
class PinStore final : public core::state::RecordStore<bool> {
 public:
  explicit PinStore(QString noteId) : noteId_(std::move(noteId)) {}

 protected:
  QCoro::Task<bool> readRecord() override;
  QCoro::Task<bool> writeRecord(bool pinned) override;

 private:
  QString noteId_;
};

}  // namespace features::notes
