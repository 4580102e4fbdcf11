#include "features/agent/data/services/runtime/route/route_mapper_seals.h"

#include <QCryptographicHash>

namespace features::agent {

QByteArray sha256Of(std::string_view bytes) {
  return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                  QCryptographicHash::Sha256);
}

bool sealIsValid(protocol::route::SealKind kind, std::string_view receivedBytes, const std::string& storedDigest) {
  if (storedDigest.size() != 32) {
    return false;
  }
  const auto preimage = protocol::route::sealPreimage(kind, receivedBytes);
  if (!preimage) {
    return false;
  }
  const QByteArray digest = sha256Of(*preimage);
  return digest.size() == 32 && std::string_view(digest.constData(), 32) == storedDigest;
}

}  // namespace features::agent
