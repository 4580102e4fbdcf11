#pragma once

#include "features/notes/domain/settings_gateway.h"

namespace features::notes::testing {

// A fake's own calls are no callers.
class FakeSettings final : public SettingsGateway {
 public:
  QCoro::Task<Settings> storeSettings(Settings settings) override { co_return settings; }
  void writeNow() { (void)storeSettings({}); }
};

}  // namespace features::notes::testing
