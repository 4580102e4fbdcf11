/*
 * Starts the fake node agent with a scripted scenario, connects to the port it reports and checks
 * unary and streaming calls from both ends. The client side is judged by the answers, the server
 * side by the journal the agent writes. SetUp must finish in order: scenario file, process, port
 * file, channel. The process and the test share nothing but the temporary directory and the
 * connection.
 */
#include "core/connection/probe_test_server.h"
// The adapter against the fake node agent as a separate process, over a real TCP channel.
#include "core/connection/proto_helpers.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/rpc_test_support.h"

#include "corvane/testing/probe.pb.h"
#include "vantrel/client/common/access.pb.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>

namespace core::connection {
namespace {

using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;
using namespace std::chrono_literals;
using testing::spinUntil;

using testing::kServerStream;
using testing::kUnary;

// The Unary entries are alternatives: the first answers calls carrying x-worker "asr", the second
// delays a "slow" request by 5000 ms, and the last has no match, so it denies whatever the others
// leave. ServerStream sends three messages and then ends with an error, so a client has to deliver
// the messages as well as the failure.
constexpr const char* kScenario = R"({"methods": {
  "/corvane.testing.ProbeService/Unary": [
    {"match": {"metadata": {"x-worker": "asr"}}, "response": {"text": "for asr"}},
    {"match": {"request": {"text": "slow"}}, "delayMs": 5000, "response": {}},
    {"error": {"code": "PERMISSION_DENIED", "message": "no",
      "details": [{"@type": "type.googleapis.com/vantrel.client.common.GrpcAccessFailureDetail",
                   "code": "ERROR_CODE_FORBIDDEN", "featureId": "kb.search"}]}}],
  "/corvane.testing.ProbeService/ServerStream": {"stream": [
    {"message": {"index": 1}}, {"message": {"index": 2}, "delayMs": 20}, {"message": {"index": 3}}],
    "error": {"code": "ABORTED", "message": "over"}}}})";

class FakeNodeAgentCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile scenario(dir_.filePath("scenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(kScenario);
    // Closing flushes QFile's buffer, so the agent finds the complete scenario when it starts.
    scenario.close();
    agent_.setProgram(QStringLiteral(FAKE_NODE_AGENT_BINARY));
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the number chosen
    // is read back from the port file.
    agent_.setArguments({"serve", "--data-dir", dir_.filePath("data"), "--scenario", scenario.fileName(), "--journal",
                         dir_.filePath("journal.jsonl"), "--port", "0"});
    agent_.start();
    ASSERT_TRUE(agent_.waitForStarted());
    QFile port(dir_.filePath("data/node_agent/port"));
    // The file can exist before its content is written, hence the check for a size above zero.
    ASSERT_TRUE(spinUntil([&] { return port.exists() && port.size() > 0; }, 15s));
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const auto target = "127.0.0.1:" + port.readAll().trimmed().toStdString();
    // stub_ was constructed while the provider had no channel. That works because a stub looks up
    // the channel at each call.
    channels_.setChannel(grpc::CreateChannel(target, grpc::InsecureChannelCredentials()));
  }

  // Waits for the process to exit before the members are destroyed, since the agent still has
  // files in dir_.
  void TearDown() override {
    agent_.terminate();
    agent_.waitForFinished();
  }

  // Reads the file afresh on each call, so it can be polled while the agent appends. A file that
  // is not there yet gives an empty list, and the empty piece after the last newline is skipped.
  std::vector<QJsonObject> journal() {
    QFile file(dir_.filePath("journal.jsonl"));
    std::vector<QJsonObject> lines;
    if (file.open(QIODevice::ReadOnly)) {
      for (const auto& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
          lines.push_back(QJsonDocument::fromJson(line).object());
        }
      }
    }
    return lines;
  }

  // Declared first and so destroyed last, after the process that uses the directory.
  QTemporaryDir dir_;
  QProcess agent_;
  FixedChannelProvider channels_;
  RpcStub stub_{channels_};
};

TEST_F(FakeNodeAgentCalls, UnaryAndStreamCallsCrossTheWire) {
  const auto matched = testing::awaitTask(
      stub_.unary(kUnary, ProbeRequest(), {.timeout = 10s, .metadata = {{"x-worker", "asr"}}}));
  ASSERT_TRUE(matched->value);
  ASSERT_TRUE(matched->value->ok()) << matched->value->status.error_message();
  EXPECT_EQ(matched->value->response.text(), "for asr");

  // Without the header and with an empty text, the call falls through to the denying entry.
  const auto denied = testing::awaitTask(stub_.unary(kUnary, ProbeRequest(), {.timeout = 10s}));
  EXPECT_EQ(denied->value->code(), grpc::StatusCode::PERMISSION_DENIED);
  const auto access = statusDetail<vantrel::client::common::GrpcAccessFailureDetail>(denied->value->status);
  ASSERT_TRUE(access);
  EXPECT_EQ(access->feature_id(), "kb.search");

  ProbeRequest slow;
  slow.set_text("slow");
  // The 100 ms timeout runs out long before the scripted 5000 ms delay.
  EXPECT_EQ(testing::awaitTask(stub_.unary(kUnary, slow, {.timeout = 100ms}))->value->code(),
            grpc::StatusCode::DEADLINE_EXCEEDED);

  // The stream handlers write to these two by reference, so they are declared before the stream
  // and outlive it.
  std::vector<int> indexes;
  std::optional<RpcStatus> end;
  auto stream = WatchReopener::openOnce(stub_, [&](const StreamKey& key) {
    return stub_.serverStream(
        key, kServerStream, ProbeRequest(),
        StreamHandlers<ProbeReply>{.onMessage = [&](ProbeReply reply) { indexes.push_back(reply.index()); },
                                   .onFinished = [&](const RpcStatus& status) { end = status; }},
        {.timeout = 10s});
  });
  ASSERT_TRUE(spinUntil([&] { return end.has_value(); }));
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(end->code(), grpc::StatusCode::ABORTED);
  EXPECT_EQ(end->status.error_message(), "over");

  // Three unary calls and one stream make four entries. Another process writes them, so they may
  // appear a little after the client has its answers.
  ASSERT_TRUE(spinUntil([&] { return journal().size() >= 4; }));
  const auto first = journal().front();
  EXPECT_EQ(first.value("method").toString(), "/corvane.testing.ProbeService/Unary");
  EXPECT_EQ(first.value("metadata").toObject().value("x-worker").toString(), "asr");
  // The server learns the deadline as a rounded timeout measured on its own clock: it arrives set and
  // near the client's, not bounded by it to the millisecond.
  EXPECT_GT(first.value("deadlineMs").toDouble(), 0);
  // The 10 s timeout is 10000 ms; the extra 1000 ms is the tolerance.
  EXPECT_LE(first.value("deadlineMs").toDouble(), 11000);
}

}  // namespace
}  // namespace core::connection
