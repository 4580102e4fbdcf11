#pragma once

// The node agent's security notice of the LAN channel, shown as it comes (emoji included) in a
// warning, secure or informational tone; in the warning tone a button sets the channel password.

#include "features/lan/domain/network_models.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace features::settings {

class LanSecurityNoticeCard final : public QWidget {
  Q_OBJECT
 public:
  // Without an action the set-password button is disabled.
  LanSecurityNoticeCard(const QString& notice, bool hasPassword, std::function<void()> onSetPassword,
                        QWidget* parent = nullptr);

  // Changes the texts and the tone in place.
  void setNotice(const QString& notice, bool hasPassword);
  [[nodiscard]] lan_sharing::LanSecurityTone tone() const { return tone_; }

 private:
  void applyTone();

  lan_sharing::LanSecurityTone tone_ = lan_sharing::LanSecurityTone::informational;
  QWidget* card_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QWidget* buttonGap_ = nullptr;
  QPushButton* setPassword_ = nullptr;
};

}  // namespace features::settings
