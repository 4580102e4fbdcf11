#pragma once

// What the account pages check before any call, in their fixed order (the first failure is
// the one shown), and the one form in which a password leaves a page.

#include <QString>

#include <optional>

namespace features::auth {

// A text of the text table: its key and its fallback.
struct AuthText final {
  QString key;
  QString fallback;
  bool operator==(const AuthText&) const = default;
};

// The lower-case hex SHA-256 of the password's UTF-8 text, as typed (never trimmed, no salt).
[[nodiscard]] QString hashPassword(const QString& password);
// The trimmed text matches ^[^\s@]+@[^\s@]+\.[^\s@]+$ as a whole.
[[nodiscard]] bool isValidEmail(const QString& email);
// The trimmed number is seventeen ASCII digits and a digit or X in either case. No check digit.
[[nodiscard]] bool isValidIdCard(const QString& number);
// Drops every character the ID card field does not take ([0-9Xx]).
[[nodiscard]] QString idCardInputFilter(const QString& typed);

inline constexpr int kMinPasswordLength = 8;  // UTF-16 code units
inline constexpr char kDeleteConfirmationPhrase[] = "DELETE MY ACCOUNT";

// Sign-in: e-mail (trimmed), password as typed, whether a captcha is shown, the answer.
[[nodiscard]] std::optional<AuthText> loginInputFailure(const QString& email, const QString& password, bool hasCaptcha,
                                                        const QString& captchaAnswer);
[[nodiscard]] std::optional<AuthText> registerInputFailure(const QString& email, const QString& password,
                                                           const QString& confirmation, bool hasCaptcha,
                                                           const QString& captchaAnswer);
// The second step of the password reset: the code (trimmed), the new password and its repeat.
[[nodiscard]] std::optional<AuthText> passwordResetInputFailure(const QString& resetCode, const QString& newPassword,
                                                                const QString& confirmation);
[[nodiscard]] std::optional<AuthText> changePasswordInputFailure(const QString& current, const QString& newPassword,
                                                                 const QString& confirmation);
// The password as typed and the confirmation phrase (trimmed here).
[[nodiscard]] std::optional<AuthText> deleteAccountInputFailure(const QString& password, const QString& phrase);
[[nodiscard]] std::optional<AuthText> realNameInputFailure(const QString& realName, const QString& idCard);

}  // namespace features::auth
