/*
 * Runs the LAN services against a scripted node agent and checks both sides: the models they
 * return and the request bodies the agent recorded. A test hands startAgent the answer rules for
 * each method, builds services on the fixture's connector and waits for their coroutines. Rules
 * are tried in order and one with "times" is used up after that many answers, so the order of
 * rules and of calls decides which answer a call gets. Failures are caught by failureOf and
 * examined as values. The last test uses a connector that has no agent behind it.
 */
#include "features/lan/data/config/lan_global_config_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"
#include "features/lan/data/config/lan_share_path_grpc_service.h"
#include "features/lan/data/lan_transfer_grpc_service.h"
#include "features/lan/data/services/lan_compute_grpc_service.h"
#include "features/lan/data/services/lan_nodes_grpc_service.h"
#include "features/lan/data/services/lan_peer_access_control_service.h"
#include "features/lan/data/services/lan_remote_browser_grpc_service.h"
#include "features/lan/data/services/network_status_grpc_service.h"
#include "features/lan/data/services/p2p_endpoint_grpc_service.h"
#include "features/lan/data/services/p2p_monitor_grpc_service.h"
#include "features/lan/data/services/space_policy_grpc_service.h"

#include "core/async/event_loop.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>

#include <algorithm>

namespace features::lan_sharing {
namespace {

const QString kNodes = QStringLiteral("/vantrel.facade.lan_share.LANNodesService/");
const QString kCompute = QStringLiteral("/vantrel.facade.lan_share.comput.LANComputeService/");

// A positive times limits the rule, so answer(x, 1) followed by answer(y) gives x to the first
// call and y to the later ones. Zero or less leaves the key out and the rule has no limit.
QJsonObject answer(const QJsonObject& response, int times = -1) {
  QJsonObject rule{{"response", response}};
  if (times > 0) rule.insert("times", times);
  return rule;
}

// Runs the task to its end and returns what it threw, or null if it succeeded. The result itself
// is discarded, so use this only where the failure is the point.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    (void)core::async::blockingWait(task);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

class LanServicesTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // The request bodies for one method, oldest first: front() is the first call of the test and
  // back() the latest.
  [[nodiscard]] QList<QJsonObject> bodies(const QString& method) const {
    QList<QJsonObject> out;
    for (const auto& line : agent.requests(method)) out.append(line.value("body").toObject());
    return out;
  }
  // The deadline of the latest request in milliseconds. At least one request must have been made,
  // since back() needs a non-empty list. Compare it with a margin: 10000 within 500 accepts 9500
  // to 10500.
  [[nodiscard]] qint64 deadlineOf(const QString& method) const {
    return static_cast<qint64>(agent.requests(method).back().value("deadlineMs").toDouble());
  }
};

// One peer with two capabilities, of which only the second has a domain counterpart, and a service
// capability with nothing but its type set.
QJsonObject peerJson(const QString& id, bool online = true) {
  return QJsonObject{{"peerId", id},
                     {"displayName", "Studio"},
                     {"address", "192.168.1.20:7443"},
                     {"online", online},
                     {"lastSeenAt", "2024-03-05T09:07:59Z"},
                     {"capabilities", QJsonArray{"PEER_CAPABILITY_COMPUTE", "PEER_CAPABILITY_KB_SEARCH"}},
                     {"serviceCapabilities", QJsonArray{QJsonObject{{"type", "LAN_CAPABILITY_TYPE_FILE_SHARING"}}}}};
}

TEST_F(LanServicesTest, PeerDirectoryRequestsAndAnswers) {
  // The listing answers success=false together with a peer, to show that the flag is ignored. For
  // QueryPeers the rule for token "t2" must stand first, because the one after it has no match and
  // would answer that request as well.
  startAgent({{kNodes + "ListPeers", QJsonArray{answer({{"success", false}, {"peers", QJsonArray{peerJson("p1")}}})}},
              {kNodes + "QueryPeers",
               QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"pageToken", "t2"}}}}},
                                      {"response", QJsonObject{{"success", false},
                                                               {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}}},
                          answer({{"success", true},
                                  {"items", QJsonArray{QJsonObject{{"peer", peerJson("p1")}, {"activeInOtherSpace", true}}}},
                                  {"nextPageToken", "t2"},
                                  {"totalCount", 7}})}},
              {kNodes + "SearchPeers", QJsonArray{answer({{"success", true}, {"newlyDiscovered", true}})}}});
  LanNodesGrpcService service(*connector);
  const auto peers = core::async::blockingWait(service.listPeers());
  ASSERT_EQ(peers.size(), 1) << "the success flag of a listing is not read";
  // Two capabilities were sent and one remains, because PEER_CAPABILITY_COMPUTE is dropped by the
  // mapping.
  EXPECT_EQ(peers[0].capabilities, QList<PeerSharingCapability>{PeerSharingCapability::kbSearch});
  EXPECT_TRUE(peers[0].hasServiceCapability(LanServiceCapabilityType::fileSharing));
  ASSERT_TRUE(peers[0].lastSeenAt.has_value());
  // The format cuts the seconds off without rounding, so 09:07:59 shows as 09:07.
  EXPECT_EQ(peers[0].lastSeenAt->toUTC().toString("yyyy-MM-dd HH:mm"), "2024-03-05 09:07");
  EXPECT_TRUE(bodies(kNodes + "ListPeers").front().value("includeOffline").toBool());
  EXPECT_NEAR(deadlineOf(kNodes + "ListPeers"), 10000, 500);

  // The null token asks for the first page, so the rule for "t2" is passed over and the successful
  // answer is used.
  const auto page = core::async::blockingWait(service.queryPeers("space-1", LanPeerView::compute, " q ", QString()));
  EXPECT_EQ(page.nextPageToken, "t2");
  EXPECT_EQ(page.totalCount, 7);
  EXPECT_TRUE(page.items[0].activeInOtherSpace);
  const auto sent = bodies(kNodes + "QueryPeers").front();
  EXPECT_EQ(sent.value("spaceId").toString(), "space-1");
  EXPECT_EQ(sent.value("view").toString(), "LAN_PEER_VIEW_COMPUTE");
  EXPECT_EQ(sent.value("query").toString(), " q ") << "the filter goes as typed";
  // Written as a number, so that a change of kLanPeerPageSize has to be confirmed here.
  EXPECT_EQ(sent.value("pageSize").toInt(), 50);
  // Asking for "t2" reaches the first rule, whose answer arrives normally but carries
  // success=false and an error. This covers the refusal path, not a transport failure.
  EXPECT_THROW(std::rethrow_exception(failureOf(service.queryPeers("space-1", LanPeerView::all, "", "t2"))),
               core::services::CommonPublicFailure);

  // The answer names no peers at all, which is still a successful search.
  const auto found = core::async::blockingWait(service.searchPeers(PeerSearchMode::network, "10.0.0.2:1", QString()));
  EXPECT_TRUE(found.newlyDiscovered);
  EXPECT_EQ(bodies(kNodes + "SearchPeers").front().value("mode").toString(), "PEER_SEARCH_MODE_NETWORK");
  EXPECT_NEAR(deadlineOf(kNodes + "SearchPeers"), 20000, 500) << "a search may take 20 s";
}

TEST_F(LanServicesTest, BrowsingDownloadsAndAccessRules) {
  // Five entries more than a page of 200, to show that the client cuts the listing itself.
  QJsonArray entries;
  for (int i = 0; i < 205; ++i) entries.append(QJsonObject{{"type", "SHARE_ENTRY_TYPE_FILE"}, {"name", QString::number(i)}});
  // The download and access rule methods each answer twice in a different way. The first answer is
  // limited to one use, so the order of the calls below must not change.
  startAgent({{"/vantrel.facade.lan_share.LANRemoteBrowserService/ListRemoteDirectory",
               QJsonArray{answer({{"success", true}, {"entries", entries}, {"totalCount", 250}})}},
              {"/vantrel.facade.lan_share.LANTransferService/CreateDownloadJob",
               QJsonArray{answer({{"success", true}, {"jobId", "job-1"}, {"job", QJsonObject{{"status", "JOB_STATUS_PENDING"}}}}, 1),
                          answer({{"success", false}})}},
              {kNodes + "SetPeerAccessControl",
               QJsonArray{answer({{"success", true}}, 1),
                          answer({{"success", true}, {"record", QJsonObject{{"recordId", "r1"}, {"accessMode", "PEER_ACCESS_MODE_DEFAULT"}}}})}}});
  LanRemoteBrowserGrpcService browser(*connector);
  const auto listing = core::async::blockingWait(browser.listDirectory("p1", "Studio (10.0.0.1)", "docs", "s1"));
  EXPECT_EQ(listing.entries.size(), 200) << "only the first page of 200";
  const auto request = bodies("/vantrel.facade.lan_share.LANRemoteBrowserService/ListRemoteDirectory").front();
  EXPECT_EQ(request.value("pageSize").toInt(), 200);
  // The peer's name goes to the agent exactly as the caller gave it, with the address in brackets.
  EXPECT_EQ(request.value("directory").toObject().value("peer").toObject().value("displayName").toString(), "Studio (10.0.0.1)");
  EXPECT_EQ(request.value("directory").toObject().value("remotePath").toString(), "docs");

  LanTransferGrpcService transfer(*connector);
  const auto job = core::async::blockingWait(transfer.createDownloadJob("/home/u/Downloads", "p1", "Studio", true, "docs", "s1"));
  EXPECT_EQ(job.jobId, "job-1");
  ASSERT_TRUE(job.job.has_value());
  EXPECT_EQ(job.job->status, TransferJobStatus::pending);
  const auto spec = bodies("/vantrel.facade.lan_share.LANTransferService/CreateDownloadJob").front().value("spec").toObject();
  EXPECT_EQ(spec.value("outputDir").toString(), "/home/u/Downloads");
  EXPECT_TRUE(spec.value("preserveStructure").toBool());
  // The caller chooses neither the overwrite flag nor an output name, so the request must leave
  // the first false and the second empty.
  EXPECT_FALSE(spec.value("overwrite").toBool());
  EXPECT_TRUE(spec.value("outputName").toString().isEmpty());
  // The second call meets the answer with success=false, as the first rule has been used up.
  EXPECT_THROW(std::rethrow_exception(failureOf(transfer.createDownloadJob("/d", "p1", "S", false, "f", "s1"))),
               core::services::CommonPublicFailure)
      << "a refused job is no job";

  LanPeerAccessControlService access(*connector);
  // No record id is set, which is how a new rule is saved.
  PeerAccessControlRecord rule;
  rule.nodeId = "node-1";
  rule.accessMode = PeerAccessMode::allow;
  EXPECT_THROW(std::rethrow_exception(failureOf(access.save(rule))), core::services::CommonPublicFailure)
      << "success without the stored record is a failure";
  // The same rule is saved again and now gets the answer that holds a record. Its mode is DEFAULT
  // while the request sent ALLOW, so the next two checks cover the reading and the writing of the
  // mode separately.
  const auto stored = core::async::blockingWait(access.save(rule));
  EXPECT_EQ(stored.accessMode, PeerAccessMode::allow) << "the default mode reads as allow";
  EXPECT_EQ(bodies(kNodes + "SetPeerAccessControl").back().value("accessMode").toString(), "PEER_ACCESS_MODE_ALLOW");
}

// A node agent that names the same page again, or cycles between two, fails the listing plainly
// after as many requests as it named new pages: nothing loops and nothing is cut short unsaid.
TEST_F(LanServicesTest, DeliveriesAndSharePathsRefuseARepeatedOrCyclingPage) {
  const QString deliveries = QStringLiteral("/vantrel.facade.lan_share.LANTransferService/ListCompletedDeliveries");
  const QString shares = QStringLiteral("/vantrel.facade.lan_share.LANShareConfigService/ListShareConfigs");
  // Rules are tried in order: the pages asked for by token first, the first page last.
  const auto page = [](const char* token, const char* next, const char* rows, const QJsonObject& row) {
    // Builds the rule for one page. An empty token gives a rule without a match, which answers
    // whatever request reaches it, so it has to come last in its list.
    QJsonObject response{{rows, QJsonArray{row}}, {"nextPageToken", next}};
    // Only the answers of the share listing carry a success flag here; those of the deliveries
    // have none.
    if (QLatin1String(rows) == QLatin1String("configs")) response.insert("success", true);
    QJsonObject rule{{"response", response}};
    if (*token) rule.insert("match", QJsonObject{{"request", QJsonObject{{"pageToken", token}}}});
    return rule;
  };
  const QJsonObject receipt{{"signatureAlgorithm", "ed25519"}};
  // Deliveries go from the first page to "a", and "a" names itself. Shares go from the first page
  // to "a", then "b", then back to "a", a cycle that comparing only neighbouring tokens would
  // miss.
  startAgent({{deliveries, QJsonArray{page("a", "a", "deliveries", receipt), page("", "a", "deliveries", receipt)}},
              {shares, QJsonArray{page("a", "b", "configs", QJsonObject{{"shareId", "s2"}, {"localPath", "/b"}}),
                                  page("b", "a", "configs", QJsonObject{{"shareId", "s3"}, {"localPath", "/c"}}),
                                  page("", "a", "configs", QJsonObject{{"shareId", "s1"}, {"localPath", "/a"}})}}});
  LanTransferGrpcService transfer(*connector);
  lan::LanSharePathGrpcService paths(*connector);
  // True only for a PagingFailure caused by a repeated token, so another kind of failure does not
  // satisfy the test.
  const auto refused = [](const std::exception_ptr& e) {
    try {
      // A listing that succeeded gives null, which must not be rethrown; it falls through to
      // false.
      if (e) std::rethrow_exception(e);
    } catch (const core::paging::PagingFailure& failure) {
      return failure.cause() == core::paging::PagingFailureCause::repeatedToken;
    } catch (...) {
    }
    return false;
  };
  EXPECT_TRUE(refused(failureOf(transfer.listCompletedDeliveries())));
  // The first page and page "a". The second answer names "a" again, so no third request goes out.
  EXPECT_EQ(agent.requests(deliveries).size(), 2U);
  EXPECT_TRUE(refused(failureOf(paths.listSharePaths())));
  // The first page, "a" and "b". The answer for "b" names "a", which was already asked for.
  EXPECT_EQ(agent.requests(shares).size(), 3U);
}

// The demo's download rule writes where the client asks, but only inside the chosen folder: a
// remote path that climbs out of it is refused and nothing lands outside; an existing file stays.
TEST_F(LanServicesTest, DemoDownloadsStayInsideTheChosenFolder) {
  // The path comes from the build. The file is JSON whose "methods" object has the form startAgent
  // takes.
  QFile fragment(QStringLiteral(LAN_SHARING_DEMO_FRAGMENT));
  ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
  const auto methods = QJsonDocument::fromJson(fragment.readAll()).object().value("methods").toObject();
  const QString method = QStringLiteral("/vantrel.facade.lan_share.LANTransferService/CreateDownloadJob");
  // Only the download rule is taken from the demo; the agent has no answers for other methods
  // here.
  startAgent({{method, methods.value(method)}});
  QTemporaryDir root;
  // A subfolder of the temporary directory, so that "../escaped.txt" would land in root, where the
  // test can look for it and where it is removed afterwards.
  const QString chosen = QDir(root.path()).filePath(QStringLiteral("downloads"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  LanTransferGrpcService transfer(*connector);

  const auto job = core::async::blockingWait(transfer.createDownloadJob(chosen, "peer-mac", "MacBook Pro", false, "notes.txt", "s1"));
  EXPECT_FALSE(job.jobId.isEmpty());
  // The file must already be there when the call returns, as nothing waits for it in between.
  EXPECT_TRUE(QFile::exists(QDir(chosen).filePath(QStringLiteral("notes.txt"))));

  EXPECT_NE(failureOf(transfer.createDownloadJob(chosen, "peer-mac", "MacBook Pro", false, "../escaped.txt", "s1")), nullptr);
  EXPECT_FALSE(QFile::exists(QDir(root.path()).filePath(QStringLiteral("escaped.txt"))));
  // Depends on the first download having created notes.txt; the same request succeeded then.
  EXPECT_NE(failureOf(transfer.createDownloadJob(chosen, "peer-mac", "MacBook Pro", false, "notes.txt", "s1")), nullptr)
      << "a second download of one name never replaces the first";
}

// The demo's LAN is one world: the peers page's live list, its directory and the network
// settings' online count (the channel configuration) name the same peers and the same online ones.
TEST_F(LanServicesTest, DemoCountsOfPeersAgree) {
  QFile fragment(QStringLiteral(LAN_SHARING_DEMO_FRAGMENT));
  ASSERT_TRUE(fragment.open(QIODevice::ReadOnly));
  startAgent(QJsonDocument::fromJson(fragment.readAll()).object().value("methods").toObject());
  LanNodesGrpcService nodes(*connector);
  const auto live = core::async::blockingWait(nodes.listPeers());
  QHash<QString, bool> online;
  for (const auto& peer : live) online.insert(peer.peerId, peer.online);
  // Iterating a QHash yields its values, so this counts the peers whose online flag is true.
  const auto onlineCount = static_cast<int>(std::count(online.begin(), online.end(), true));
  // With no peer online, the comparison of online counts further down would prove little.
  ASSERT_GT(onlineCount, 0);

  // No space, no filter and the view of all peers, so the directory has no reason to leave a peer
  // out.
  const auto directory = core::async::blockingWait(nodes.queryPeers(QString(), LanPeerView::all, QString(), QString()));
  EXPECT_TRUE(directory.nextPageToken.isEmpty()) << "a handful of peers fits the first page of 50";
  EXPECT_EQ(directory.totalCount, live.size());
  // Equal sizes together with the lookup of each id below show that both lists name the same
  // peers, not merely as many.
  ASSERT_EQ(directory.items.size(), live.size());
  for (const auto& item : directory.items) {
    ASSERT_TRUE(online.contains(item.peer.peerId)) << item.peer.peerId.toStdString();
    EXPECT_EQ(item.peer.online, online.value(item.peer.peerId)) << item.peer.peerId.toStdString();
  }
  // The two counts differ in meaning: the configuration's peerCount covers the peers that are
  // online, and the network status counts offline ones too.
  EXPECT_EQ(core::async::blockingWait(lan::LanGlobalConfigGrpcService(*connector).getConfig()).peerCount, onlineCount);
  EXPECT_EQ(core::async::blockingWait(NetworkStatusGrpcService(*connector).getStatus()).lanPeerCount, live.size());
}

TEST_F(LanServicesTest, ComputeStatusPresenceExplanationAndReceipts) {
  // The answers are sparse on purpose: the local node has memory but no name and no CPU data, the
  // remote one an empty hardware object, the candidate no fields at all.
  startAgent({{kCompute + "GetComputeStatus",
               QJsonArray{answer({{"enabled", true},
                                  {"localNode", QJsonObject{{"nodeId", "local-node-1"},
                                                            {"hardware", QJsonObject{{"memoryTotalMb", "16384"}, {"memoryFreeMb", "4096"}}}}},
                                  {"remoteNodes", QJsonArray{QJsonObject{{"nodeId", "n2"}, {"hardware", QJsonObject{}}}}}})}},
              {kCompute + "ExplainComputeSchedule", QJsonArray{answer({{"candidates", QJsonArray{QJsonObject{}}}})}},
              {kCompute + "ListLANComputeReceipts",
               QJsonArray{answer({{"spaceId", "s1"},
                                  {"hasMore", true},
                                  {"records", QJsonArray{QJsonObject{{"verificationStatus", 7}}}}})}}});
  LanComputeGrpcService service(*connector);
  const auto status = core::async::blockingWait(service.getComputeStatus());
  ASSERT_TRUE(status.localNode.has_value());
  EXPECT_EQ(status.localNode->displayName, "local-node-1") << "no name: the node id";
  EXPECT_TRUE(status.localNode->hardware.hasMemory);
  EXPECT_TRUE(status.localNode->hardware.hasCpu) << "a node that reports memory reports its CPU too";
  // An empty hardware object reports no memory, so the CPU counts as unreported as well.
  EXPECT_FALSE(status.remoteNodes[0].hardware.hasCpu);
  // The status call has a deadline of its own, 8 s.
  EXPECT_NEAR(deadlineOf(kCompute + "GetComputeStatus"), 8000, 500);

  const auto explanation = core::async::blockingWait(service.explainComputeSchedule(1, "qwen", 47));
  // A candidate without any fields counts as accepted.
  EXPECT_EQ(explanation.acceptedCount(), 1);
  const auto explained = bodies(kCompute + "ExplainComputeSchedule").front();
  EXPECT_FALSE(explained.contains("spaceId")) << "the space is left to the node agent";
  EXPECT_EQ(explained.value("workerType").toString(), "WORKER_TYPE_LLM");

  // The sizes just outside the accepted range. The call further down with 200 shows that the upper
  // limit itself is allowed.
  for (const int size : {0, 201}) {
    EXPECT_THROW(std::rethrow_exception(failureOf(service.listLanComputeReceipts({QString(), size, 0, QString()}))),
                 std::out_of_range);
  }
  // The third and fourth values form one position and must come together: 5 with a blank id is
  // refused, and so is 0 with "e1" below.
  EXPECT_THROW(std::rethrow_exception(failureOf(service.listLanComputeReceipts({QString(), 50, 5, QStringLiteral("  ")}))),
               std::invalid_argument);
  EXPECT_THROW(std::rethrow_exception(failureOf(service.listLanComputeReceipts({QString(), 50, 0, QStringLiteral("e1")}))),
               std::invalid_argument);
  // Must stay ahead of the first valid call, which does send a request.
  EXPECT_TRUE(agent.requests(kCompute + "ListLANComputeReceipts").empty()) << "refused before anything is sent";
  // An id of blanks counts as none, so with 0 beside it this asks for the start of the list.
  const auto page = core::async::blockingWait(service.listLanComputeReceipts({QString(), 200, 0, QStringLiteral("   ")}));
  EXPECT_EQ(page.spaceId, "s1");
  ASSERT_EQ(page.records.size(), 1);
  // A status number the client has no name for reads as unknown instead of failing the page.
  EXPECT_EQ(page.records[0].verification, LanComputeReceiptVerification::unknown);
  // The record leaves its outcome and worker type unset, which must not read as success.
  EXPECT_FALSE(page.records[0].succeeded);
  EXPECT_EQ(page.records[0].workerTypeName, "WORKER_TYPE_UNSPECIFIED");
}

TEST_F(LanServicesTest, PoliciesEndpointsStatusAndShares) {
  // The policy, endpoint and create methods each give one answer and then a different one, so each
  // is called twice below. The share listing has a rule for "t2" that names itself once, then one
  // that ends the list, and last the first page.
  startAgent({{"/vantrel.facade.lan_share.SpacePolicyService/GetSpacePolicy",
               QJsonArray{answer({{"success", true}, {"policy", QJsonObject{{"lanEnabled", true}}}}, 1),
                          answer({{"success", true}})}},
              {"/vantrel.facade.lan_share.P2PEndpointService/UpsertP2PEndpoint",
               QJsonArray{answer({{"success", false}, {"error", QJsonObject{{"code", "ERROR_CODE_INVALID_PARAMETER"}}}}, 1),
                          answer({{"success", false}})}},
              {"/vantrel.facade.lan_share.NetworkStatusService/GetNetworkStatus",
               QJsonArray{answer({{"natType", 42}, {"listenAddresses", QJsonArray{"/ip4/10.0.0.2/tcp/1"}}, {"lanPeerCount", 3}})}},
              {"/vantrel.facade.lan_share.LANShareConfigService/CreateShareConfig",
               QJsonArray{answer({{"success", true}}, 1), answer({{"success", false}})}},
              {"/vantrel.facade.lan_share.LANShareConfigService/ListShareConfigs",
               QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"pageToken", "t2"}}}}},
                                      {"response", QJsonObject{{"success", true},
                                                               {"configs", QJsonArray{QJsonObject{{"shareId", "b"}, {"localPath", "/b"}}}},
                                                               {"nextPageToken", "t2"}}},
                                      {"times", 1}},
                          QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"pageToken", "t2"}}}}},
                                      {"response", QJsonObject{{"success", true}}}},
                          answer({{"success", true},
                                  {"configs", QJsonArray{QJsonObject{{"shareId", "a"}, {"localPath", "/a"}},
                                                         QJsonObject{{"shareId", "no-path"}}}},
                                  {"nextPageToken", "t2"}})}}});
  SpacePolicyGrpcService policies(*connector);
  const auto policy = core::async::blockingWait(policies.getPolicy(QString()));
  // The request named no space and the policy came back without one, so the model falls back to
  // "public".
  EXPECT_EQ(policy.spaceId, "public");
  EXPECT_TRUE(policy.lanEnabled);
  EXPECT_THROW(std::rethrow_exception(failureOf(policies.getPolicy(QString()))), LanServiceRefusal)
      << "success without a policy is a failure";

  P2PEndpointGrpcService endpoints(*connector);
  // The blanks around the address are there to be trimmed; the request is checked for the bare
  // address below.
  const auto relay = P2PEndpoint::newLocalRelay("  /ip4/1.2.3.4/tcp/4001  ");
  try {
    (void)core::async::blockingWait(endpoints.upsertEndpoint(relay));
    // Reached only if the call did not throw. An exception of another type is not caught here and
    // fails the test too.
    ADD_FAILURE();
  } catch (const LanServiceRefusal& refusal) {
    EXPECT_NE(refusal.message(), QStringLiteral("保存共享网络连接地址失败")) << "an error with a code gives its public text";
  }
  try {
    (void)core::async::blockingWait(endpoints.upsertEndpoint(relay));
    ADD_FAILURE();
  } catch (const LanServiceRefusal& refusal) {
    // The second refusal carries no error, so the message is the operation's own text.
    EXPECT_EQ(refusal.message(), QStringLiteral("保存共享网络连接地址失败"));
  }
  const auto upsert = bodies("/vantrel.facade.lan_share.P2PEndpointService/UpsertP2PEndpoint").front();
  EXPECT_EQ(upsert.value("multiaddr").toString(), "/ip4/1.2.3.4/tcp/4001");
  EXPECT_EQ(upsert.value("type").toString(), "P2P_ENDPOINT_TYPE_RELAY");
  // newLocalRelay was given only an address, so the relay type and the priority of 100 are its
  // defaults.
  EXPECT_EQ(upsert.value("priority").toInt(), 100);

  NetworkStatusGrpcService network(*connector);
  const auto status = core::async::blockingWait(network.getStatus());
  // A NAT type number outside the known ones reads as unknown, and the rest of the status is still
  // used.
  EXPECT_EQ(status.natType, NATTypeInfo::unknown);
  EXPECT_EQ(status.lanPeerCount, 3);

  lan::LanSharePathGrpcService shares(*connector);
  core::async::blockingWait(shares.createSharePath(true, "/home/u/report.pdf", "report.pdf", ".pdf"));
  const auto created = bodies("/vantrel.facade.lan_share.LANShareConfigService/CreateShareConfig").front();
  EXPECT_TRUE(created.value("readOnly").toBool()) << "peers read, never write";
  EXPECT_EQ(created.value("visibility").toString(), "SHARE_VISIBILITY_LOCAL_NETWORK");
  EXPECT_EQ(created.value("suffix").toString(), ".pdf");
  // The answer is now success=false with no error attached, which still has to surface as a
  // failure.
  EXPECT_THROW(std::rethrow_exception(failureOf(shares.createSharePath(false, "/x", "x", ""))),
               core::services::CommonPublicFailure)
      << "a refused share is never reported as added";
  // The second page names itself again: the listing is refused, not taken as whole.
  EXPECT_THROW(core::async::blockingWait(shares.listSharePaths()), core::paging::PagingFailure);
  // The first page led to "t2", and "t2" named itself. That used up the limited rule, so the next
  // listing gets an ending answer for "t2".
  EXPECT_EQ(agent.requests("/vantrel.facade.lan_share.LANShareConfigService/ListShareConfigs").size(), 2U);
  const auto listed = core::async::blockingWait(shares.listSharePaths());
  // Two entries were sent on the first page and one remains, because the share without a local
  // path is left out.
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].shareId, "a");
}

TEST_F(LanServicesTest, StreamsWithoutAChannel) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // The directory does not exist, so this connector finds no agent files and has no channel.
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn(QStringLiteral("/nonexistent")));
  LanNodesGrpcService nodes(offline);
  try {
    // The error must come out of watchPeers itself, as client() throws before a stream exists.
    // Nothing listens here, so an error sent through the stream would go unnoticed.
    core::connection::testing::openedForATest(
        [&](const core::connection::StreamKey& key) { return (void)nodes.watchPeers(key); });
    ADD_FAILURE() << "the peer watch fails when asked for";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), "NodeAgentConnector 未初始化，请先调用 initialize()");
  }
  P2PMonitorGrpcService monitor(offline);
  int snapshots = 0;
  bool ended = false;
  // Unlike the peer watch, this one returns a stream even without a channel. A hidden panel adds 1
  // and any other snapshot 100, so a sum of 1 proves exactly one hidden snapshot: two would give
  // 2, and one of each 101.
  auto sub = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
               return monitor.watchP2PStatus(key);
             }).listen([&](const P2PStatus& s) { snapshots += s.panelHidden() ? 1 : 100; }, {}, [&] { ended = true; });
  // Gives the event loop a moment to deliver the snapshot and the end before they are checked.
  core::async::blockingWait([]() -> QCoro::Task<void> { co_await core::async::delay(core::async::Duration(10)); }());
  EXPECT_EQ(snapshots, 1) << "one default snapshot";
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace features::lan_sharing
