/*
 * Hands out one id per key by pairing a hash for lookup with a queue of keys in insertion order;
 * both change together, so that eviction finds the key to remove.
 */
#include "protocol/llm/request_id_table.h"

#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

RequestIdTable::RequestIdTable(qsizetype capacity, std::function<QString()> makeId)
    : capacity_(capacity < 1 ? 1 : capacity), makeId_(makeId ? std::move(makeId) : std::function<QString()>(newRequestId)) {}

// A hit does not move the key back in the queue, so age counts from the first request.
QString RequestIdTable::idFor(const QString& key) {
  if (const auto found = ids_.constFind(key); found != ids_.constEnd()) {
    return *found;
  }
  while (ids_.size() >= capacity_ && !order_.empty()) {
    ids_.remove(order_.front());
    order_.pop_front();
  }
  QString id = makeId_();
  ids_.insert(key, id);
  order_.push_back(key);
  return id;
}

}  // namespace protocol::llm
