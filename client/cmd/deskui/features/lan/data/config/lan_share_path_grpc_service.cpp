/*
 * Lists, creates and deletes LAN share configurations by calling the node agent over gRPC through
 * one process-wide service object. Each call fills a protobuf request, sends it on a stub from
 * client() and passes the result through shareReplyOrThrow, so the code after it sees either an
 * accepted reply or an exception. Listing does this once per page and gathers the entries before
 * it returns.
 */
#include "features/lan/data/config/lan_share_path_grpc_service.h"

#include "core/async/frame.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "core/paging/pager.h"
#include "vantrel/facade/lan_share/share.pb.h"

namespace features::lan {

namespace {

namespace shp_pb = vantrel::facade::lan_share;

// The path is matched as text at run time, in gRPC's /package.Service/Method form, so a rename in
// the proto must be repeated here; the compiler checks only the two message types.
constexpr core::connection::UnaryMethod<shp_pb::ListShareConfigsRequest, shp_pb::ListShareConfigsResponse> kShareList{
    "/vantrel.facade.lan_share.LANShareConfigService/ListShareConfigs"};
constexpr core::connection::UnaryMethod<shp_pb::CreateShareConfigRequest, shp_pb::CreateShareConfigResponse> kShareCreate{
    "/vantrel.facade.lan_share.LANShareConfigService/CreateShareConfig"};
constexpr core::connection::UnaryMethod<shp_pb::DeleteShareConfigRequest, shp_pb::DeleteShareConfigResponse> kShareDelete{
    "/vantrel.facade.lan_share.LANShareConfigService/DeleteShareConfig"};
// Applies to one call, not to a whole listing: each page gets fresh options, so three pages may
// take up to about 30 seconds.
constexpr std::chrono::milliseconds kShareDeadline{10000};

const core::log::TaggedLogger& sharePathLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanSharePathGrpc"));
  return log;
}

// The transport status is checked before the success flag, because a failed call leaves no
// meaningful response to read. Only the transport failure is logged here; a refusal by the agent
// is just thrown.
template <class Resp>
Resp shareReplyOrThrow(const core::services::BaseGrpcService& service, const char* operation,
                       core::connection::RpcResult<Resp> result) {
  if (!result.ok()) {
    sharePathLog().e(QString::fromLatin1(operation) + QStringLiteral(" 失败: code=") +
                         QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
                     core::log::LogError::named(QStringLiteral("GrpcError")));
    throw service.handleGrpcError(result.status);
  }
  if (!result.response.success()) {
    // A refusal may carry no details. The null pointer keeps that case apart from an error message
    // that is present but blank.
    throw service.handleCommonError(result.response.has_error() ? &result.response.error() : nullptr);
  }
  // A member of a by-value parameter is not moved implicitly on return, so without std::move the
  // whole message would be copied.
  return std::move(result.response);
}

}  // namespace

LanSharePathGrpcService::LanSharePathGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanSharePathGrpcService"), connector) {}

LanSharePathGrpcService& LanSharePathGrpcService::instance() {
  // Created on the first call, which C++ guarantees to be thread-safe, and never deleted, so
  // references to it stay valid even during static destruction at exit.
  static auto* service = new LanSharePathGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<SharePathEntry>> LanSharePathGrpcService::listSharePaths() {
  QList<SharePathEntry> entries;
  // The fetch lambda captures nothing and takes this as a parameter, because coroutine parameters
  // are copied into the frame while captures stay in the lambda object and dangle if that dies
  // before a resume. Capturing entries by reference is fine in the last lambda: it lives in this
  // method's own frame, which stays suspended during the walk.
  co_await core::paging::walkPages(
      QStringLiteral("listSharePaths"),
      core::async::bindFrame(
          [](auto* self, QString token) -> QCoro::Task<shp_pb::ListShareConfigsResponse> {
            shp_pb::ListShareConfigsRequest request;
            request.set_page_token(token.toStdString());
            const auto stub = self->client();
            co_return shareReplyOrThrow(
                *self, "listSharePaths",
                co_await stub.unary(kShareList, std::move(request), createCallOptions(kShareDeadline)));
          },
          this),
      [](const shp_pb::ListShareConfigsResponse& response) {
        return QString::fromStdString(response.next_page_token());
      },
      [&entries](const shp_pb::ListShareConfigsResponse& response) {
        for (const auto& c : response.configs()) {
          // A configuration without a local path is left out, so three configurations of which one
          // has an empty path give two entries.
          if (c.local_path().empty()) continue;
          entries.append({QString::fromStdString(c.share_id()), QString::fromStdString(c.name()),
                          QString::fromStdString(c.local_path()), c.is_file(), QString::fromStdString(c.suffix())});
        }
      });
  co_return entries;
}

// No id is returned for the new share; a caller that wants to delete it later has to get the id
// from listSharePaths.
QCoro::Task<void> LanSharePathGrpcService::createSharePath(bool isFile, QString path, QString name, QString suffix) {
  shp_pb::CreateShareConfigRequest request;
  request.set_name(name.toStdString());
  request.set_local_path(path.toStdString());
  request.set_is_file(isFile);
  request.set_suffix(suffix.toStdString());
  // Peers may read, never write; and the share is meant for this LAN, not the public network.
  request.set_read_only(true);
  request.set_visibility(shp_pb::SHARE_VISIBILITY_LOCAL_NETWORK);
  const auto stub = client();
  (void)shareReplyOrThrow(*this, "createSharePath",
                          co_await stub.unary(kShareCreate, std::move(request), createCallOptions(kShareDeadline)));
}

// Expects the share_id of a listed entry, not its name or path. It is sent as given, and a refusal
// by the agent comes back as an exception.
QCoro::Task<void> LanSharePathGrpcService::deleteSharePath(QString shareId) {
  shp_pb::DeleteShareConfigRequest request;
  request.set_share_id(shareId.toStdString());
  const auto stub = client();
  (void)shareReplyOrThrow(*this, "deleteSharePath",
                          co_await stub.unary(kShareDelete, std::move(request), createCallOptions(kShareDeadline)));
}

std::shared_ptr<LanSharePathService> grpcLanSharePathService() {
  // The aliasing constructor with an empty owner gives a non-null pointer without a control block,
  // so dropping the last copy deletes nothing. A shared_ptr made from the address alone would try
  // to delete the singleton.
  return std::shared_ptr<LanSharePathService>(std::shared_ptr<void>(), &LanSharePathGrpcService::instance());
}

}  // namespace features::lan
