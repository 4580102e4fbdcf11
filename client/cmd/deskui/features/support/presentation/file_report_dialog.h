#pragma once

// The modal dialog that files a report about a received file, and the two ways to open it:
// for a peer-to-peer download (the user picks the providing peer) and for a LAN delivery (the
// provider is fixed by its signed receipt).

#include "core/widgets/responsive_dialog.h"
#include "features/support/domain/support_repository.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace core::widgets {
class BusyButton;
}

namespace features::support {

class LimitedTextEdit;

class FileReportDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  static constexpr int kDetailsMaxLength = 4000;

  // A P2P report has a transfer id and providers and no receipt; a LAN report the reverse.
  FileReportDialog(QWidget* context, QString transferId, QStringList providerPeerIds,
                   std::optional<LanDeliveryReceipt> receipt,
                   std::shared_ptr<SupportRepository> repository);

  [[nodiscard]] QComboBox* providerField() const { return provider_; }
  [[nodiscard]] QComboBox* reasonField() const { return reason_; }
  [[nodiscard]] LimitedTextEdit* detailsField() const { return details_; }
  [[nodiscard]] core::widgets::BusyButton* submitButton() const { return submit_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] bool submitting() const { return submitting_; }

 private:
  struct Parts {
    QWidget* form;
    QPushButton* cancel;
    core::widgets::BusyButton* submit;
    Options options;
  };
  static Parts makeParts(QWidget* context);
  FileReportDialog(QWidget* context, QString transferId, QStringList providerPeerIds,
                   std::optional<LanDeliveryReceipt> receipt,
                   std::shared_ptr<SupportRepository> repository, Parts parts);

  QCoro::Task<> submit();
  void setSubmitting(bool submitting);

  QString transferId_;
  std::optional<LanDeliveryReceipt> receipt_;
  std::shared_ptr<SupportRepository> repository_;
  QComboBox* provider_ = nullptr;
  QComboBox* reason_ = nullptr;
  LimitedTextEdit* details_ = nullptr;
  core::widgets::BusyButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool submitting_ = false;
};

// False without a dialog when the trimmed transfer id is blank or no provider id is left after
// trimming, dropping blanks and repeats; else the dialog's answer: true only when a report was
// filed. Without a repository the one of the context's scope is used.
QCoro::Task<bool> showFileReportDialog(QWidget* context, QStringList providerPeerIds, QString transferId,
                                       std::shared_ptr<SupportRepository> repository);
// False without a dialog when the receipt has a blank delivery id.
QCoro::Task<bool> showLANFileReportDialog(QWidget* context, LanDeliveryReceipt receipt,
                                          std::shared_ptr<SupportRepository> repository);

}  // namespace features::support
