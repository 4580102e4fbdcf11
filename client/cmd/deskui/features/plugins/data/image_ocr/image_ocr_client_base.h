#pragma once

#include <memory>

namespace core::connection {
class LocalPluginClient;
}

namespace features::plugin_manager {

// What every OCR client holds: the plugin's client, shared by the calls in flight.
class ImageOcrClientBase {
 public:
  explicit ImageOcrClientBase(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}
  [[nodiscard]] const core::connection::LocalPluginClient& plugin() const { return *client_; }

 protected:
  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

}  // namespace features::plugin_manager
