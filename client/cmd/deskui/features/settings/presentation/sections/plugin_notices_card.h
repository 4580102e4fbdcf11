#pragma once

// The card of the about section that lists the third-party notice bundles of the installed plugin
// runtimes, and the dialog that shows one notice document.

#include "core/state/consumer.h"
#include "features/settings/domain/plugin_notices.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::settings {

class PluginNoticeRow;

class PluginNoticesCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  using OpenAction = std::function<void(const InstalledPluginNoticeBundleView&, const InstalledPluginNoticeDocumentView&)>;

  explicit PluginNoticesCard(QWidget* parent = nullptr);
  ~PluginNoticesCard() override;
  void setNotices(QList<InstalledPluginNoticeBundleView> bundles, bool unavailable);
  void setOpenAction(OpenAction open) { open_ = std::move(open); }

 protected:
  void updateView() override;

 private:
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* state_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginNoticeRow>> rows_;
  QList<InstalledPluginNoticeBundleView> bundles_;
  bool unavailable_ = false;
  OpenAction open_;
};

// Reads the document and shows it in a dialog over host, waiting until it is closed; a changed
// digest, text that cannot be decoded or a failed call posts the read-failed notice instead.
// Nothing is shown once host is gone.
QCoro::Task<> openPluginNotice(QWidget* host, InstalledPluginNoticeBundleView bundle,
                               InstalledPluginNoticeDocumentView document);

}  // namespace features::settings
