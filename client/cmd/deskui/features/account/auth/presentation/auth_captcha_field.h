#pragma once

// The captcha row of the sign-in and registration forms: the answer field, the image the node
// agent issued, and a refresh button. It holds no state of its own: the page sets the captcha
// and the loading flag.

#include "features/account/auth/domain/auth_models.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace core::widgets {
class AppTextField;
class ProgressRing;
}  // namespace core::widgets

namespace features::auth {

struct AuthCaptchaFieldKeys final {
  QString answer;
  QString image;
  QString refresh;
};

class AuthCaptchaField final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxAnswerLength = 8;

  AuthCaptchaField(AuthCaptchaFieldKeys keys, std::function<void()> onRefresh, QWidget* parent = nullptr);

  void setCaptcha(const std::optional<AuthCaptcha>& captcha, bool loading);
  void setTexts(const QString& label, const QString& loadFailed, const QString& refreshTip);

  [[nodiscard]] core::widgets::AppTextField* answer() const { return answer_; }
  [[nodiscard]] QToolButton* refreshButton() const { return refresh_; }
  // What the image box shows: "loading", "failed" or "image".
  [[nodiscard]] QString imageState() const;

 private:
  QLabel* caption_ = nullptr;
  core::widgets::AppTextField* answer_ = nullptr;
  QWidget* box_ = nullptr;
  QStackedLayout* boxStack_ = nullptr;
  core::widgets::ProgressRing* spinner_ = nullptr;
  QLabel* failed_ = nullptr;
  QLabel* image_ = nullptr;
  QToolButton* refresh_ = nullptr;
  std::function<void()> onRefresh_;
  // Each captcha shown, or load begun, takes the next: a decode shows only for the newest.
  std::uint64_t decodes_ = 0;
};

}  // namespace features::auth
