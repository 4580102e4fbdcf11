/*
 * Checks a typed method name against the descriptors compiled into the program and returns the
 * differences as text. A malformed or unknown path ends the check at once, while type and kind
 * differences are gathered into one message.
 */
#include "core/connection/rpc_method.h"

#include <google/protobuf/descriptor.h>

namespace core::connection {

std::string rpcMethodMismatch(std::string_view path, const google::protobuf::Descriptor* request,
                              const google::protobuf::Descriptor* response, RpcKind kind) {
  // "/package.Service/Method" is "package.Service.Method" in the descriptor pool.
  const auto slash = path.rfind('/');
  // The shortest path accepted is "/a/b".
  if (path.size() < 4 || path.front() != '/' || slash == 0 || slash == std::string_view::npos ||
      slash + 1 == path.size()) {
    return "not a method path: " + std::string(path);
  }
  std::string fullName(path.substr(1));
  // Dropping the leading slash shifts positions by one: in "/p.S/M" the second slash is at 4, in
  // "p.S/M" at 3.
  fullName[slash - 1] = '.';
  const auto* method = google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(fullName);
  if (method == nullptr) {
    return "no such method: " + std::string(path);
  }
  std::string problems;
  const auto note = [&problems](const std::string& text) {
    problems += problems.empty() ? text : "; " + text;
  };
  // Comparing pointers is enough, since a pool holds one descriptor per message type.
  if (method->input_type() != request) {
    note("request is " + method->input_type()->full_name());
  }
  if (method->output_type() != response) {
    note("response is " + method->output_type()->full_name());
  }
  const bool clientStreams = kind == RpcKind::ClientStreaming || kind == RpcKind::BidiStreaming;
  const bool serverStreams = kind == RpcKind::ServerStreaming || kind == RpcKind::BidiStreaming;
  if (method->client_streaming() != clientStreams || method->server_streaming() != serverStreams) {
    note("call kind differs");
  }
  return problems;
}

}  // namespace core::connection
