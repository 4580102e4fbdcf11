/*
 * Abstract access to the settings, stored as one whole record, and to a note's pin, read and
 * written by note id.
 */
#pragma once

#include "features/notes/domain/settings.h"

namespace features::notes {

class SettingsGateway {
 public:
  virtual ~SettingsGateway() = default;
  virtual QCoro::Task<Settings> readSettings() = 0;
  virtual QCoro::Task<Settings> storeSettings(Settings settings) = 0;
  virtual QCoro::Task<void> setPinned(QString noteId, bool pinned) = 0;
  virtual QCoro::Task<bool> readPinned(QString noteId) = 0;
};

}  // namespace features::notes
