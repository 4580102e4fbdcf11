#include "features/lan/domain/remote_browser_models.h"

namespace features::lan_sharing {

QString RemoteEntry::detailLine() const {
  if (isDirectory) return {};
  QString line = formattedSize();
  if (modifiedAt) {
    const QDate date = modifiedAt->toUTC().date();
    line += QStringLiteral(" · %1-%2-%3")
                .arg(date.year())
                .arg(date.month(), 2, 10, QLatin1Char('0'))
                .arg(date.day(), 2, 10, QLatin1Char('0'));
  }
  return line;
}

QString RemoteEntry::formattedSize() const {
  if (isDirectory) {
    return {};
  }
  if (size < 1024) {
    return QString::number(size) + QStringLiteral(" B");
  }
  if (size < 1048576) {
    return QString::number(static_cast<double>(size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  }
  if (size < 1073741824) {
    return QString::number(static_cast<double>(size) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  }
  return QString::number(static_cast<double>(size) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString RemoteBrowserState::shareIdOf(const RemoteEntry& entry) const {
  const QString own = entry.shareId();
  return own.isEmpty() ? currentShareId() : own;
}

void RemoteBrowserState::open(const RemoteEntry& directory) {
  leaveMultiSelect();
  breadcrumbs_.append({shareIdOf(directory), directory.path, directory.name});
}

void RemoteBrowserState::goTo(int position) {
  leaveMultiSelect();
  if (position >= 0 && position < breadcrumbs_.size()) {
    breadcrumbs_ = breadcrumbs_.mid(0, position + 1);
  }
}

void RemoteBrowserState::goRoot() {
  leaveMultiSelect();
  breadcrumbs_.clear();
}

void RemoteBrowserState::back() {
  leaveMultiSelect();
  if (!breadcrumbs_.isEmpty()) {
    breadcrumbs_.removeLast();
  }
}

void RemoteBrowserState::toggle(const QString& path) {
  if (selected_.contains(path)) {
    selected_.remove(path);
    if (selected_.isEmpty()) {
      multiSelect_ = false;
    }
  } else {
    selected_.insert(path);
  }
}

void RemoteBrowserState::longPress(const QString& path) {
  if (multiSelect_) {
    return;
  }
  multiSelect_ = true;
  selected_ = {path};
}

void RemoteBrowserState::selectAllOrClear(const QList<RemoteEntry>& listing) {
  if (selected_.size() == listing.size()) {
    selected_.clear();
    return;
  }
  selected_.clear();
  for (const auto& e : listing) {
    selected_.insert(e.path);
  }
}

void RemoteBrowserState::leaveMultiSelect() {
  multiSelect_ = false;
  selected_.clear();
}

QList<RemoteEntry> RemoteBrowserState::selectedEntries(const QList<RemoteEntry>& listing) const {
  QList<RemoteEntry> out;
  for (const auto& e : listing) {
    if (selected_.contains(e.path)) {
      out.append(e);
    }
  }
  return out;
}

TransferJobStatus transferJobStatusFromWire(int value) {
  if (value >= 1 && value <= 9) {
    return static_cast<TransferJobStatus>(value);
  }
  return TransferJobStatus::unspecified;
}

QString transferJobStatusLabel(TransferJobStatus status) {
  switch (status) {
    case TransferJobStatus::pending:
      return QStringLiteral("排队中");
    case TransferJobStatus::listing:
      return QStringLiteral("扫描文件");
    case TransferJobStatus::connecting:
      return QStringLiteral("连接中");
    case TransferJobStatus::transferring:
      return QStringLiteral("传输中");
    case TransferJobStatus::verifying:
      return QStringLiteral("校验中");
    case TransferJobStatus::completed:
      return QStringLiteral("Completed");
    case TransferJobStatus::failed:
      return QStringLiteral("Failed");
    case TransferJobStatus::cancelled:
      return QStringLiteral("已取消");
    case TransferJobStatus::paused:
      return QStringLiteral("已暂停");
    case TransferJobStatus::unspecified:
      break;
  }
  return QStringLiteral("未知");
}

}  // namespace features::lan_sharing
