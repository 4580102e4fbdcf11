// The application module's one entry: the program loads libcorvane_app.so and calls it.
#include "app/app_main.h"
#include "app/launcher/app_module_abi.h"

#include <QString>

namespace {

void logLine(app::launcher::LaunchLogLevel level, const char* text) {
  app::logProgramLine(level, QString::fromUtf8(text));
}

}  // namespace

// Typed as the program calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const app::launcher::AppModuleTable* corvane_app_module() {
  static const app::launcher::AppModuleTable table{
      .abiVersion = app::launcher::kAppModuleAbiVersion,
      .start = &app::startApplication,
      .log = &logLine,
      .reportFrameworkError = &app::reportEscapedError,
      .finish = &app::finishApplication,
  };
  return &table;
}
