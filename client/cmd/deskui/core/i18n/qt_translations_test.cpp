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

// The file dialog's type column said "Folder" in Chinese: the system's translation lacks it.
TEST(QtTranslations, TextsTheSystemTranslationLacksComeFromTheAppsTables) {
  const auto folder = [] { return QCoreApplication::translate("QAbstractFileIconProvider", "Folder"); };
  const QtTextLookup tables = [](const QString& key, const QString& fallback) {
    return key == QLatin1String("common.file_type.folder") ? QStringLiteral("文件夹") : fallback;
  };
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::China), tables));
  EXPECT_EQ(folder(), QStringLiteral("文件夹"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("驱动器"));
  EXPECT_EQ(cancelText(), QStringLiteral("取消"));
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates), tables));
  EXPECT_EQ(folder(), QStringLiteral("Folder"));
}

}  // namespace
}  // namespace core::i18n
