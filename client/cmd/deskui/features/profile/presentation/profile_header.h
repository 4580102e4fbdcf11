#pragma once

// The card at the top of the profile page: who is signed in, with a letter avatar, and on wide
// layouts two figures about the account's space certificates. Its texts are the fixed Chinese
// ones unless a translation gives them.

#include "core/i18n/i18n_service.h"
#include "features/account/auth/domain/auth_models.h"

#include <QDateTime>
#include <QFrame>

namespace core::widgets {
class ElidedText;
}

namespace features::identity {

// The display name, else the e-mail, else "Guest".
[[nodiscard]] QString profileShownName(const auth::AuthStatus& status,
                                       const std::optional<core::i18n::I18nService>& table = std::nullopt);
// The first user-perceived character of the shown name, upper-cased.
[[nodiscard]] QString profileAvatarLetter(const QString& shownName);
// "2027-03-05": the year unpadded, month and day in two digits.
[[nodiscard]] QString profileHeaderDate(const QDateTime& time);

class ProfileHeader final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kFiguresFrom = 900;

  explicit ProfileHeader(QWidget* parent = nullptr);

  // now: the clock's local time, for the expiry figure.
  void setStatus(const auth::AuthStatus& status, const QDateTime& now,
                 const std::optional<core::i18n::I18nService>& table = std::nullopt);

  [[nodiscard]] bool showsFigures() const;
  [[nodiscard]] QString avatarLetter() const { return letter_; }
  [[nodiscard]] QString nameText() const;
  [[nodiscard]] QString emailText() const;
  [[nodiscard]] QString expiryValue() const;
  [[nodiscard]] QString expiryLabel() const;
  [[nodiscard]] bool expiryWarns() const { return expiringSoon_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Avatar;
  class Metric;

  Avatar* avatar_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ElidedText* email_ = nullptr;
  QWidget* figures_ = nullptr;
  Metric* certificates_ = nullptr;
  Metric* expiry_ = nullptr;
  QString letter_;
  bool expiringSoon_ = false;
  auth::AuthStatus status_;
  QDateTime now_;
  std::optional<core::i18n::I18nService> table_;
};

}  // namespace features::identity
