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

// Qt's texts that the installed translation leaves in English, answered from the app's tables;
// any other text goes on to Qt's translation.
class QtGapTranslator final : public QTranslator {
 public:
  explicit QtGapTranslator(QtTextLookup lookup) : lookup_(std::move(lookup)) {}
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (!lookup_ || qstrcmp(context, "QAbstractFileIconProvider") != 0) {
      return {};
    }
    struct Gap {
      const char* source;
      const char* key;
      const char* fallback;
    };
    static constexpr Gap kGaps[] = {{"Folder", "common.file_type.folder", "文件夹"},
                                    {"Drive", "common.file_type.drive", "驱动器"},
                                    {"Unknown", "common.file_type.unknown", "未知"}};
    for (const auto& gap : kGaps) {
      if (qstrcmp(source, gap.source) == 0) {
        return lookup_(QString::fromLatin1(gap.key), QString::fromUtf8(gap.fallback));
      }
    }
    return {};
  }
  [[nodiscard]] bool isEmpty() const override { return !lookup_; }

 private:
  QtTextLookup lookup_;
};

std::unique_ptr<QtGapTranslator>& installedGaps() {
  static std::unique_ptr<QtGapTranslator> translator;
  return translator;
}

void useGaps(bool wanted, QtTextLookup lookup) {
  auto& gaps = installedGaps();
  if (gaps) {
    QCoreApplication::removeTranslator(gaps.get());
    gaps.reset();
  }
  if (wanted && lookup) {
    gaps = std::make_unique<QtGapTranslator>(std::move(lookup));
    QCoreApplication::installTranslator(gaps.get());
  }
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

bool useQtTranslations(const QLocale& locale, QtTextLookup lookup) {
  auto& current = installed();
  const QString name = qtTranslationName(locale);
  useGaps(!name.isEmpty(), std::move(lookup));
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
