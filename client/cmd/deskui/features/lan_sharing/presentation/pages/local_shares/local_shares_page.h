#pragma once

// What this machine shares on the LAN: the list of shared files and folders, adding folders (under
// a name) and files (several at once), and removing a share, which only stops sharing.

#include "core/state/consumer.h"
#include "features/settings/domain/lan/local_share_paths.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QScrollArea;

namespace features::lan_sharing {

class LanPageBar;

// The last path segment, split at "/" and then at "\".
[[nodiscard]] QString lastShareSegment(const QString& path);
// From the name's last dot, dot included; empty without one.
[[nodiscard]] QString shareSuffixOf(const QString& name);

class LocalSharesPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LocalSharesPage(QWidget* parent = nullptr);

  QCoro::Task<void> addDirectory();
  QCoro::Task<void> addFiles();
  QCoro::Task<void> confirmRemove(settings::SharedPathInfo share);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showAddOptions();
  QCoro::Task<std::optional<QString>> askShareName(QString defaultName);
  QWidget* buildTile(const settings::SharedPathInfo& share, bool compact);
  void placeAddButton();

  LanPageBar* bar_;
  QScrollArea* body_;
  QPushButton* add_;
  int widthClass_ = -1;
};

}  // namespace features::lan_sharing
