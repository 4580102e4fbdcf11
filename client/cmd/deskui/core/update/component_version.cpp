/*
 * Parses and compares semantic versions, and extracts version text from what the two programs
 * print. Comparison goes from major to patch and then to the pre-release parts, stopping at the
 * first difference. Unreadable input yields nullopt, which callers must keep apart from 0, meaning
 * equal.
 */
#include "core/update/component_version.h"

#include <QRegularExpression>
#include <QStringList>

namespace core::update {
namespace {

struct ParsedVersion {
  qulonglong major = 0;
  qulonglong minor = 0;
  qulonglong patch = 0;
  // No value marks a full release, which ranks above its own pre-releases.
  std::optional<QString> preRelease;
};

std::optional<ParsedVersion> parseVersion(const QString& text) {
  // Accepts a leading "v" but no leading zeros, so "01.2.3" fails. Build metadata after "+" is
  // matched without being captured and so cannot affect the order.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^v?(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$)"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  ParsedVersion v;
  bool ok = true;
  // The pattern sets no limit on digits; a number too large for 64 bits clears ok and the version
  // counts as unreadable.
  v.major = match.captured(1).toULongLong(&ok);
  if (!ok) {
    return std::nullopt;
  }
  v.minor = match.captured(2).toULongLong(&ok);
  if (!ok) {
    return std::nullopt;
  }
  v.patch = match.captured(3).toULongLong(&ok);
  if (!ok) {
    return std::nullopt;
  }
  if (match.hasCaptured(4)) {
    v.preRelease = match.captured(4);
  }
  return v;
}

int sign(qulonglong a, qulonglong b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareIdentifiers(const QString& a, const QString& b) {
  bool aNumeric = false;
  bool bNumeric = false;
  const qulonglong an = a.toULongLong(&aNumeric);
  const qulonglong bn = b.toULongLong(&bNumeric);
  // Two numbers compare by value, so 9 comes before 10, and a number comes before text.
  if (aNumeric && bNumeric) {
    return sign(an, bn);
  }
  if (aNumeric) {
    return -1;
  }
  if (bNumeric) {
    return 1;
  }
  const int c = QString::compare(a, b, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The pattern must have the version as its first group. It may match anywhere in the output, so
// text before it does no harm.
std::optional<QString> versionAfter(const QString& output, const QRegularExpression& pattern) {
  const auto match = pattern.match(output.trimmed());
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const QString version = match.captured(1).trimmed();
  if (version.isEmpty()) {
    return std::nullopt;
  }
  return version;
}

}  // namespace

std::optional<int> compareSemanticVersions(const QString& left, const QString& right) {
  const auto l = parseVersion(left);
  const auto r = parseVersion(right);
  if (!l || !r) {
    return std::nullopt;
  }
  if (const int c = sign(l->major, r->major); c != 0) {
    return c;
  }
  if (const int c = sign(l->minor, r->minor); c != 0) {
    return c;
  }
  if (const int c = sign(l->patch, r->patch); c != 0) {
    return c;
  }
  // These three tests settle the cases where a side has no pre-release, so both can be
  // dereferenced below: 1.0.0 is above 1.0.0-rc.1.
  if (!l->preRelease && !r->preRelease) {
    return 0;
  }
  if (!l->preRelease) {
    return 1;
  }
  if (!r->preRelease) {
    return -1;
  }
  const QStringList a = l->preRelease->split(QLatin1Char('.'));
  const QStringList b = r->preRelease->split(QLatin1Char('.'));
  const qsizetype shared = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < shared; ++i) {
    if (const int c = compareIdentifiers(a[i], b[i]); c != 0) {
      return c;
    }
  }
  // With all shared parts equal the longer list wins: "rc" is below "rc.1".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::optional<QString> nodeAgentVersionFromOutput(const QString& output) {
  // The version runs up to the next white space: "Node Agent v1.0.0" gives "1.0.0".
  static const QRegularExpression pattern(QStringLiteral(R"(Node Agent v([^\s]+))"));
  return versionAfter(output, pattern);
}

std::optional<QString> updaterVersionFromOutput(const QString& output) {
  static const QRegularExpression pattern(QStringLiteral(R"(Vantrel Updater v([^\s]+))"));
  return versionAfter(output, pattern);
}

}  // namespace core::update
