#pragma once

// The support page's list of every file received from other nodes, over the peer-to-peer path or
// the LAN, newest first, each with a report action.

#include "core/state/consumer.h"
#include "features/support/domain/support_repository.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <variant>

class QVBoxLayout;

namespace features::support {

class SupportListView;

// One received file; shared without copying what the report forwards.
class CompletedDownloadEntry final {
 public:
  using Source = std::variant<P2PCompletedDownload, LanDeliveryReceipt>;
  explicit CompletedDownloadEntry(Source source) : source_(std::make_shared<const Source>(std::move(source))) {}

  [[nodiscard]] QString id() const;
  [[nodiscard]] QString fileName() const;
  [[nodiscard]] qint64 sizeBytes() const;
  [[nodiscard]] int providerCount() const;
  [[nodiscard]] qint64 completedAt() const;
  [[nodiscard]] bool isLan() const { return std::holds_alternative<LanDeliveryReceipt>(*source_); }
  // Opens the report dialog for the file; false without one (nothing reportable) or when no
  // report was filed.
  QCoro::Task<bool> report(QWidget* context, std::shared_ptr<SupportRepository> repository) const;

 private:
  std::shared_ptr<const Source> source_;
};

// The peer-to-peer entries then the LAN ones, sorted newest first.
[[nodiscard]] QList<CompletedDownloadEntry> completedDownloadEntries(const QList<P2PCompletedDownload>& p2p,
                                                                     const QList<LanDeliveryReceipt>& lan);

class CompletedDownloadsTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CompletedDownloadsTab(std::shared_ptr<SupportRepository> repository, QWidget* parent = nullptr);

  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] const QString& error() const { return error_; }
  [[nodiscard]] const QList<CompletedDownloadEntry>& entries() const { return entries_; }
  [[nodiscard]] SupportListView* list() const { return list_; }

  QCoro::Task<> load();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void rebuild();

  std::shared_ptr<SupportRepository> repository_;
  bool loading_ = true;
  QString error_;
  QList<CompletedDownloadEntry> entries_;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> body_;
  SupportListView* list_ = nullptr;
};

}  // namespace features::support
