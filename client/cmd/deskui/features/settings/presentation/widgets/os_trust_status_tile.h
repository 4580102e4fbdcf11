#pragma once

// The settings row of the active space's certificate authority: its trust state in the
// operating system's store, and a details dialog to check again, export, remove or install.
// One action at a time; the answer of an install or remove shows at once while the state is
// read again.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_models.h"

#include "core/widgets/responsive_dialog.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace core::widgets {
class ProgressRing;
}  // namespace core::widgets

namespace features::settings {

// The label key, fallback and colour role ("muted", "primary", "success", "error", "warning")
// of a trust kind.
struct OsTrustStatusLook final {
  QString key;
  QString fallback;
  QString colorRole;
};
[[nodiscard]] OsTrustStatusLook osTrustStatusLook(auth::OsTrustStatusKind kind);
[[nodiscard]] QString osTrustStatusLabel(const auth::OsTrustStatusInfo& info,
                                         const std::optional<core::i18n::I18nService>& table);
[[nodiscard]] QString osTrustScopeLabel(auth::OsTrustScopeKind scope, const std::optional<core::i18n::I18nService>& table);
// "2027-03-05 09:07" in local time.
[[nodiscard]] QString osTrustTime(const QDateTime& time);
// The file name the save dialog suggests: the node agent's, else "space-<id>-ca.pem".
[[nodiscard]] QString suggestedCaFileName(const QString& filename, const QString& spaceId);

// What the export needs of the desktop; tests give stand-ins, so no real dialog ever opens.
struct OsTrustExportServices final {
  // The path chosen in a save dialog, none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString suggestedName)> chooseSavePath;
  // Shows the file selected in the file manager.
  std::function<QCoro::Task<bool>(QString path)> reveal;
  [[nodiscard]] static OsTrustExportServices system();
};

class OsTrustStatusTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit OsTrustStatusTile(OsTrustExportServices services = OsTrustExportServices::system(), QWidget* parent = nullptr);

  // The info the row shows now, and whether it is in the loading look.
  [[nodiscard]] const auth::OsTrustStatusInfo& shownInfo() const { return shown_; }
  [[nodiscard]] bool loadingLook() const { return loadingLook_; }
  [[nodiscard]] const std::optional<QString>& busyAction() const { return busy_; }
  [[nodiscard]] QString subtitleText() const;
  [[nodiscard]] QString chipText() const;
  [[nodiscard]] QAbstractButton* row() const { return row_; }
  // The details dialog that shows, else null.
  [[nodiscard]] core::widgets::ResponsiveDialog* detailsDialog() const { return details_; }

  void openDetails();
  QCoro::Task<> install(QString spaceId);
  QCoro::Task<> remove(QString spaceId);
  QCoro::Task<> exportCa(QString spaceId);
  void recheck(const QString& spaceId);

 protected:
  void updateView() override;

 private:
  void setupRow();
  void showRow(const auth::OsTrustStatusInfo& info, bool loading);
  QCoro::Task<> runStatusAction(QString name, QString spaceId, QString successText);
  void setBusy(std::optional<QString> action);
  QCoro::Task<> confirmThenRun(QString action, QString spaceId);
  void info(const QString& message);

  OsTrustExportServices services_;
  std::optional<QString> busy_;
  std::optional<QString> rememberedSpaceId_;
  std::optional<auth::OsTrustStatusInfo> remembered_;
  auth::OsTrustStatusInfo shown_;
  QString activeSpaceId_;
  bool loadingLook_ = true;
  QAbstractButton* row_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* chip_ = nullptr;
  QLabel* chevron_ = nullptr;
  core::widgets::ProgressRing* spinner_ = nullptr;
  QPointer<core::widgets::ResponsiveDialog> details_;
};

}  // namespace features::settings
