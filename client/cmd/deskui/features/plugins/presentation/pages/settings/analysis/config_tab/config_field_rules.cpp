/*
 * Value rules as free functions without state, so the fields can call them both for typed text and
 * for stored values. The text functions turn input into numbers and back. The configShown
 * functions pick which option stands for a stored value and only return it, so a fallback on
 * screen leaves the stored value as it is.
 */
#include "features/plugins/presentation/pages/settings/analysis/config_tab/config_field_rules.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace features::plugin_manager::analysis {

std::optional<qint32> configIntFromText(const QString& text) {
  static const QRegularExpression integerPattern(QStringLiteral("^[+-]?[0-9]+$"));
  const QString trimmed = text.trimmed();
  // The pattern separates text that is no integer from a number that is too large, since
  // toLongLong fails for both. "12a" gives 0 here, while a run of 23 nines passes and becomes none
  // below.
  if (!integerPattern.match(trimmed).hasMatch()) {
    return 0;
  }
  // Digits beyond what 64 bits hold are out of range as well.
  bool ok = false;
  const qint64 value = trimmed.toLongLong(&ok);
  if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
    return std::nullopt;
  }
  return static_cast<qint32>(value);
}

double configDoubleFromText(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  // "nan" converts without an error, so finiteness is checked as well.
  return ok && std::isfinite(value) ? value : 0.0;
}

QString configDoubleText(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // 1 prints as "1" and becomes "1.0"; a text with an exponent, such as "1e+20", stays as it is.
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
    text += QStringLiteral(".0");
  }
  return text;
}

QStringList configMirrorIds() {
  return {QStringLiteral("official"), QStringLiteral("tsinghua"), QStringLiteral("aliyun")};
}

QString configShownMirror(const QString& stored) {
  return configMirrorIds().contains(stored) ? stored : QStringLiteral("official");
}

QString configShownLanguage(const QString& stored, const QList<SupportedLanguage>& languages, bool autoOffered) {
  const QString autoCode = QStringLiteral("auto");
  if (stored == autoCode && autoOffered) {
    return autoCode;
  }
  for (const auto& language : languages) {
    if (language.code == stored) {
      return stored;
    }
  }
  // With en and zh listed, a stored "pt" shows "auto" here, or "en" when auto is not offered.
  if (autoOffered) {
    return autoCode;
  }
  return languages.isEmpty() ? QStringLiteral("zh") : languages.front().code;
}

QList<FastTextModel> configInstalledModels(const QList<FastTextModel>& models) {
  QList<FastTextModel> installed;
  for (const auto& model : models) {
    if (model.isInstalled) {
      installed.append(model);
    }
  }
  return installed;
}

std::optional<QString> configShownModel(const QString& stored, const QList<FastTextModel>& installed) {
  for (const auto& model : installed) {
    if (model.modelId == stored) {
      return stored;
    }
  }
  if (installed.isEmpty()) {
    return std::nullopt;
  }
  return installed.front().modelId;
}

QString configUpdateTimeText(qint64 unixSeconds) {
  return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace features::plugin_manager::analysis
