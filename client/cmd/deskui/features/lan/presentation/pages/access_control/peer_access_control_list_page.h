#pragma once

// Every access rule of the node agent, the blacklist first, then the whitelist; add, edit and
// remove.

#include "core/state/consumer.h"
#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

class QScrollArea;
class QVBoxLayout;

namespace features::lan_sharing {

class AccessRuleSection;
class AclMessage;
class LanPageBar;

// "just now", minutes, hours or days ago, else the calendar date in the user's local time.
[[nodiscard]] QString accessRuleRelativeTime(const QWidget* context, const QDateTime& updatedAt, const QDateTime& now);

class PeerAccessControlListPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PeerAccessControlListPage(QWidget* parent = nullptr);
  // The editor for a rule, or for a new one.
  void openRuleEditor(std::optional<PeerAccessControlRecord> record) { openEditor(std::move(record)); }
  QCoro::Task<void> removeRule(PeerAccessControlRecord record);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openEditor(std::optional<PeerAccessControlRecord> record);
  QCoro::Task<void> editRule(std::optional<PeerAccessControlRecord> record);
  void buildBody();

  LanPageBar* bar_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  AclMessage* empty_ = nullptr;
  AclMessage* failed_ = nullptr;
  QWidget* loading_ = nullptr;
  AccessRuleSection* deny_ = nullptr;
  QWidget* denyGap_ = nullptr;
  AccessRuleSection* allow_ = nullptr;
  int lastWidthClass_ = -1;
};

}  // namespace features::lan_sharing
