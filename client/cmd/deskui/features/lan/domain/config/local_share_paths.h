#pragma once

// This machine's own LAN shares: the files and folders the node agent offers to LAN peers.

#include "core/feedback/caught_failure.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::lan {

struct SharePathEntry final {
  QString shareId;
  QString name;
  QString localPath;
  bool isFile = false;
  QString suffix;
  bool operator==(const SharePathEntry&) const = default;
};

struct SharedPathInfo final {
  QString id;
  QString name;
  QString path;
  bool isFile = false;
  QString suffix;  // with its dot; empty for folders and files without one
  bool operator==(const SharedPathInfo&) const = default;
};

// The node agent's share configurations. A refusal in the answer fails like a transport failure,
// so that a refused share is never reported as added or removed.
class LanSharePathService {
 public:
  virtual ~LanSharePathService() = default;
  // Every page; the configurations without a local path left out, in the order received.
  virtual QCoro::Task<QList<SharePathEntry>> listSharePaths() = 0;
  // Read-only and visible on the local network.
  virtual QCoro::Task<void> createSharePath(bool isFile, QString path, QString name, QString suffix) = 0;
  virtual QCoro::Task<void> deleteSharePath(QString shareId) = 0;
};

[[nodiscard]] std::shared_ptr<LanSharePathService> grpcLanSharePathService();

extern const core::state::Provider<std::shared_ptr<LanSharePathService>> lanSharePathServiceProvider;

class LocalSharePathsNotifier final : public core::state::AsyncNotifier<QList<SharedPathInfo>> {
 public:
  QCoro::Task<QList<SharedPathInfo>> build() override;
  // Loading, then the list; a failed load ends in the error state, never in a lasting loading one.
  QCoro::Task<void> refresh();
  // None on success, else the public message of the failure (the list is left as it was).
  // None when done, else the failure (a listing read again after the change may fail as well).
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> addPath(QString name, QString path, bool isFile,
                                                                    QString suffix = {});
  QCoro::Task<std::optional<core::feedback::CaughtFailure>> removePath(QString shareId);

 private:
  QCoro::Task<QList<SharedPathInfo>> load();
};

extern const core::state::AsyncNotifierProvider<LocalSharePathsNotifier> localSharePathsProvider;

// The shares as the network settings show them: an empty list while the channel is off or its
// configuration not yet known (the shares are then not asked for), else the shares' own state.
extern const core::state::Provider<core::state::AsyncValue<QList<SharedPathInfo>>> lanSharePathsForSettingsProvider;

}  // namespace features::lan
