/*
 * Tests the knowledge search service in two ways: request building is checked directly on the
 * static function, and the calls run against a scripted node agent that answers in JSON. Tests
 * that need the agent pass a table of methods and replies to start(), which also creates the
 * service, then wait for the coroutine and check the result, the error or the bodies the agent
 * received. The helpers build valid hits, targets and answers, and the failure cases start from
 * these and change a detail.
 */
#include "features/knowledge/search/data/search_grpc_service.h"

#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"
#include "vantrel/facade/knowledge/kb_search.pb.h"

namespace features::search {
namespace {

namespace pb = vantrel::facade::knowledge;
using knowledge_base::testing::respond;

const QString kService = QStringLiteral("/vantrel.facade.knowledge.KnowledgeSearchService/");
const QByteArray kDigest(32, 'd');
// Equal to what jsonTarget() gives by default, so a LAN hit built from the helpers matches the
// target that params() asks for.
const LanSearchTarget kTarget{"peer-1", "kb-remote", kDigest};

QJsonObject jsonTarget(const QString& peer = "peer-1", const QString& kb = "kb-remote",
                       const QByteArray& digest = kDigest) {
  // Protobuf's JSON form carries bytes fields as base64, so the raw digest is encoded here and
  // decoded again on parsing.
  return QJsonObject{{"peerNodeId", peer}, {"knowledgeBaseId", kb},
                     {"executionIdentitySha256", QString::fromLatin1(digest.toBase64())}};
}

QJsonObject localHit(const QString& chunk = "c1") {
  return QJsonObject{{"title", "Guide"},
                     {"content", "<mark>VPN</mark> setup"},
                     {"score", 0.8},
                     {"sourcePath", "/home/u/guide.md"},
                     {"fileName", "guide.md"},
                     {"identity", QJsonObject{{"spaceId", "s1"}, {"knowledgeBaseId", "kb1"}, {"fileRecordId", "f1"}, {"chunkId", chunk}}},
                     {"source", "SEARCH_HIT_SOURCE_LOCAL"},
                     {"impressionId", "imp-1"}};
}

// Has no sourcePath, because a LAN hit with one is refused, and names the same knowledge base in
// the identity as in its target.
QJsonObject lanHit() {
  return QJsonObject{{"title", "Remote"},
                     {"identity", QJsonObject{{"spaceId", "s1"}, {"knowledgeBaseId", "kb-remote"}, {"fileRecordId", "rf1"},
                                              {"chunkId", "rc1"}, {"lanTarget", jsonTarget()}}},
                     {"source", "SEARCH_HIT_SOURCE_LAN"}};
}

QJsonObject execution(const QString& scope = "SEARCH_SCOPE_LOCAL") {
  return QJsonObject{{"requestedScope", scope}, {"effectiveScope", scope}};
}

// totalCount is 2 whatever hits holds; the service passes the number on without comparing it with
// the hits.
QJsonObject answer(QJsonArray hits, const QString& scope = "SEARCH_SCOPE_LOCAL") {
  return QJsonObject{{"success", true}, {"hits", hits}, {"execution", execution(scope)}, {"totalCount", 2}};
}

SearchParams params(SearchScope scope = SearchScope::local, SearchMode mode = SearchMode::hybrid) {
  SearchParams p;
  p.query = QStringLiteral("  vpn ");
  p.scope = scope;
  p.mode = mode;
  if (scope == SearchScope::lan) p.lanTarget = kTarget;
  return p;
}

// A StateError gives its message and another standard exception its type name, so an error of the
// wrong kind appears in the test output instead of passing as the expected text.
QString failureText(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("no failure");
  try {
    std::rethrow_exception(error);
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(typeid(e).name());
  }
}

TEST(SearchRequestTest, ShapePerScopeAndMode) {
  const struct {
    SearchMode mode;
    pb::SearchMode sent;
  } modes[] = {{SearchMode::fullText, pb::SEARCH_MODE_KEYWORD},
               {SearchMode::hybrid, pb::SEARCH_MODE_HYBRID},
               {SearchMode::semantic, pb::SEARCH_MODE_VECTOR}};
  for (const auto& m : modes) {
    auto local = params(SearchScope::local, m.mode);
    // Ids are legal here because the scope is local and there is no target; in a LAN search they
    // would be refused.
    local.knowledgeBaseIds = {"kb1", "kb2"};
    local.pageToken = QStringLiteral("p2");
    const auto request = SearchGrpcService::buildRequest(local);
    EXPECT_EQ(request.mode(), m.sent);
    EXPECT_EQ(request.scope(), pb::SEARCH_SCOPE_LOCAL);
    EXPECT_EQ(request.query(), "  vpn ") << "the query goes as given";
    EXPECT_EQ(request.top_k(), 20);
    EXPECT_EQ(request.page_size(), 50);
    EXPECT_EQ(request.page_token(), "p2");
    EXPECT_EQ(request.knowledge_base_ids_size(), 2);
    EXPECT_EQ(request.lan_targets_size(), 0);
  }
  const auto lan = SearchGrpcService::buildRequest(params(SearchScope::lan));
  EXPECT_EQ(lan.scope(), pb::SEARCH_SCOPE_LAN);
  ASSERT_EQ(lan.lan_targets_size(), 1);
  EXPECT_EQ(lan.lan_targets(0).execution_identity_sha256(), kDigest.toStdString());
  EXPECT_EQ(lan.knowledge_base_ids_size(), 0);
  EXPECT_TRUE(lan.page_token().empty());
}

TEST(SearchRequestTest, ScopeAndTargetMustAgree) {
  auto lanWithIds = params(SearchScope::lan);
  lanWithIds.knowledgeBaseIds = {"kb1"};
  auto lanWithoutTarget = params(SearchScope::lan);
  lanWithoutTarget.lanTarget.reset();
  auto localWithTarget = params();
  localWithTarget.lanTarget = kTarget;
  // One case for each way to disagree: ids next to a target, LAN without a target, local with one,
  // and a scope that buildRequest does not accept at all.
  for (const auto& p : {lanWithIds, lanWithoutTarget, localWithTarget, params(SearchScope::knowledgeNetwork)}) {
    try {
      (void)SearchGrpcService::buildRequest(p);
      ADD_FAILURE() << "accepted";
    } catch (const core::services::StateError& e) {
      EXPECT_EQ(e.message(), "搜索范围与目标不一致");
    }
  }
}

// start() has to run before service is used, as the pointer is null until then. The service is
// built on the connector of the base fixture and, as a member of the derived class, is destroyed
// before the base's members.
class SearchServiceTest : public knowledge_base::testing::KnowledgeAgentFixture {
 protected:
  void start(const QJsonObject& methods) {
    startAgent(methods);
    service = std::make_unique<SearchGrpcService>(*connector);
  }
  // Returns the exception instead of letting it escape, so the caller can compare its text or
  // rethrow it to check its type; null means the search succeeded. The null scope makes search()
  // create its own.
  std::exception_ptr searchFailure(const SearchParams& p) {
    try {
      (void)core::async::blockingWait(service->search(nullptr, p));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  std::unique_ptr<SearchGrpcService> service;
};

TEST_F(SearchServiceTest, ValidPagesAreConverted) {
  auto withLanTarget = localHit("c2");
  // toObject() returns a copy, so the changed identity has to be written back into the hit.
  auto identity = withLanTarget["identity"].toObject();
  identity["lanTarget"] = jsonTarget();
  withLanTarget["identity"] = identity;
  auto first = answer({localHit(), withLanTarget});
  first["nextPageToken"] = " ";
  first["truncated"] = true;
  auto exec = execution();
  // The second entry has a number the client does not know and no provider. It must come out as
  // unknown without failing the page.
  exec["degradations"] = QJsonArray{QJsonObject{{"code", "SEARCH_DEGRADATION_CODE_RERANK_UNAVAILABLE"}, {"providerId", "bge"}},
                                    QJsonObject{{"code", 99}}};
  first["execution"] = exec;
  start({{kService + "Search", QJsonArray{respond(first)}}});
  const auto page = core::async::blockingWait(service->search(nullptr, params()));
  ASSERT_EQ(page.hits.size(), 2);
  EXPECT_EQ(page.hits[0].content, "<mark>VPN</mark> setup");
  EXPECT_EQ(page.hits[0].source, SearchResultSource::local);
  EXPECT_TRUE(page.hits[0].createdAt.isValid()) << "a hit without a time gets the time it arrived";
  EXPECT_FALSE(page.hits[1].lanTarget.has_value()) << "a local hit never carries a LAN target";
  EXPECT_TRUE(page.hasMore()) << "a blank token is handed on for the state to refuse";
  EXPECT_TRUE(page.truncated);
  ASSERT_EQ(page.execution.degradations.size(), 2);
  EXPECT_EQ(page.execution.degradations[0].code, SearchDegradationCode::rerankUnavailable);
  EXPECT_EQ(page.execution.degradations[1].code, SearchDegradationCode::unknown);
  const auto bodies = this->bodies(kService + "Search");
  ASSERT_EQ(bodies.size(), 1);
  EXPECT_EQ(bodies[0].toObject().value("scope").toString(), "SEARCH_SCOPE_LOCAL");
}

TEST_F(SearchServiceTest, BrokenAnswersFailTheWholePage) {
  auto noChunk = localHit();
  auto id = noChunk["identity"].toObject();
  id.remove("chunkId");
  noChunk["identity"] = id;
  auto noSource = localHit();
  noSource.remove("source");
  auto lanWithPath = lanHit();
  lanWithPath["sourcePath"] = "/tmp/x";
  auto lanOtherKb = lanHit();
  auto lanId = lanOtherKb["identity"].toObject();
  // The identity now names kb-other while its target still names kb-remote.
  lanId["knowledgeBaseId"] = "kb-other";
  lanOtherKb["identity"] = lanId;
  auto lanZeroDigest = lanHit();
  lanId = lanZeroDigest["identity"].toObject();
  lanId["lanTarget"] = jsonTarget("peer-1", "kb-remote", QByteArray(32, 0));
  lanZeroDigest["identity"] = lanId;
  auto noExecution = answer({localHit()});
  noExecution.remove("execution");
  auto echoedOther = answer({lanHit()});
  // requestedScope is left out and so reads as local, which differs from the LAN search even
  // though effectiveScope is right.
  echoedOther["execution"] = QJsonObject{{"effectiveScope", "SEARCH_SCOPE_LAN"}};

  // In q3 the first hit is valid and the second is not, which shows that no partial page is
  // returned. In q9 the scopes are right but the hit is local, so the page gets as far as the
  // check on each hit.
  const struct {
    const char* query;
    QJsonObject response;
    SearchScope scope;
    const char* failure;
  } cases[] = {
      {"q1", noExecution, SearchScope::local, "搜索响应缺少强类型执行信息"},
      {"q2", QJsonObject{{"success", false}}, SearchScope::local, "搜索响应未成功"},
      {"q3", answer({localHit(), noChunk}), SearchScope::local, "搜索命中缺少 Space/KB/文件/Chunk 强类型身份"},
      {"q4", answer({noSource}), SearchScope::local, "搜索命中缺少强类型来源"},
      {"q5", answer({lanWithPath}, "SEARCH_SCOPE_LAN"), SearchScope::lan, "LAN 命中身份或路径非法"},
      {"q6", answer({lanOtherKb}, "SEARCH_SCOPE_LAN"), SearchScope::lan, "LAN 命中身份或路径非法"},
      {"q7", answer({lanZeroDigest}, "SEARCH_SCOPE_LAN"), SearchScope::lan, "LAN 目录引用非法"},
      {"q8", echoedOther, SearchScope::lan, "搜索响应范围或身份冲突"},
      {"q9", answer({localHit()}, "SEARCH_SCOPE_LAN"), SearchScope::lan, "搜索响应范围或身份冲突"},
  };
  QJsonArray rules;
  for (const auto& c : cases) {
    // The query serves as a key: the agent picks its reply by the query it receives, so one
    // scripted method can give all nine broken answers.
    rules.append(knowledge_base::testing::respondWhen(QJsonObject{{"query", c.query}}, c.response));
  }
  // Has no query condition and answers the query "other" below. It carries an error object, so it
  // takes the handleCommonError path rather than the fixed text of q2.
  rules.append(respond(QJsonObject{{"success", false}, {"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}}));
  start({{kService + "Search", rules}});
  for (const auto& c : cases) {
    auto p = params(c.scope);
    p.query = QString::fromLatin1(c.query);
    EXPECT_EQ(failureText(searchFailure(p)), QString::fromUtf8(c.failure)) << c.query;
  }
  auto p = params();
  p.query = "other";
  EXPECT_THROW(std::rethrow_exception(searchFailure(p)), core::services::CommonPublicFailure);
}

TEST_F(SearchServiceTest, CancelledScopeSendsNothingMore) {
  start({{kService + "Search", QJsonArray{respond(answer({localHit()}))}}});
  // The first search shows that the scope works. After cancel() the same scope must fail, and the
  // count of one body shows that the second request did not reach the agent.
  auto scope = SearchRpcScope::create();
  (void)core::async::blockingWait(service->search(scope, params()));
  scope->cancel();
  EXPECT_THROW((void)core::async::blockingWait(service->search(scope, params())), core::services::GrpcPublicFailure);
  EXPECT_EQ(bodies(kService + "Search").size(), 1U);
}

TEST_F(SearchServiceTest, NoChannelFailsBeforeAnything) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // Declared before the service so that it outlives it. The fixture's own service is not used,
  // since start() is not called here.
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn(QStringLiteral("/nonexistent")));
  SearchGrpcService detached(offline);
  try {
    (void)core::async::blockingWait(detached.search(nullptr, params()));
    ADD_FAILURE() << "no failure";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), "gRPC service unavailable");
  }
}

TEST_F(SearchServiceTest, LanCatalogIsRefusedWhole) {
  const auto info = [](QJsonObject target, const char* name) { return QJsonObject{{"target", target}, {"name", name}}; };
  // Replies are used up in the order listed, so the four calls below get a good catalogue, a
  // duplicate, a 31-byte digest and a refusal. The expected messages must stay in that order.
  // peer-1 and peer-2 share knowledge base and digest and are still two entries, because the peer
  // is part of the key.
  start({{kService + "ListLANSearchTargets",
          QJsonArray{QJsonObject{{"times", 1},
                                 {"response", QJsonObject{{"success", true}, {"truncated", true},
                                                          {"targets", QJsonArray{info(jsonTarget(), "Team"),
                                                                                 info(jsonTarget("peer-2"), "Lab")}}}}},
                     QJsonObject{{"times", 1},
                                 {"response", QJsonObject{{"success", true},
                                                          {"targets", QJsonArray{info(jsonTarget(), "A"),
                                                                                 info(jsonTarget(), "B")}}}}},
                     QJsonObject{{"times", 1},
                                 {"response", QJsonObject{{"success", true},
                                                          {"targets", QJsonArray{info(jsonTarget("p", "k", QByteArray(31, 1)), "A")}}}}},
                     respond(QJsonObject{{"success", false}})}}});
  const auto catalog = core::async::blockingWait(service->listLanTargets(SearchRpcScope::create()));
  ASSERT_EQ(catalog.entries.size(), 2);
  EXPECT_EQ(catalog.entries[0].target, kTarget);
  EXPECT_EQ(catalog.entries[1].name, "Lab");
  EXPECT_TRUE(catalog.truncated);
  for (const auto* failure : {"LAN 目录身份重复", "LAN 目录引用非法", "LAN 目录不可用"}) {
    try {
      (void)core::async::blockingWait(service->listLanTargets(SearchRpcScope::create()));
      ADD_FAILURE() << failure;
    } catch (const core::services::StateError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(failure));
    }
  }
}

TEST_F(SearchServiceTest, LanDetailChecksDocumentAndChunk) {
  const auto document = [](const char* id, const char* path) {
    return respond(QJsonObject{{"success", true},
                               {"document", QJsonObject{{"documentId", id}, {"title", "Remote title"}, {"sourcePath", path}}}});
  };
  // GetDocument gives the right document, then one with a path, then a different document.
  // GetChunk needs just one kind of reply, because both bad documents stop the detail before a
  // chunk is requested.
  start({{kService + "GetDocument",
          QJsonArray{QJsonObject{{"times", 1}, {"response", document("rf1", "")["response"]}},
                     QJsonObject{{"times", 1}, {"response", document("rf1", "/etc/passwd")["response"]}},
                     document("other", "")}},
         {kService + "GetChunk",
          QJsonArray{respond(QJsonObject{{"success", true},
                                         {"chunk", QJsonObject{{"chunkId", "rc1"}, {"documentId", "rf1"}, {"content", "Full text"}}}})}}});
  // The hit goes through toSearchResult, so it has the same form as one taken from a search page.
  auto hit = SearchGrpcService::toSearchResult([] {
    pb::SearchHit h;
    h.set_source(pb::SEARCH_HIT_SOURCE_LAN);
    auto* id = h.mutable_identity();
    id->set_space_id("s1");
    id->set_knowledge_base_id("kb-remote");
    id->set_file_record_id("rf1");
    id->set_chunk_id("rc1");
    *id->mutable_lan_target() = toLanTarget(kTarget);
    return h;
  }());
  const auto detail = core::async::blockingWait(service->getLanDetail(hit, SearchRpcScope::create(), [] { return true; }));
  EXPECT_EQ(detail.title, "Remote title");
  EXPECT_EQ(detail.content, "Full text");
  const auto documentBody = bodies(kService + "GetDocument").front().toObject();
  EXPECT_EQ(documentBody.value("documentId").toString(), "rf1");
  EXPECT_EQ(bodies(kService + "GetChunk").front().toObject().value("documentId").toString(), "rf1");

  // Takes the hit by value so that the same one can be tried again. An empty string means that
  // nothing was thrown.
  const auto failure = [&](SearchResult h) {
    try {
      (void)core::async::blockingWait(service->getLanDetail(std::move(h), SearchRpcScope::create(), [] { return true; }));
    } catch (const core::services::StateError& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(failure(hit), "LAN 文档不可用") << "a peer's document never has a local path";
  EXPECT_EQ(failure(hit), "LAN 文档不可用") << "another document";
  // The target stays and just the source changes, so the source check alone must refuse it, before
  // any request is sent.
  auto local = hit;
  local.source = SearchResultSource::local;
  EXPECT_EQ(failure(local), "LAN 详情缺少原始引用");
}

}  // namespace
}  // namespace features::search
