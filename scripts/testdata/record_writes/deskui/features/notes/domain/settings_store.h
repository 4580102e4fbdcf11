#pragma once

#include "core/state/record_store.h"
#include "features/notes/domain/settings_gateway.h"

namespace features::notes {

class SettingsStore final : public core::state::RecordStore<Settings> {
 protected:
  QCoro::Task<Settings> readRecord() override;
  QCoro::Task<Settings> writeRecord(Settings settings) override;
};

}  // namespace features::notes
