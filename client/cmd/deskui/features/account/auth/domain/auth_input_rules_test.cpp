#include "features/account/auth/domain/auth_input_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace features::auth;

QString keyOf(const std::optional<AuthText>& failure) { return failure ? failure->key : QStringLiteral("ok"); }

TEST(AuthPasswordHash, LowerHexSha256OfTheUtf8TextAsTyped) {
  struct Case {
    QString password;
    const char* digest;
  };
  for (const auto& c : {
           Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           Case{"password", "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8"},
           // A trailing blank is part of the password.
           Case{"password ", "d41ca5c2608fab7103b6209f00713655fb6cc53a5dbf73e30c4b8ebeaa082a9f"},
           Case{QString::fromUtf8("密码Passw0rd"), "39c9d2c4c2be3937009a6cc98e69d16e6724adc75a4703f153e40f7c3b9779dc"},
       }) {
    EXPECT_EQ(hashPassword(c.password), QString::fromLatin1(c.digest)) << c.password.toStdString();
  }
}

TEST(AuthEmailRule, OneAtSignAndADotWithTextOnBothSides) {
  for (const char* good : {"a@b.c", " ann@example.com ", "a.b@c.d.e", "x@y..z"}) {
    EXPECT_TRUE(isValidEmail(QString::fromUtf8(good))) << good;
  }
  for (const char* bad : {"", "ann", "ann@example", "@example.com", "ann@.com", "ann@example.", "a b@c.d", "a@b@c.d",
                          "a@b .c"}) {
    EXPECT_FALSE(isValidEmail(QString::fromUtf8(bad))) << bad;
  }
}

TEST(AuthIdCardRule, SeventeenDigitsThenADigitOrX) {
  EXPECT_TRUE(isValidIdCard("11010519491231002x"));
  EXPECT_TRUE(isValidIdCard("110105194912310021"));
  EXPECT_TRUE(isValidIdCard(" 11010519491231002X "));
  EXPECT_FALSE(isValidIdCard("1101051949123100X1"));  // X before the last place passes the filter, not the check
  EXPECT_FALSE(isValidIdCard("11010519491231002"));
  EXPECT_FALSE(isValidIdCard(QString::fromUtf8("11010519491231002１")));  // a full-width digit
  EXPECT_EQ(idCardInputFilter("11a0-1X x"), "1101Xx");
}

TEST(AuthFormChecks, EachFormReportsItsFirstFailureInOrder) {
  const QString mail = "ann@example.com";
  struct Case {
    const char* name;
    std::optional<AuthText> failure;
    const char* key;
  };
  for (const auto& c : {
           Case{"login: e-mail first", loginInputFailure("", "", false, ""), "auth.email_required"},
           Case{"login: malformed e-mail", loginInputFailure("ann", "", false, ""), "auth.email_invalid"},
           Case{"login: password", loginInputFailure(mail, "", false, ""), "auth.password_required"},
           Case{"login: no captcha", loginInputFailure(mail, "x", false, "AB12"), "auth.captcha_required"},
           Case{"login: blank answer", loginInputFailure(mail, "x", true, "  "), "auth.captcha_required"},
           Case{"login: complete", loginInputFailure(mail, "x", true, "AB12"), "ok"},
           Case{"register: e-mail", registerInputFailure("", "", "", false, ""), "auth.email_required"},
           Case{"register: password", registerInputFailure(mail, "", "", false, ""), "auth.password_required"},
           Case{"register: 7 characters", registerInputFailure(mail, "1234567", "1234567", true, "A"),
                "auth.password_min_length"},
           Case{"register: mismatch before captcha", registerInputFailure(mail, "12345678", "1234567 ", false, ""),
                "auth.password_mismatch"},
           Case{"register: captcha last", registerInputFailure(mail, "12345678", "12345678", false, ""),
                "auth.captcha_required"},
           Case{"register: 8 characters pass", registerInputFailure(mail, "12345678", "12345678", true, "A"), "ok"},
           Case{"reset: code first", passwordResetInputFailure(" ", "1", "2"), "auth.password_reset_code_required"},
           Case{"reset: short", passwordResetInputFailure("c", "1234567", "1234567"), "auth.password_min_length"},
           Case{"reset: mismatch", passwordResetInputFailure("c", "12345678", "12345679"), "auth.password_mismatch"},
           Case{"reset: complete", passwordResetInputFailure("c", "12345678", "12345678"), "ok"},
           Case{"change: any empty", changePasswordInputFailure("old", "", "x"), "auth.complete_information"},
           Case{"change: short", changePasswordInputFailure("old", "1234567", "1234567"), "auth.password_min_length"},
           Case{"change: mismatch", changePasswordInputFailure("old", "12345678", "1234567"), "auth.password_mismatch"},
           Case{"delete: password", deleteAccountInputFailure("", "DELETE MY ACCOUNT"), "auth.password_required"},
           Case{"delete: lower-case phrase", deleteAccountInputFailure("p", "delete my account"),
                "auth.delete_confirmation_invalid"},
           Case{"delete: phrase with blanks around", deleteAccountInputFailure("p", "  DELETE MY ACCOUNT "), "ok"},
           Case{"real name: missing", realNameInputFailure(" ", "110105194912310021"), "auth.complete_information"},
           Case{"real name: malformed", realNameInputFailure(QString::fromUtf8("张三"), "1101051949123100X1"),
                "auth.id_card_invalid"},
       }) {
    EXPECT_EQ(keyOf(c.failure), QString::fromLatin1(c.key)) << c.name;
  }
  // The same key has two fallbacks: the sign-in page's and the profile page's.
  EXPECT_EQ(registerInputFailure(mail, "1", "1", true, "A")->fallback, QString::fromUtf8("密码长度不能少于 8 位"));
  EXPECT_EQ(changePasswordInputFailure("o", "1", "1")->fallback, QString::fromUtf8("新密码长度不能少于 8 位"));
  EXPECT_EQ(deleteAccountInputFailure("", "")->fallback, QString::fromUtf8("请输入密码"));
}

}  // namespace
