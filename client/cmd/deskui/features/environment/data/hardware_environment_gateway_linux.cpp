/*
 * Reads the operating system, CPU, memory, disk and GPU figures of a Linux machine from Qt's
 * system queries, /proc and /sys. Each reader is synchronous and builds its model from scratch.
 * Optional files go through readFileOr, so a missing one leaves a field at a fallback, while the
 * memory report goes through readFile and fails the whole read. The CPU and memory texts are
 * handed to the shared parsers.
 */
#include "features/environment/data/hardware_environment_gateway.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <stdexcept>

namespace features::environment {

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + path.toStdString());
  }
  return file.readAll();
}

// Trimming matters to the callers: sysfs values end in a newline, and vendorOf compares the whole
// text.
QByteArray readFileOr(const QString& path, const QByteArray& fallback = {}) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : fallback;
}

// Volumes that hold no user data: kernel, memory-backed and read-only image file systems.
bool isSystemVolume(const QStorageInfo& volume) {
  static const QSet<QByteArray> pseudo = {"tmpfs", "devtmpfs", "proc", "sysfs", "squashfs", "ramfs",
                                          "devpts", "cgroup", "cgroup2", "nsfs", "fuse.snapfuse", "efivarfs"};
  // The type is tested first; the path tests then catch other volumes mounted below the kernel's
  // own directories.
  return pseudo.contains(volume.fileSystemType()) || volume.rootPath().startsWith(QLatin1String("/proc")) ||
         volume.rootPath().startsWith(QLatin1String("/sys")) || volume.rootPath().startsWith(QLatin1String("/dev"));
}

GpuVendor vendorOf(const QByteArray& pciVendor) {
  if (pciVendor == "0x10de") return GpuVendor::nvidia;
  if (pciVendor == "0x1002") return GpuVendor::amd;
  if (pciVendor == "0x8086") return GpuVendor::intel;
  return GpuVendor::unknown;
}

QString vendorName(GpuVendor vendor) {
  switch (vendor) {
    case GpuVendor::nvidia: return QStringLiteral("NVIDIA");
    case GpuVendor::amd: return QStringLiteral("AMD");
    case GpuVendor::intel: return QStringLiteral("Intel");
    case GpuVendor::apple: return QStringLiteral("Apple");
    // Leaves the switch for the generic name below, which also covers a value outside the enum.
    case GpuVendor::unknown: break;
  }
  return QStringLiteral("GPU");
}

}  // namespace

OsInfo readLocalOs() {
  OsInfo info;
  info.os = QSysInfo::kernelType();
  info.distroVersion = QSysInfo::productVersion();
  info.distroPretty = QSysInfo::prettyProductName();
  info.kernelVersion = QSysInfo::kernelVersion();
  info.hostname = QSysInfo::machineHostName();
  info.arch = QSysInfo::currentCpuArchitecture();
  const QByteArray uptime = readFileOr(QStringLiteral("/proc/uptime"));
  // The first of the file's two numbers, cut to whole seconds: "350.47 1200.10" gives 350. An
  // unreadable file gives 0.
  info.uptimeSeconds = static_cast<qint64>(uptime.split(' ').value(0).toDouble());
  const QTimeZone zone = QTimeZone::systemTimeZone();
  info.timezone = QString::fromUtf8(zone.id());
  // The offset depends on the date where daylight saving applies, hence the current time as
  // argument.
  info.timezoneOffsetSeconds = zone.offsetFromUtc(QDateTime::currentDateTime());
  info.locale = QLocale::system().name();
  return info;
}

CpuInfo readLocalCpu() {
  CpuInfo info = parseCpuinfo(readFileOr(QStringLiteral("/proc/cpuinfo")), QThread::idealThreadCount());
  info.arch = QSysInfo::currentCpuArchitecture();
  const QByteArray maxKhz = readFileOr(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
  if (!maxKhz.isEmpty()) {
    // The file holds kHz: 4200000 becomes 4200 MHz. Without the file, maxFreqMhz is left
    // untouched.
    info.maxFreqMhz = maxKhz.toDouble() / 1000;
  }
  return info;
}

MemoryInfo readLocalMemory() { return parseMeminfo(readFile(QStringLiteral("/proc/meminfo"))); }

DiskInfo readLocalDisk() {
  DiskInfo info;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Requiring a positive size also protects the division by totalBytes below.
    if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0 || isSystemVolume(volume)) {
      continue;
    }
    DiskPartition p;
    p.device = QString::fromUtf8(volume.device());
    p.mountPoint = volume.rootPath();
    p.fsType = QString::fromUtf8(volume.fileSystemType());
    p.totalBytes = volume.bytesTotal();
    // Space available to the user, whereas usedBytes is taken from bytesFree, which includes
    // reserved blocks. With 100 in total, 20 free and 15 available, this gives 80 used and 15
    // free, so the two need not add up to the total.
    p.freeBytes = volume.bytesAvailable();
    p.usedBytes = std::max<qint64>(0, volume.bytesTotal() - volume.bytesFree());
    p.usagePercent = 100.0 * static_cast<double>(p.usedBytes) / static_cast<double>(p.totalBytes);
    p.readOnly = volume.isReadOnly();
    info.partitions.append(p);
  }
  return info;
}

GpuEnvironment readLocalGpu() {
  GpuEnvironment env;
  env.os = QSysInfo::kernelType();
  env.arch = QSysInfo::currentCpuArchitecture();
  const QDir drm(QStringLiteral("/sys/class/drm"));
  // "card0", "card1": one per device; "card0-HDMI-A-1" and the like are its outputs.
  static const QRegularExpression card(QStringLiteral("^card[0-9]+$"));
  for (const QString& name : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    if (!card.match(name).hasMatch()) {
      continue;
    }
    const QString device = drm.filePath(name) + QStringLiteral("/device/");
    const QByteArray vendorId = readFileOr(device + QStringLiteral("vendor"));
    // A card without a readable vendor file is left out altogether.
    if (vendorId.isEmpty()) {
      continue;
    }
    GpuDeviceInfo gpu;
    // The position among the listed devices, not the number in "card1": if card0 is skipped, card1
    // gets index 0.
    gpu.index = env.gpus.size();
    gpu.vendor = vendorOf(vendorId);
    // Joins the vendor name and the raw device id, as in "GPU 0x1234" for an unknown vendor.
    gpu.name = vendorName(gpu.vendor) + QLatin1Char(' ') + QString::fromLatin1(readFileOr(device + QStringLiteral("device")));
    env.gpus.append(gpu);
  }
  return env;
}

}  // namespace features::environment
