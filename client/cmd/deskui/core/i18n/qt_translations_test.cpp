#include "core/i18n/qt_translations.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace core::i18n {
namespace {

QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
  EXPECT_EQ(qtTranslationName(QLocale(QLocale::Chinese, QLocale::China)), "qtbase_zh_CN");
  EXPECT_EQ(qtTranslationName(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)),
            "qtbase_zh_TW");
  EXPECT_TRUE(qtTranslationName(QLocale(QLocale::English, QLocale::UnitedStates)).isEmpty());

  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
  EXPECT_EQ(cancelText(), QStringLiteral("取消"));
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("開啟(&O)"));
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace core::i18n
