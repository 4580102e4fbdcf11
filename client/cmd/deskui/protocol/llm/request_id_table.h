#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <functional>

namespace protocol::llm {

// Remembers one request id per key so that repeating the same mutation after a lost
// answer is recognised by the node agent as the same request. Holds at most
// `capacity` keys; a new key beyond that forgets the oldest key first.
class RequestIdTable final {
public:
  explicit RequestIdTable(qsizetype capacity = 1024, std::function<QString()> makeId = {});

  // The id kept for the key, or a new one that is kept from now on.
  [[nodiscard]] QString idFor(const QString& key);
  [[nodiscard]] bool contains(const QString& key) const { return ids_.contains(key); }
  [[nodiscard]] qsizetype size() const { return ids_.size(); }

private:
  qsizetype capacity_;
  std::function<QString()> makeId_;
  QHash<QString, QString> ids_;
  std::deque<QString> order_;
};

}  // namespace protocol::llm
