/*
 * Turns a path and query into URI text and back. A Location holds its query twice, as text for
 * toString and equality and as decoded items for lookups: the constructor encodes the text from
 * the items, while parse escapes the given text and decodes the items from it. Two locations with
 * the same items can therefore differ, as with "a=%20" and "a=+".
 */
#include "core/router/location.h"

#include <QUrl>

#include <string_view>

namespace core::router {

QString encodeQueryComponent(QStringView text) {
  QByteArray encoded = QUrl::toPercentEncoding(text.toString());
  // A literal plus is already %2B and a literal percent %25, so each %20 here stands for a space.
  encoded.replace("%20", "+");
  return QString::fromLatin1(encoded);
}

QString decodeQueryComponent(QStringView text) {
  QByteArray bytes = text.toUtf8();
  // Before the percent-decoding, or a plus that came from %2B would become a space too.
  bytes.replace('+', ' ');
  return QUrl::fromPercentEncoding(bytes);
}

QString encodePathComponent(QStringView text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text.toString()));
}

namespace {

// Adds a leading slash and drops trailing ones, but leaves doubled slashes inside: "a//b/" becomes
// "/a//b", and an empty path "/".
QString normalisePath(QStringView raw) {
  QString path = raw.toString();
  if (!path.startsWith(u'/')) {
    path.prepend(u'/');
  }
  while (path.size() > 1 && path.endsWith(u'/')) {
    path.chop(1);
  }
  return path;
}

QString encodeItems(const QueryItems& items) {
  QString out;
  for (const auto& [key, value] : items) {
    if (!out.isEmpty()) {
      out += u'&';
    }
    out += encodeQueryComponent(key) + u'=' + encodeQueryComponent(value);
  }
  return out;
}

QueryItems decodeItems(QStringView raw) {
  QueryItems items;
  // Split before decoding, so an escaped %26 or %3D stays part of its key or value. Only the first
  // "=" divides: "a=1=2" gives a the value "1=2".
  for (const QStringView part : raw.split(u'&')) {
    if (part.isEmpty()) {
      continue;
    }
    const qsizetype eq = part.indexOf(u'=');
    if (eq < 0) {
      items.append({decodeQueryComponent(part), QString()});
    } else {
      items.append({decodeQueryComponent(part.left(eq)), decodeQueryComponent(part.mid(eq + 1))});
    }
  }
  return items;
}

// Keeps what may stand in a URI query as written (escapes included) and escapes the
// rest: spaces, controls, non-ASCII and the few excluded ASCII characters.
QString escapeIllegal(QStringView query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kExcluded = " \"<>\\^`{|}";
  QString out;
  for (const char c : query.toUtf8()) {
    const auto byte = static_cast<unsigned char>(c);
    // The percent sign passes, so existing escapes are not escaped twice. UTF-8 bytes of 0x80 and
    // above do not: each becomes its own %XX.
    if (byte > 0x20 && byte < 0x7F && kExcluded.find(c) == std::string_view::npos) {
      out += QLatin1Char(c);
    } else {
      out += u'%';
      out += QLatin1Char(kHex[byte >> 4]);
      out += QLatin1Char(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace

// Members are initialised in the order the class declares them, so rawQuery_ is encoded before
// query_ takes the items away.
Location::Location(QString path, QueryItems query)
    : path_(normalisePath(path)), rawQuery_(encodeItems(query)), query_(std::move(query)) {}

Location Location::parse(QStringView text) {
  QStringView rest = text;
  // The fragment goes first, since a "?" inside it does not start a query.
  const qsizetype hash = rest.indexOf(u'#');
  if (hash >= 0) {
    rest = rest.left(hash);
  }
  Location location;
  const qsizetype question = rest.indexOf(u'?');
  location.path_ = normalisePath(question < 0 ? rest : rest.left(question));
  if (question >= 0) {
    location.rawQuery_ = escapeIllegal(rest.mid(question + 1));
    location.query_ = decodeItems(location.rawQuery_);
  }
  return location;
}

std::optional<QString> Location::queryParameter(QStringView key) const {
  for (const auto& [k, v] : query_) {
    if (k == key) {
      return v;
    }
  }
  return std::nullopt;
}

// The fallback serves an absent key only; a key present with an empty value gives the empty
// string.
QString Location::queryParameter(QStringView key, const QString& fallback) const {
  return queryParameter(key).value_or(fallback);
}

QString Location::toString() const {
  // A bare "?" with nothing after it is lost here: "/a?" comes back as "/a".
  if (rawQuery_.isEmpty()) {
    return path_;
  }
  return path_ + u'?' + rawQuery_;
}

QString buildLocation(const QString& path, const QueryItems& query) {
  return Location(path, query).toString();
}

}  // namespace core::router
