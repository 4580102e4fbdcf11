#pragma once

// The signed-in user's GPU runtime acceptance records of all plugins, revoked and invalidated
// ones included, with every digest they bind, and the revocation of an active one.

#include "features/plugin_manager/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::plugin_manager {

using GpuAcceptanceLoader = std::function<QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>>()>;
using GpuAcceptanceRevoker = std::function<QCoro::Task<bool>(PluginGPUAcceptanceAuditRecord)>;

[[nodiscard]] QString gpuAcceptanceStatusLabel(const QWidget* context, PluginGPUAcceptanceStatus status);

class GpuAcceptanceAuditView final : public QWidget {
  Q_OBJECT

 public:
  enum class Shown { loading, failure, empty, list };

  GpuAcceptanceAuditView(GpuAcceptanceLoader loadRecords, GpuAcceptanceRevoker revokeRecord,
                         QWidget* parent = nullptr);

  [[nodiscard]] Shown shown() const;
  [[nodiscard]] const std::optional<QString>& revokingId() const { return revokingId_; }
  QCoro::Task<> reload();
  // Asks first; anything but a confirmation changes nothing. confirm: the answer to use instead
  // of asking (tests).
  QCoro::Task<> revoke(PluginGPUAcceptanceAuditRecord record, std::optional<bool> confirm = std::nullopt);

 private:
  void render();
  QWidget* recordCard(const PluginGPUAcceptanceAuditRecord& record);

  GpuAcceptanceLoader loadRecords_;
  GpuAcceptanceRevoker revokeRecord_;
  std::optional<QList<PluginGPUAcceptanceAuditRecord>> records_;
  bool failed_ = false;
  std::optional<QString> revokingId_;
  QVBoxLayout* body_ = nullptr;
};

core::widgets::ResponsiveDialog* showPluginGPUAcceptanceAuditDialog(QWidget* context, GpuAcceptanceLoader loadRecords,
                                                                    GpuAcceptanceRevoker revokeRecord);

}  // namespace features::plugin_manager
