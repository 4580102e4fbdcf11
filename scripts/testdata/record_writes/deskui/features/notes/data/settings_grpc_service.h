/*
 * Declares a SettingsGateway that reads and stores the settings as one record and sets a note's
 * pin separately.
 */
#pragma once

#include "features/notes/domain/settings_gateway.h"

namespace features::notes {

class SettingsGrpcService final : public SettingsGateway {
 public:
  QCoro::Task<Settings> readSettings() override;
  QCoro::Task<Settings> storeSettings(Settings settings) override;
  QCoro::Task<void> setPinned(QString noteId, bool pinned) override;
};

}  // namespace features::notes
