/*
 * Measures the process's descriptors through /proc/self/fd and its heap through the C library's
 * own statistics.
 */
#include "core/connection/process_usage.h"

#include <QDir>

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace core::connection::testing {

namespace {
QStringList descriptors(const QDir& fds) { return fds.entryList(QDir::System | QDir::NoDotAndDotDot); }
}  // namespace

int openDescriptors() { return static_cast<int>(descriptors(QDir(QStringLiteral("/proc/self/fd"))).size()); }

int openSockets() {
  int sockets = 0;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& name : descriptors(fds)) {
    std::array<char, 64> target{};
    // readlink adds no terminating null, so the length bounds the view. Truncation at 64 bytes is
    // harmless because only the prefix matters, and a failed read is not counted.
    const auto length = ::readlink(fds.filePath(name).toLocal8Bit().constData(), target.data(), target.size());
    if (length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length)).starts_with("socket:")) {
      ++sockets;
    }
  }
  return sockets;
}

// mallinfo2 has size_t fields, so large heaps do not wrap as with mallinfo's int.
std::size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace core::connection::testing
