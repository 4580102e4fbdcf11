#include "features/agent/data/services/runtime/route/execution_route_grpc_gateway.h"

#include "core/async/frame.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/paging/pager.h"
#include "features/agent/data/services/runtime/route/route_receipt_mapper.h"
#include "protocol/common/wire.h"
#include "protocol/route/route_listing.h"
#include "vantrel/facade/route/execution_route.pb.h"

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include <map>
#include <optional>

namespace features::agent {

namespace {

namespace route_pb = ::vantrel::facade::route;

// The answer is read into a message without declared fields, so that each receipt reaches the
// verifier as the bytes that arrived (field 1) and the cursor (field 2) can be decoded apart: a
// re-serialisation would drop the zero values that the seals cover.
constexpr core::connection::UnaryMethod<route_pb::ListExecutionRoutesForRunRequest, google::protobuf::Empty>
    kListExecutionRoutesForRun{"/vantrel.facade.route.ExecutionRouteService/ListExecutionRoutesForRun"};

[[noreturn]] void violation(const char* what) {
  throw ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation, what);
}

struct ReceivedPage {
  std::vector<std::string> receipts;
  std::optional<route_pb::ExecutionRouteRunCursor> next;
};

ReceivedPage receivedPage(const google::protobuf::Empty& answer) {
  ReceivedPage page;
  const auto& fields = answer.GetReflection()->GetUnknownFields(answer);
  std::string nextBytes;
  bool hasNext = false;
  for (int i = 0; i < fields.field_count(); ++i) {
    const auto& field = fields.field(i);
    if (field.number() != 1 && field.number() != 2) {
      continue;  // fields that a later protocol adds; nothing here reads them
    }
    if (field.type() != google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED) {
      violation("page field type");
    }
    if (field.number() == 1) {
      page.receipts.push_back(field.length_delimited());
    } else {
      nextBytes.append(field.length_delimited());  // a repeated singular message merges
      hasNext = true;
    }
  }
  if (hasNext) {
    route_pb::ExecutionRouteRunCursor cursor;
    if (!cursor.ParseFromString(nextBytes)) {
      violation("cursor");
    }
    page.next = std::move(cursor);
  }
  return page;
}

QByteArray cursorKey(const route_pb::ExecutionRouteRunCursor& cursor) { return protocol::common::deterministicBytes(cursor); }

// A cursor never names a page twice and never goes back; the pager also caps the pages.
using RouteCursors = core::paging::BasicPageCursor<route_pb::ExecutionRouteRunCursor, core::paging::KeyedRule<&cursorKey>>;

void checkCursor(const route_pb::ExecutionRouteRunCursor& next, const std::optional<route_pb::ExecutionRouteRunCursor>& after) {
  const QString nextOperation = QString::fromStdString(next.operation_id());
  if (next.created_at_unix_milliseconds() <= 0 || !isCanonicalRouteId(nextOperation)) {
    violation("cursor");
  }
  if (after) {
    const bool later = next.created_at_unix_milliseconds() > after->created_at_unix_milliseconds() ||
                       (next.created_at_unix_milliseconds() == after->created_at_unix_milliseconds() &&
                        nextOperation.compare(QString::fromStdString(after->operation_id())) > 0);
    if (!later) {
      violation("cursor order");
    }
  }
}

// Keeps each operation's receipt once, as the bytes that arrived; another receipt under a known
// operation fails the read.
void keepReceipts(const ReceivedPage& page, std::map<QString, std::size_t>& byOperation, std::vector<std::string>& kept) {
  for (const auto& bytes : page.receipts) {
    route_pb::ExecutionRouteReceipt receipt;
    if (!receipt.ParseFromString(bytes) || !receipt.has_decision() || !receipt.decision().has_operation()) {
      violation("receipt identity");
    }
    const QString operationId = QString::fromStdString(receipt.decision().operation().operation_id());
    if (!isCanonicalRouteId(operationId)) {
      violation("operation id");
    }
    const auto known = byOperation.find(operationId);
    if (known != byOperation.end()) {
      if (kept[known->second] != bytes) {
        violation("conflicting receipt");
      }
      continue;
    }
    byOperation.emplace(operationId, kept.size());
    kept.push_back(bytes);
  }
}

}  // namespace

ExecutionRouteFailureCode routeFailureCodeOf(int code) {
  switch (code) {
    case 1:
    case 14:
      return ExecutionRouteFailureCode::transport;
    case 4:
      return ExecutionRouteFailureCode::timeout;
    case 5:
      return ExecutionRouteFailureCode::notFound;
    case 7:
    case 9:
    case 10:
    case 16:
      return ExecutionRouteFailureCode::authorityChanged;
    case 12:
      return ExecutionRouteFailureCode::unavailable;
    default:
      return ExecutionRouteFailureCode::internal;
  }
}

ExecutionRouteGrpcGateway::ExecutionRouteGrpcGateway(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("ExecutionRouteGrpcGateway"), connector) {}

ExecutionRouteGrpcGateway& ExecutionRouteGrpcGateway::instance() {
  static ExecutionRouteGrpcGateway gateway(core::connection::NodeAgentConnector::instance());
  return gateway;
}

QCoro::Task<QList<ExecutionRouteReceiptView>> ExecutionRouteGrpcGateway::listForRun(ExecutionRouteAuthority authority) {
  try {
    co_return co_await readAndVerify(std::move(authority));
  } catch (const ExecutionRouteFailure&) {
    throw;
  } catch (...) {
    // The connector not being initialised included.
    throw ExecutionRouteFailure(ExecutionRouteFailureCode::internal, "internal");
  }
}

QCoro::Task<QList<ExecutionRouteReceiptView>> ExecutionRouteGrpcGateway::readAndVerify(
    ExecutionRouteAuthority authority) {
  const protocol::route::ReadAuthority readAuthority{authority.scope.profileId,
                                                      static_cast<std::uint64_t>(authority.scope.generation),
                                                      authority.spaceId,
                                                      static_cast<std::uint64_t>(authority.spaceRevision)};
  std::map<QString, std::size_t> byOperation;
  std::vector<std::string> kept;
  std::optional<route_pb::ExecutionRouteRunCursor> last;
  try {
    co_await core::paging::walkPages(
        RouteCursors(QStringLiteral("listExecutionRoutesForRun")),
        core::async::bindFrame(
            [](auto* self, auto* authority, auto* readAuthority,
               std::optional<route_pb::ExecutionRouteRunCursor> after) -> QCoro::Task<ReceivedPage> {
              const auto stub = self->client();
              auto request =
                  protocol::route::listExecutionRoutesForRunRequest(authority->runId, *readAuthority, after);
              const auto result =
                  co_await stub.unary(kListExecutionRoutesForRun, std::move(request), createCallOptions(kPageDeadline));
              if (!result.ok()) {
                throw ExecutionRouteFailure(routeFailureCodeOf(static_cast<int>(result.code())), "transport");
              }
              co_return receivedPage(result.response);
            },
            this, &authority, &readAuthority),
        [&last](const ReceivedPage& page) {
          if (page.next) {
            checkCursor(*page.next, last);
            last = page.next;
          }
          return page.next;
        },
        [&byOperation, &kept](const ReceivedPage& page) { keepReceipts(page, byOperation, kept); });
  } catch (const core::paging::PagingFailure& failure) {
    violation(failure.cause() == core::paging::PagingFailureCause::tooManyPages ? "page cap" : "repeated cursor");
  }
  QList<ExecutionRouteReceiptView> views;
  views.reserve(static_cast<qsizetype>(kept.size()));
  for (const auto& bytes : kept) {
    views.append(mapExecutionRouteReceipt(bytes, authority));
  }
  co_return views;
}

}  // namespace features::agent
