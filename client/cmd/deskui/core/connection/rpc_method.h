#pragma once

#include <string>
#include <string_view>

namespace google::protobuf {
class Descriptor;
}

namespace core::connection {

enum class RpcKind { Unary, ServerStreaming, ClientStreaming, BidiStreaming };

// A typed name of one method. `path` is "/package.Service/Method" and must live as long as the
// program (a string literal): calls keep pointing at it.
template <class Req, class Resp, RpcKind Kind>
struct RpcMethod final {
  using Request = Req;
  using Response = Resp;
  static constexpr RpcKind kind = Kind;
  const char* path;
};

template <class Req, class Resp>
using UnaryMethod = RpcMethod<Req, Resp, RpcKind::Unary>;
template <class Req, class Resp>
using ServerStreamMethod = RpcMethod<Req, Resp, RpcKind::ServerStreaming>;
template <class Req, class Resp>
using ClientStreamMethod = RpcMethod<Req, Resp, RpcKind::ClientStreaming>;
template <class Req, class Resp>
using BidiStreamMethod = RpcMethod<Req, Resp, RpcKind::BidiStreaming>;

// Empty when `path` names a compiled method with these message types and this kind;
// otherwise what differs. Wrapper tests use it to pin their method table to the protocol.
[[nodiscard]] std::string rpcMethodMismatch(std::string_view path, const google::protobuf::Descriptor* request,
                                            const google::protobuf::Descriptor* response, RpcKind kind);

template <class Method>
[[nodiscard]] std::string rpcMethodMismatch(const Method& method) {
  return rpcMethodMismatch(method.path, Method::Request::descriptor(), Method::Response::descriptor(),
                           Method::kind);
}

}  // namespace core::connection
