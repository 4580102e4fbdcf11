#pragma once

#include <QString>

#include <optional>

namespace core::update {

// True when a process with this id exists, may be signalled by us and has not ended (ids below 1
// never are; an ended process that waits to be reaped is not alive).
[[nodiscard]] bool isProcessAlive(qint64 pid);

// The executable file a live process runs, as an absolute path with symbolic links resolved;
// none when it cannot be read (the process is gone or belongs to someone else).
[[nodiscard]] std::optional<QString> processExecutable(qint64 pid);

// Sends the default termination signal; answers whether it could be sent.
bool terminateProcess(qint64 pid);

}  // namespace core::update
