#include "core/connection/rpc_call.h"

#include <QLoggingCategory>

#include <chrono>
#include <exception>

namespace core::connection::detail {

namespace {
Q_LOGGING_CATEGORY(rpcLog, "corvane.rpc")
}

void prepareContext(grpc::ClientContext& context, const CallOptions& options) {
  if (options.timeout) {
    context.set_deadline(std::chrono::system_clock::now() + *options.timeout);
  }
  for (const auto& [key, value] : options.metadata) {
    context.AddMetadata(key, value);
  }
}

void notifyObserver(AccessEventObserver* observer, const char* path, const grpc::Status& status) {
  if (observer == nullptr) {
    return;
  }
  try {
    observer->observeCall(path, status);
  } catch (const std::exception& error) {
    qCWarning(rpcLog) << "access observer failed for" << path << error.what();
  } catch (...) {
    qCWarning(rpcLog) << "access observer failed for" << path;
  }
}

bool runHandler(const char* path, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    qCWarning(rpcLog) << "stream handler failed for" << path << error.what();
  } catch (...) {
    qCWarning(rpcLog) << "stream handler failed for" << path;
  }
  return false;
}

void ContextWatch::watch(QObject* context, std::function<void()> onGone) {
  if (context == nullptr) {
    return;
  }
  context_ = context;
  watched_ = true;
  connection_ = QObject::connect(context, &QObject::destroyed, std::move(onGone));
}

void ContextWatch::release() {
  if (connection_) {
    QObject::disconnect(connection_);
  }
}

}  // namespace core::connection::detail
