#include "core/i18n/qt_translations.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace core::i18n {
namespace {

std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

bool traditional(const QLocale& locale) {
  return locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ||
         locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao;
}

}  // namespace

QString qtTranslationName(const QLocale& locale) {
  if (locale.language() != QLocale::Chinese) {
    return {};
  }
  return traditional(locale) ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
}

bool useQtTranslations(const QLocale& locale) {
  auto& current = installed();
  const QString name = qtTranslationName(locale);
  if (current && current->objectName() == name) {
    return true;
  }
  if (current) {
    QCoreApplication::removeTranslator(current.get());
    current.reset();
  }
  if (name.isEmpty()) {
    return true;
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(name, folder)) {
    core::log::Log::w(QStringLiteral("Qt translation %1 not found in %2").arg(name, folder));
    return false;
  }
  translator->setObjectName(name);
  QCoreApplication::installTranslator(translator.get());
  current = std::move(translator);
  return true;
}

}  // namespace core::i18n
