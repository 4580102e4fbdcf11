/*
 * Makes request ids from random UUIDs and converts byte strings to hex by length, so embedded zero
 * bytes survive.
 */
#include "protocol/llm/wire_bytes.h"

#include <QUuid>

namespace protocol::llm {

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString lowerHex(const std::string& bytes) {
  return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
}

}  // namespace protocol::llm
