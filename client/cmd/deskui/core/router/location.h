#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace core::router {

using QueryItems = QList<std::pair<QString, QString>>;

// A query component as URI text: UTF-8 percent-encoding of everything but letters, digits
// and - . _ ~, with a space as "+".
[[nodiscard]] QString encodeQueryComponent(QStringView text);
// The reverse: "+" is a space, %XX are UTF-8 bytes.
[[nodiscard]] QString decodeQueryComponent(QStringView text);
// Like a query component, but a space is "%20" (for path parameters).
[[nodiscard]] QString encodePathComponent(QStringView text);

// A place in the program as URI text: an absolute path and query parameters.
// A parsed location keeps its query text as written (only characters that may not
// appear in a URI are escaped), so toString() gives back the full text it came from.
class Location final {
 public:
  Location() = default;
  explicit Location(QString path, QueryItems query = {});

  [[nodiscard]] static Location parse(QStringView text);

  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] const QueryItems& queryItems() const { return query_; }
  // The first value of the key; none when the key is absent. "?a" gives "" for a.
  [[nodiscard]] std::optional<QString> queryParameter(QStringView key) const;
  [[nodiscard]] QString queryParameter(QStringView key, const QString& fallback) const;

  // Path, then "?" and the query when there is one. Empty for the empty location.
  [[nodiscard]] QString toString() const;
  [[nodiscard]] bool isEmpty() const { return path_.isEmpty(); }

  friend bool operator==(const Location& a, const Location& b) {
    return a.path_ == b.path_ && a.rawQuery_ == b.rawQuery_;
  }

 private:
  QString path_;
  QString rawQuery_;
  QueryItems query_;
};

// Path with the query items appended in the given order.
[[nodiscard]] QString buildLocation(const QString& path, const QueryItems& query);

}  // namespace core::router
