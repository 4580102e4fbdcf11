/*
 * Sorts a failure into one of two reasons a page can be blocked, or into nullopt. Typed failures
 * are judged by their kind and keep their safe message, while other standard exceptions are judged
 * by searching their text for markers. A GrpcStatusError is first turned into a public failure,
 * then takes the same route as a common one. No state is kept between calls.
 */
#include "core/access/access_block.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/utils/text_rules.h"

namespace core::access {

namespace {

// Only the authentication and connection kinds give a block. A space id carried by the failure
// wins over the caller's, which fills in when the failure's is empty.
std::optional<AccessBlock> fromCommonFailure(const services::CommonPublicFailure& failure, const QString& spaceId) {
  std::optional<AccessBlockReason> reason;
  if (failure.kind() == services::CommonPublicFailureKind::authentication) {
    reason = AccessBlockReason::unauthenticated;
  } else if (failure.kind() == services::CommonPublicFailureKind::connection) {
    reason = AccessBlockReason::nodeAgentUnavailable;
  }
  if (!reason) {
    return std::nullopt;
  }
  return AccessBlock{*reason, failure.spaceId().isEmpty() ? spaceId : failure.spaceId(),
                     failure.safeFallbackMessage()};
}

std::optional<AccessBlock> fromGrpcFailure(const services::GrpcPublicFailure& failure, const QString& spaceId) {
  std::optional<AccessBlockReason> reason;
  if (failure.kind() == services::GrpcPublicFailureKind::authentication) {
    reason = AccessBlockReason::unauthenticated;
  } else if (failure.kind() == services::GrpcPublicFailureKind::connection) {
    reason = AccessBlockReason::nodeAgentUnavailable;
  }
  if (!reason) {
    return std::nullopt;
  }
  return AccessBlock{*reason, failure.spaceId().isEmpty() ? spaceId : failure.spaceId(),
                     failure.safeFallbackMessage()};
}

// Removes at most one leading prefix plus the blanks after it; text without the prefix comes back
// unchanged, leading blanks included.
QString stripPrefix(QString text, const QString& prefix) {
  if (text.startsWith(prefix)) {
    return utils::trimmedLeft(QStringView(text).mid(prefix.size()));
  }
  return text;
}

bool containsAny(const QString& text, std::initializer_list<const char16_t*> markers) {
  for (const auto* marker : markers) {
    if (text.contains(QString::fromUtf16(marker))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<AccessBlock> AccessBlock::fromText(const QString& raw, const QString& spaceId) {
  // The order of the two strips matters: "Exception: Bad state: x" becomes "Bad state: x" and then
  // "x", whereas "Bad state: Exception: x" would keep its inner "Exception:".
  QString text = stripPrefix(raw, QStringLiteral("Exception:"));
  text = utils::trimmed(stripPrefix(text, QStringLiteral("Bad state:")));
  // Sign-in markers are tested first, so a text holding both kinds counts as unauthenticated.
  // Matching is case-sensitive and finds a marker anywhere in the text.
  if (containsAny(text, {u"UNAUTHENTICATED", u"UNAUTHORIZED", u"AUTHENTICATION_FAILED", u"未登录", u"请先登录"})) {
    return AccessBlock{AccessBlockReason::unauthenticated, spaceId,
                       text.isEmpty() ? QStringLiteral("未登录，请先登录") : text};
  }
  if (containsAny(text, {u"UNAVAILABLE", u"SERVICE_UNAVAILABLE", u"CONNECTION_FAILED", u"服务不可用",
                         u"Connection refused", u"SocketException"})) {
    return AccessBlock{AccessBlockReason::nodeAgentUnavailable, spaceId,
                       text.isEmpty() ? QStringLiteral("无法连接本地处理服务，请稍后重试。") : text};
  }
  return std::nullopt;
}

std::optional<AccessBlock> AccessBlock::fromError(const std::exception_ptr& error, const QString& fallbackFeatureName,
                                                  const QString& spaceId) {
  (void)fallbackFeatureName;
  // Rethrowing a null exception_ptr is undefined, so an absent error has to leave here.
  if (!error) {
    return std::nullopt;
  }
  try {
    // Rethrowing is the way to reach the type behind the pointer. The first matching handler wins,
    // so the specific types must stay ahead of std::exception.
    std::rethrow_exception(error);
  } catch (const services::CommonPublicFailure& failure) {
    return fromCommonFailure(failure, spaceId);
  } catch (const services::GrpcStatusError& grpcError) {
    return fromGrpcFailure(services::grpcPublicFailureFromError(grpcError), spaceId);
  } catch (const std::exception& other) {
    // A GrpcPublicFailure is judged by its text, its safe message, which carries no marker.
    return fromText(QString::fromUtf8(other.what()), spaceId);
  } catch (...) {
    // Something thrown that is not a std::exception offers no text to search.
    return std::nullopt;
  }
}

std::optional<AccessBlock> AccessBlock::fromCommonError(const vantrel::client::common::Error& error,
                                                        const QString& spaceId) {
  return fromCommonFailure(services::commonPublicFailureFromError(&error), spaceId);
}

}  // namespace core::access
