#pragma once

// Sets the process's time zone for one scope and puts back the one before, also when a test stops
// early: later tests of the same process read local times in the zone they started with.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace deskui_testing {

class ScopedTimeZone final {
 public:
  explicit ScopedTimeZone(const char* zone) : previous_(qgetenv("TZ")), hadZone_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadZone_) {
      qputenv("TZ", previous_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  QByteArray previous_;
  bool hadZone_;
};

}  // namespace deskui_testing
