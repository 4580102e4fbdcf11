#include "features/account/auth/domain/auth_input_rules.h"

#include "core/utils/text_rules.h"

#include <QCryptographicHash>

namespace features::auth {

namespace {

AuthText text(const char* key, const char* fallback) {
  return AuthText{QString::fromLatin1(key), QString::fromUtf8(fallback)};
}

// At least one character, none a pattern space nor "@".
bool plainRun(QStringView run) {
  if (run.isEmpty()) {
    return false;
  }
  for (const QChar c : run) {
    if (c == QLatin1Char('@') || core::utils::isPatternSpace(c)) {
      return false;
    }
  }
  return true;
}

bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

std::optional<AuthText> emailFailure(const QString& email) {
  if (email.isEmpty()) {
    return text("auth.email_required", "请填写邮箱");
  }
  if (!isValidEmail(email)) {
    return text("auth.email_invalid", "请输入有效的邮箱地址");
  }
  return std::nullopt;
}

AuthText captchaRequired() { return text("auth.captcha_required", "请输入验证码"); }
AuthText mismatch() { return text("auth.password_mismatch", "两次密码输入不一致"); }

}  // namespace

QString hashPassword(const QString& password) {
  return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isValidEmail(const QString& email) {
  const QString value = core::utils::trimmed(email);
  const qsizetype at = value.indexOf(QLatin1Char('@'));
  if (at < 0) {
    return false;
  }
  const QStringView local = QStringView(value).left(at);
  const QStringView domain = QStringView(value).mid(at + 1);
  if (!plainRun(local) || !plainRun(domain)) {
    return false;
  }
  // Some dot with at least one character on each side within the domain.
  for (qsizetype i = 1; i + 1 < domain.size(); ++i) {
    if (domain[i] == QLatin1Char('.')) {
      return true;
    }
  }
  return false;
}

bool isValidIdCard(const QString& number) {
  const QString value = core::utils::trimmed(number);
  if (value.size() != 18) {
    return false;
  }
  for (qsizetype i = 0; i < 17; ++i) {
    if (!asciiDigit(value[i])) {
      return false;
    }
  }
  const QChar last = value[17];
  return asciiDigit(last) || last == QLatin1Char('X') || last == QLatin1Char('x');
}

QString idCardInputFilter(const QString& typed) {
  QString kept;
  for (const QChar c : typed) {
    if (asciiDigit(c) || c == QLatin1Char('X') || c == QLatin1Char('x')) {
      kept.append(c);
    }
  }
  return kept;
}

std::optional<AuthText> loginInputFailure(const QString& email, const QString& password, bool hasCaptcha,
                                          const QString& captchaAnswer) {
  if (auto failure = emailFailure(email)) {
    return failure;
  }
  if (password.isEmpty()) {
    return text("auth.password_required", "请填写密码");
  }
  if (!hasCaptcha || core::utils::isBlank(captchaAnswer)) {
    return captchaRequired();
  }
  return std::nullopt;
}

std::optional<AuthText> registerInputFailure(const QString& email, const QString& password, const QString& confirmation,
                                             bool hasCaptcha, const QString& captchaAnswer) {
  if (auto failure = emailFailure(email)) {
    return failure;
  }
  if (password.isEmpty()) {
    return text("auth.password_required", "请填写密码");
  }
  if (password.size() < kMinPasswordLength) {
    return text("auth.password_min_length", "密码长度不能少于 8 位");
  }
  if (confirmation != password) {
    return mismatch();
  }
  if (!hasCaptcha || core::utils::isBlank(captchaAnswer)) {
    return captchaRequired();
  }
  return std::nullopt;
}

std::optional<AuthText> passwordResetInputFailure(const QString& resetCode, const QString& newPassword,
                                                  const QString& confirmation) {
  if (core::utils::isBlank(resetCode)) {
    return text("auth.password_reset_code_required", "请输入邮件中的重置代码");
  }
  if (newPassword.size() < kMinPasswordLength) {
    return text("auth.password_min_length", "密码长度不能少于 8 位");
  }
  if (confirmation != newPassword) {
    return mismatch();
  }
  return std::nullopt;
}

std::optional<AuthText> changePasswordInputFailure(const QString& current, const QString& newPassword,
                                                   const QString& confirmation) {
  if (current.isEmpty() || newPassword.isEmpty() || confirmation.isEmpty()) {
    return text("auth.complete_information", "请填写完整信息");
  }
  // The same key as the sign-in page's rule, with the profile page's own fallback.
  if (newPassword.size() < kMinPasswordLength) {
    return text("auth.password_min_length", "新密码长度不能少于 8 位");
  }
  if (confirmation != newPassword) {
    return mismatch();
  }
  return std::nullopt;
}

std::optional<AuthText> deleteAccountInputFailure(const QString& password, const QString& phrase) {
  if (password.isEmpty()) {
    return text("auth.password_required", "请输入密码");
  }
  if (core::utils::trimmed(phrase) != QLatin1String(kDeleteConfirmationPhrase)) {
    return text("auth.delete_confirmation_invalid", "请输入正确的确认字符串: DELETE MY ACCOUNT");
  }
  return std::nullopt;
}

std::optional<AuthText> realNameInputFailure(const QString& realName, const QString& idCard) {
  if (core::utils::isBlank(realName) || core::utils::isBlank(idCard)) {
    return text("auth.complete_information", "请填写完整信息");
  }
  if (!isValidIdCard(idCard)) {
    return text("auth.id_card_invalid", "身份证号码格式不正确");
  }
  return std::nullopt;
}

}  // namespace features::auth
