/*
 * Reads the text out of a stored exception by rethrowing it locally. An error with no exception
 * gives an empty string, not a failure.
 */
#include "core/state/async_value.h"

namespace core::state {

QString AsyncError::message() const {
  if (!exception) {
    return {};
  }
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

AsyncError makeAsyncError(std::exception_ptr e, QString context) { return AsyncError{std::move(e), std::move(context)}; }

}  // namespace core::state
