#pragma once

// A file the client wrote itself and reads back (preferences, appearance choices, bookmarks)
// that no longer reads as what it should hold is never written over: it is renamed beside
// itself as "<name>.corrupt-<yyyyMMdd-HHmmss>.<suffix>" before the reader goes on with defaults,
// and reported once. When it cannot be moved, the path stays closed to writes for the run, so
// the next save cannot replace it either.
//
// Qt thread only.

#include <QString>

#include <functional>
#include <optional>

namespace core::persistence {

struct SetAsideFile final {
  QString path;                  // where the unreadable file was
  std::optional<QString> keptAs; // where it is now; none when it could not be moved
  QString reason;                // what was wrong with it, for the log
};

// Moves the file aside and reports it; answers the new path, none when it stayed in place.
std::optional<QString> setAsideUnreadableFile(const QString& path, const QString& reason);

// False for a path whose unreadable file could not be moved aside in this run.
[[nodiscard]] bool mayReplaceFile(const QString& path);

// Where the reports go (App logs them). Reports made before a reporter is set wait for it, so
// files read before the log is open are still logged; setting none keeps them waiting.
using SetAsideReporter = std::function<void(const SetAsideFile&)>;
void setSetAsideReporter(SetAsideReporter reporter);

// For tests: forgets the closed paths and the waiting reports and removes the reporter.
void resetSetAsideState();

}  // namespace core::persistence
