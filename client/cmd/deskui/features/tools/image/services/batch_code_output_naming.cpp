/*
 * Turns the lines of a batch input into output file names and short failure texts. uniqueFileNames
 * passes each content through sanitizeStem, counts the resulting stems and sends repeats to
 * appendDuplicateSuffix. The counts last for one call and the disk is not consulted, so a file
 * already in the target folder does not affect the names.
 */
#include "features/tools/image/services/batch_code_output_naming.h"

#include <QHash>
#include <QRegularExpression>

namespace features::image_tools {

QString BatchCodeOutputNaming::sanitizeStem(const QString& content, const QString& fallbackStem) {
  static const QRegularExpression reserved(QStringLiteral(R"([<>:"/\\|?*])"));
  // Unicode white space (no-break and ideographic spaces too) and the byte-order mark.
  static const QRegularExpression spaces(QStringLiteral("[\\s\\x{FEFF}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression underscores(QStringLiteral("_+"));
  static const QRegularExpression edges(QStringLiteral("^[._]+|[._]+$"));
  QString stem = content;
  stem.replace(reserved, QStringLiteral("_"));
  stem.replace(spaces, QStringLiteral("_"));
  // Runs after both replacements, since either can put a new "_" beside an existing one: "a__ _b"
  // is "a____b" here and becomes "a_b".
  stem.replace(underscores, QStringLiteral("_"));
  if (stem.size() > kMaxStemLength) stem.truncate(kMaxStemLength);
  stem.remove(edges);
  // The fallback is returned as given, neither cleaned nor cut.
  return stem.isEmpty() ? fallbackStem : stem;
}

QString BatchCodeOutputNaming::appendDuplicateSuffix(const QString& stem, int number) {
  const QString suffix = '_' + QString::number(number);
  QString base = stem;
  // For 123 the suffix takes 4 characters, so a 50-character stem is cut to 46. The first
  // condition keeps the length passed to truncate above zero.
  if (suffix.size() < kMaxStemLength && base.size() > kMaxStemLength - suffix.size())
    base.truncate(kMaxStemLength - suffix.size());
  return base + suffix;
}

QStringList BatchCodeOutputNaming::uniqueFileNames(const QStringList& contents, const QString& extension,
                                                   const QString& fallbackStem) {
  const QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
  QHash<QString, int> counts;
  QStringList names;
  names.reserve(contents.size());
  for (const QString& content : contents) {
    QString stem = sanitizeStem(content, fallbackStem);
    // A new key starts at 0. The lower-case form serves only as the key; the file name keeps the
    // content's own case.
    int& count = counts[stem.toLower()];
    const int seen = count++;
    if (seen > 0) stem = appendDuplicateSuffix(stem, seen + 1);
    names.append(stem + '.' + ext);
  }
  return names;
}

QString batchFailedItemLabel(const QString& line) {
  constexpr int kShown = 20;
  return line.size() > kShown ? line.left(kShown) + QStringLiteral("...") : line;
}

QString batchFailedItemsSummary(const QStringList& items) {
  QString summary = items.mid(0, 3).join(QStringLiteral(", "));
  if (items.size() > 3) summary += QStringLiteral("...");
  return summary;
}

QStringList batchContentLines(const QString& text) {
  QStringList lines;
  for (const QString& piece : text.split('\n')) {
    // Trimming also drops the "\r" that CRLF input leaves on each piece.
    const QString line = piece.trimmed();
    if (!line.isEmpty()) lines.append(line);
  }
  return lines;
}

}  // namespace features::image_tools
