/*
 * Loads the local machine's hardware figures without blocking the caller and parses the kernel's
 * memory and CPU reports. Each load hands one synchronous reader to the worker pool and awaits its
 * model. The two parsers take text instead of opening files; both split it with keyValueLines and
 * pick out the keys they know, ignoring the rest.
 */
#include "features/environment/data/hardware_environment_gateway.h"

#include "core/async/worker.h"

namespace features::environment {

// The readers touch no shared state; they run on the worker pool, since a mounted network
// volume or a slow device file can keep a read waiting longer than a frame.
QCoro::Task<OsInfo> LocalHardwareEnvironmentGateway::loadOs() { co_return co_await core::async::runOnWorker(&readLocalOs); }
QCoro::Task<CpuInfo> LocalHardwareEnvironmentGateway::loadCpu() {
  co_return co_await core::async::runOnWorker(&readLocalCpu);
}
QCoro::Task<MemoryInfo> LocalHardwareEnvironmentGateway::loadMemory() {
  co_return co_await core::async::runOnWorker(&readLocalMemory);
}
QCoro::Task<DiskInfo> LocalHardwareEnvironmentGateway::loadDisk() {
  co_return co_await core::async::runOnWorker(&readLocalDisk);
}
QCoro::Task<GpuEnvironment> LocalHardwareEnvironmentGateway::loadGpu() {
  co_return co_await core::async::runOnWorker(&readLocalGpu);
}

}  // namespace features::environment

#include <QList>
#include <QSet>

#include <algorithm>

#include <stdexcept>
#include <utility>

namespace features::environment {

namespace {

// "Key\t: value" lines of the kernel's text files.
QList<std::pair<QByteArray, QByteArray>> keyValueLines(const QByteArray& text) {
  QList<std::pair<QByteArray, QByteArray>> out;
  for (const QByteArray& line : text.split('\n')) {
    const int colon = line.indexOf(':');
    // Drops blank lines, lines without a colon and lines with nothing before it. The split is at
    // the first colon, so a value may contain more of them.
    if (colon > 0) {
      out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
  }
  return out;
}

// "16318200 kB" in bytes.
qint64 kilobytes(const QByteArray& value) {
  const QByteArray number = value.split(' ').value(0);
  bool ok = false;
  const qint64 kb = number.toLongLong(&ok);
  // 16318200 becomes 16709836800; text that is not a number gives 0 instead of failing.
  return ok ? kb * 1024 : 0;
}

}  // namespace

MemoryInfo parseMeminfo(const QByteArray& text) {
  MemoryInfo info;
  // -1 marks a missing MemAvailable line, so that a reported 0 is still taken as 0 and does not
  // fall back to MemFree.
  qint64 available = -1;
  qint64 free = 0;
  qint64 swapFree = 0;
  bool sawTotal = false;
  for (const auto& [key, value] : keyValueLines(text)) {
    if (key == "MemTotal") {
      info.totalBytes = kilobytes(value);
      sawTotal = true;
    } else if (key == "MemAvailable") {
      available = kilobytes(value);
    } else if (key == "MemFree") {
      free = kilobytes(value);
    } else if (key == "SwapTotal") {
      info.swapTotalBytes = kilobytes(value);
    } else if (key == "SwapFree") {
      swapFree = kilobytes(value);
    }
  }
  if (!sawTotal) {
    throw std::runtime_error("no MemTotal in the memory report");
  }
  info.availableBytes = available >= 0 ? available : free;
  // With a total of 16000 and 4000 available, 12000 are used, which is 75 percent. The clamp keeps
  // used from going negative when available exceeds the total.
  info.usedBytes = std::max<qint64>(0, info.totalBytes - info.availableBytes);
  info.usagePercent = info.totalBytes > 0 ? 100.0 * static_cast<double>(info.usedBytes) / info.totalBytes : 0;
  info.swapUsedBytes = std::max<qint64>(0, info.swapTotalBytes - swapFree);
  return info;
}

CpuInfo parseCpuinfo(const QByteArray& text, qint64 logicalCores) {
  CpuInfo info;
  info.logicalCores = logicalCores;
  // The report repeats a block per logical processor, so threads of one core insert the same
  // "physical/core" pair and count once. Core 0 of two sockets gives "0/0" and "1/0", which count
  // as two.
  QSet<QByteArray> cores;
  QByteArray physicalId;
  for (const auto& [key, value] : keyValueLines(text)) {
    if (key == "model name" && info.model.isEmpty()) {
      info.model = QString::fromUtf8(value).simplified();
    } else if (key == "cpu MHz" && info.baseFreqMhz == 0) {
      info.baseFreqMhz = value.toDouble();
    } else if (key == "physical id") {
      // Remembered for the "core id" line that follows it in the same block.
      physicalId = value;
    } else if (key == "core id") {
      cores.insert(physicalId + '/' + value);
    } else if (key == "flags" && info.features.isEmpty()) {
      for (const QByteArray& flag : value.split(' ')) {
        if (!flag.isEmpty()) {
          info.features.append(QString::fromLatin1(flag));
        }
      }
    }
  }
  // Without any "core id" line, the logical count stands in.
  info.physicalCores = cores.isEmpty() ? logicalCores : cores.size();
  return info;
}

}  // namespace features::environment
