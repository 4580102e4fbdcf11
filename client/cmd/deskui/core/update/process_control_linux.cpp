#include "core/update/process_control.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace core::update {

namespace {

// A process that has ended but that its parent has not reaped yet (a zombie). The node agent runs
// detached, so its parent is whatever adopts orphans, which may take a while to reap it.
bool hasEnded(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

}  // namespace

bool isProcessAlive(qint64 pid) { return pid >= 1 && ::kill(static_cast<pid_t>(pid), 0) == 0 && !hasEnded(pid); }

std::optional<QString> processExecutable(qint64 pid) {
  if (pid < 1) {
    return std::nullopt;
  }
  const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
  char buffer[4096];
  const ssize_t n = ::readlink(link.constData(), buffer, sizeof(buffer) - 1);
  if (n <= 0) {
    return std::nullopt;
  }
  QString path = QString::fromUtf8(buffer, n);
  // A program whose file was replaced after it started still names the old path.
  static const QString deleted = QStringLiteral(" (deleted)");
  if (path.endsWith(deleted)) {
    path.chop(deleted.size());
  }
  return path;
}

bool terminateProcess(qint64 pid) { return pid >= 1 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

}  // namespace core::update
