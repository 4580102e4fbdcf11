#pragma once

// The signed-in user's GPU runtime acceptance records of all plugins, revoked and invalidated
// ones included, with every digest they bind, and the revocation of an active one.

#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
template <class Row>
class KeyedRowList;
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
  ~GpuAcceptanceAuditView() override;

  [[nodiscard]] Shown shown() const;
  [[nodiscard]] const std::optional<QString>& revokingId() const { return revokingId_; }
  QCoro::Task<> reload();
  // Asks first; anything but a confirmation changes nothing. confirm: the answer to use instead
  // of asking (tests).
  QCoro::Task<> revoke(PluginGPUAcceptanceAuditRecord record, std::optional<bool> confirm = std::nullopt);

 private:
  class RecordCard;
  void render();
  [[nodiscard]] QWidget* centredState(QWidget* first, QWidget* second = nullptr);

  GpuAcceptanceLoader loadRecords_;
  GpuAcceptanceRevoker revokeRecord_;
  std::optional<QList<PluginGPUAcceptanceAuditRecord>> records_;
  bool failed_ = false;
  std::optional<QString> revokingId_;
  QVBoxLayout* body_ = nullptr;
  // One shows at a time.
  QWidget* loading_ = nullptr;
  QWidget* failure_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RecordCard>> cards_;
};

core::widgets::ResponsiveDialog* showPluginGPUAcceptanceAuditDialog(QWidget* context, GpuAcceptanceLoader loadRecords,
                                                                    GpuAcceptanceRevoker revokeRecord);

}  // namespace features::plugin_manager
