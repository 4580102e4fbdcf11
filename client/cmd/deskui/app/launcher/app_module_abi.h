#pragma once

// What the program (the launcher) and the application module share. The program links Qt only:
// it shows the window with the splash at once, then loads the module (libcorvane_app.so beside it,
// with everything else App is made of and the libraries it needs) and hands the window over. Both
// are built from the same sources in one build; the version only keeps a module of another build out.

#include <exception>

class QMainWindow;

namespace app::launcher {

inline constexpr unsigned kAppModuleAbiVersion = 2;
inline constexpr char kAppModuleFileName[] = "libcorvane_app.so";
inline constexpr char kAppModuleEntryName[] = "corvane_app_module";

// The log levels of the program's lines.
enum class LaunchLogLevel { info = 0, warning = 1, error = 2 };

// A line the program logged before the application's log was running (shown on the console then).
struct LaunchLogLine {
  LaunchLogLevel level = LaunchLogLevel::info;
  long long msecsSinceEpoch = 0;
  const char* text = nullptr;  // UTF-8
};

// What the program hands over with the window.
struct AppLaunch {
  unsigned abiVersion = 0;
  // On screen, its splash the first frame of the application's own.
  QMainWindow* window = nullptr;
  // The program already holds the data directory (one App per data folder) and brings its window
  // forward when another App starts; the application takes it only when this is false.
  bool holdsDataDirectory = false;
  // For the application's log file, once it is open.
  const LaunchLogLine* earlyLines = nullptr;
  int earlyLineCount = 0;
  // When the window with the splash was shown, in milliseconds of the monotonic clock
  // (QElapsedTimer::msecsSinceReference); negative when unknown. The splash's minimum time runs
  // from there.
  long long splashShownAtMs = -1;
};

struct AppModuleTable {
  unsigned abiVersion = 0;
  // Takes over the window and returns; the application runs on the program's event loop.
  void (*start)(const AppLaunch& launch) = nullptr;
  // A line of the program's own for the application's log (UTF-8).
  void (*log)(LaunchLogLevel level, const char* text) = nullptr;
  // An error that escaped an event handler.
  void (*reportFrameworkError)(const std::exception_ptr& error) = nullptr;
  // After the event loop returned: lets queued work and stopping pipelines finish.
  void (*finish)() = nullptr;

  [[nodiscard]] bool complete() const {
    return start != nullptr && log != nullptr && reportFrameworkError != nullptr && finish != nullptr;
  }
};

using AppModuleEntry = const AppModuleTable* (*)();

}  // namespace app::launcher
