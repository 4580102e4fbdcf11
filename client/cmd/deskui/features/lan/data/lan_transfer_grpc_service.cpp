/*
 * Fetches the receipts of completed deliveries and starts download jobs through the node agent,
 * using one process-wide service object. Receipts are gathered page by page and stay protobuf
 * messages, while a job is converted to the domain type TransferJobInfo on its way out. The two
 * calls also differ in how they fail: the listing looks only at the gRPC status, whereas job
 * creation also checks the success flag in the answer.
 */
#include "features/lan/data/lan_transfer_grpc_service.h"

#include "core/async/frame.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/paging/pager.h"
#include "core/log/log.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "protocol/lan_share/share_rules.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace ls = vantrel::facade::lan_share;

namespace {

// Here the message names contain LAN but the method name in the path does not; the path has to
// follow the service definition, not the C++ types.
constexpr core::connection::UnaryMethod<ls::ListCompletedLANDeliveriesRequest, ls::ListCompletedLANDeliveriesResponse>
    kListCompletedDeliveries{"/vantrel.facade.lan_share.LANTransferService/ListCompletedDeliveries"};
constexpr core::connection::UnaryMethod<ls::CreateDownloadJobRequest, ls::CreateDownloadJobResponse> kCreateDownloadJob{
    "/vantrel.facade.lan_share.LANTransferService/CreateDownloadJob"};

const core::log::TaggedLogger& lanTransferLog() {
  // A function-local static is built on first use, so the logger does not depend on the order in
  // which static objects of other source files are initialised.
  static const core::log::TaggedLogger log(QStringLiteral("LanTransferGrpc"));
  return log;
}

}  // namespace

LanTransferGrpcService::LanTransferGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanTransferGrpcService"), connector) {}

LanTransferGrpcService& LanTransferGrpcService::instance() {
  static auto* service = new LanTransferGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<ls::LANDeliveryReceipt>> LanTransferGrpcService::listCompletedDeliveries() {
  QList<ls::LANDeliveryReceipt> all;
  // walkPages is given three steps: fetch the page for a token, read the next token from it, and
  // take over its contents. The fetch step gets the service as a parameter through bindFrame
  // rather than as a capture, so the pointer is still there when the coroutine resumes after the
  // network wait.
  co_await core::paging::walkPages(
      QStringLiteral("listCompletedDeliveries"),
      core::async::bindFrame(
          [](auto* self, QString token) -> QCoro::Task<ls::ListCompletedLANDeliveriesResponse> {
            const auto stub = self->client();
            // Built inside the fetch step so that the time limit starts anew for each page;
            // options made once outside would carry one limit across the whole walk. The cast from
            // seconds to milliseconds is exact: 10 s becomes 10000 ms.
            const auto options = createCallOptions(
                std::chrono::duration_cast<std::chrono::milliseconds>(kCompletedDeliveriesPageDeadline));
            auto result = co_await stub.unary(kListCompletedDeliveries,
                                              protocol::lan_share::completedDeliveriesRequest(token), options);
            // The status has to be checked before the response is handed on: a failed call could
            // otherwise pass for an empty page with an empty token, and the listing would end
            // early looking complete.
            if (!result.ok()) {
              lanTransferLog().e(
                  QStringLiteral("listCompletedDeliveries 失败: code=") +
                      QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
                  core::log::LogError::named(QStringLiteral("GrpcError")));
              throw self->handleGrpcError(result.status);
            }
            co_return std::move(result.response);
          },
          this),
      [](const ls::ListCompletedLANDeliveriesResponse& page) { return QString::fromStdString(page.next_page_token()); },
      [&all](const ls::ListCompletedLANDeliveriesResponse& page) {
        // Appends in the order received, without sorting or removing duplicates. A page without
        // deliveries adds nothing and does not itself end the walk, which depends on the token.
        all.append(QList<ls::LANDeliveryReceipt>(page.deliveries().begin(), page.deliveries().end()));
      });
  co_return all;
}

// Copies the agent's figures as reported: progressPercent is not recomputed from transferredBytes
// and totalBytes, so the two need not agree exactly. Fields the agent left unset arrive as
// protobuf defaults, such as 0 or an empty string.
TransferJobInfo transferJobInfoFromPb(const ls::JobInfo& job) {
  TransferJobInfo info;
  info.jobId = fromStd(job.job_id());
  info.status = transferJobStatusFromWire(job.status());
  info.totalBytes = job.total_bytes();
  info.transferredBytes = job.transferred_bytes();
  info.progressPercent = job.progress_percent();
  info.speedBytesPerSecond = job.speed_bytes_per_second();
  info.totalFiles = job.total_files();
  info.completedFiles = job.completed_files();
  info.displayName = fromStd(job.display_name());
  info.statusMessage = fromStd(job.status_message());
  info.localOutputPath = fromStd(job.local_output_path());
  // The braces fill the manifest entry by position, so the order here must follow the member order
  // of that struct. Directories are kept as entries of their own, marked by the last value.
  for (const auto& f : job.file_manifest()) {
    info.fileManifest.append({fromStd(f.name()), lanStrings(f.path_segments()), f.size_bytes(), fromStd(f.sha256()),
                              f.is_directory()});
  }
  return info;
}

QCoro::Task<DownloadJobResult> LanTransferGrpcService::createDownloadJob(QString outputDir, QString peerId,
                                                                         QString peerName, bool preserveStructure,
                                                                         QString remotePath, QString shareId) {
  ls::CreateDownloadJobRequest request;
  // The mutable_ accessors create the nested messages and return pointers owned by request. All
  // writes through them must come before request is moved into the call below.
  auto* spec = request.mutable_spec();
  auto* source = spec->mutable_source();
  source->mutable_peer()->set_peer_id(toStd(peerId));
  source->mutable_peer()->set_display_name(toStd(peerName));
  source->set_share_id(toStd(shareId));
  source->set_remote_path(toStd(remotePath));
  spec->set_output_dir(toStd(outputDir));
  spec->set_output_name(std::string());
  spec->set_overwrite(false);
  spec->set_preserve_structure(preserveStructure);
  const auto response =
      co_await lanUnaryCall(*this, lanTransferLog(), client(), kCreateDownloadJob, std::move(request),
                            std::chrono::duration_cast<std::chrono::milliseconds>(kCreateDownloadJobDeadline),
                            QStringLiteral("createDownloadJob"));
  // The call can succeed on the gRPC level while the agent still refuses the job, so the answer's
  // own flag is checked before the job id is read.
  if (!response.success()) {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
  DownloadJobResult result;
  result.jobId = fromStd(response.job_id());
  // Reading job() when it is absent would yield a default message and so a converted but blank
  // job; with the check, result.job keeps its initial value. jobId is filled in either case.
  if (response.has_job()) result.job = transferJobInfoFromPb(response.job());
  co_return result;
}

std::shared_ptr<LanTransferGateway> grpcLanTransferGateway() {
  // Shares the singleton without owning it: the empty first argument means no reference count and
  // no deletion, however many copies of the gateway come and go.
  return std::shared_ptr<LanTransferGateway>(std::shared_ptr<void>(), &LanTransferGrpcService::instance());
}

}  // namespace features::lan_sharing
