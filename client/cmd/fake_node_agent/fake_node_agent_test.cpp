// End to end: the fake node agent as a process, called with the generated C++ stubs.
#include "corvane/testing/probe.grpc.pb.h"
#include "google/rpc/status.pb.h"
#include "vantrel/client/common/access.pb.h"
#include "vantrel/client/health/health.grpc.pb.h"
#include "vantrel/facade/auth/auth.grpc.pb.h"
#include "vantrel/facade/convert/convert_media.grpc.pb.h"
#include "vantrel/facade/storage/storage_setup.grpc.pb.h"
#include "vantrel/facade/video/video_frames.grpc.pb.h"
#include "vantrel/facade/video/video_info.grpc.pb.h"
#include "vantrel/facade/video/video_transcode.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "fake_node_agent_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace fake_node_agent_testing;

// The default scenario has no methods: the health service answers without any rule, from the
// machine id and version given at the top level.
TEST_F(FakeNodeAgent, PublishesItsFilesAndAnswersHealth) {
  start(R"({"machineId": "machine-42", "version": "2.3.4"})");
  EXPECT_GT(port_, 0);
  // exec keeps the process id, so the number in the file must equal the one fork returned. stol
  // ignores what follows the digits.
  EXPECT_EQ(std::stol(readFile(dataDir_ / "node_agent" / "pid")), pid_);
  EXPECT_EQ(readFile(dataDir_ / "machine_id"), "machine-42\n");
  EXPECT_EQ(readFile(dataDir_ / "node_agent" / "machine_id"), "machine-42\n");

  const auto pong = ping();
  EXPECT_EQ(pong.status(), vantrel::client::health::SERVICE_STATUS_SERVING);
  EXPECT_EQ(pong.target_id(), "machine-42");
  // The sequence is the 7 that ping() sends, echoed back.
  EXPECT_EQ(pong.sequence(), 7u);

  vantrel::client::health::HealthCheckRequest check;
  vantrel::client::health::HealthCheckResponse answer;
  ASSERT_TRUE(health_->Check(context().get(), check, &answer).ok());
  EXPECT_EQ(answer.version(), "2.3.4");
  EXPECT_TRUE(answer.has_uptime());

  // SIGTERM must lead to an orderly exit with code 0, which also takes the pid file away.
  EXPECT_EQ(stop(), 0);
  EXPECT_FALSE(fs::exists(dataDir_ / "node_agent" / "pid"));
}

TEST_F(FakeNodeAgent, AnswersUnaryCallsAsScripted) {
  // Rules of one method are tried in order and the first that fits answers. The last has no match,
  // so it takes what the others leave, and the int64 number is written as a string, as in
  // protobuf's JSON form.
  start(R"({"methods": {"/corvane.testing.ProbeService/Unary": [
      {"match": {"request": {"text": "first"}}, "times": 1, "error": {"code": "UNAVAILABLE", "message": "warming up"}},
      {"match": {"request": {"text": "denied"}}, "error": {"code": "PERMISSION_DENIED", "message": "no",
        "details": [{"@type": "type.googleapis.com/vantrel.client.common.GrpcAccessFailureDetail",
                     "code": "ERROR_CODE_FORBIDDEN", "featureId": "kb.search"}]}},
      {"match": {"metadata": {"x-vantrel-local-plugin-worker-type": "40"}}, "response": {"text": "asr"}},
      {"response": {"text": "hello", "number": "12345678901"}}]}})");

  // Returns status and reply together, since the failing calls are judged by the first and the
  // others by the second. The metadata has to be added before the call starts.
  auto call = [&](const std::string& text, const char* worker = nullptr) {
    ProbeRequest request;
    request.set_text(text);
    ProbeReply reply;
    auto c = context();
    if (worker != nullptr) {
      c->AddMetadata("x-vantrel-local-plugin-worker-type", worker);
    }
    const auto status = probe_->Unary(c.get(), request, &reply);
    return std::make_pair(status, reply);
  };

  EXPECT_EQ(call("first").first.error_code(), grpc::UNAVAILABLE);
  auto [status, reply] = call("first");  // the failing rule had one use
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(reply.text(), "hello");
  // The value is above the 32-bit range, so a narrowing on the way would show here.
  EXPECT_EQ(reply.number(), 12345678901);
  // The text "x" fits neither of the first two rules, so the metadata value 40 decides for the
  // third.
  EXPECT_EQ(call("x", "40").second.text(), "asr");

  const auto denied = call("denied").first;
  EXPECT_EQ(denied.error_code(), grpc::PERMISSION_DENIED);
  // Rich errors travel as a serialized google.rpc.Status in the call's binary details, each detail
  // packed in an Any. UnpackTo fails when the type in the Any is not the one asked for.
  google::rpc::Status details;
  ASSERT_TRUE(details.ParseFromString(denied.error_details()));
  ASSERT_EQ(details.details_size(), 1);
  vantrel::client::common::GrpcAccessFailureDetail access;
  ASSERT_TRUE(details.details(0).UnpackTo(&access));
  EXPECT_EQ(access.code(), vantrel::client::common::ERROR_CODE_FORBIDDEN);
  EXPECT_EQ(access.feature_id(), "kb.search");

  corvane::testing::ProbeRequest request;
  corvane::testing::ProbeReply none;
  std::unique_ptr<grpc::ClientReader<ProbeReply>> unscripted = probe_->ServerStream(context().get(), request);
  auto c = context();
  auto reader = probe_->ServerStream(c.get(), request);
  // The scenario has no rule for ServerStream. Reading until false comes first, since Finish gives
  // the status only once no message is left to read.
  while (reader->Read(&none)) {
  }
  EXPECT_EQ(reader->Finish().error_code(), grpc::UNIMPLEMENTED);
}

TEST_F(FakeNodeAgent, StreamsInOrderAndReadsClientStreams) {
  // One script for each kind of streaming: a server stream that ends in an error, one answer to a
  // client stream, and a two-way stream that stays open after its item.
  start(R"({"methods": {
      "/corvane.testing.ProbeService/ServerStream": {"stream": [
          {"message": {"index": 1}}, {"message": {"index": 2}, "delayMs": 20}, {"message": {"index": 3}}],
          "error": {"code": "ABORTED", "message": "over"}},
      "/corvane.testing.ProbeService/ClientStream": {"response": {"text": "got them"}},
      "/corvane.testing.ProbeService/BidiStream": {"stream": [{"message": {"index": 9}}], "hold": true}}})");

  {
    auto c = context();
    ProbeRequest request;
    auto reader = probe_->ServerStream(c.get(), request);
    std::vector<int> indexes;
    ProbeReply reply;
    // All three items must arrive although the call ends in an error. The second is delayed by 20
    // ms, and the third must not overtake it.
    while (reader->Read(&reply)) {
      indexes.push_back(reply.index());
    }
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3}));
    const auto status = reader->Finish();
    EXPECT_EQ(status.error_code(), grpc::ABORTED);
    EXPECT_EQ(status.error_message(), "over");
  }
  {
    auto c = context();
    ProbeReply reply;
    auto writer = probe_->ClientStream(c.get(), &reply);
    for (const char* text : {"a", "b"}) {
      ProbeRequest request;
      request.set_text(text);
      ASSERT_TRUE(writer->Write(request));
    }
    // Tells the server that no more messages come; the scripted answer follows the end of the
    // client's stream, and Finish waits for that answer.
    writer->WritesDone();
    ASSERT_TRUE(writer->Finish().ok());
    EXPECT_EQ(reply.text(), "got them");
  }
  {
    auto c = context();
    auto stream = probe_->BidiStream(c.get());
    ProbeRequest request;
    request.set_text("open");
    ASSERT_TRUE(stream->Write(request));
    ProbeReply reply;
    ASSERT_TRUE(stream->Read(&reply));
    EXPECT_EQ(reply.index(), 9);
    c->TryCancel();  // held open until the client goes
    EXPECT_EQ(stream->Finish().error_code(), grpc::CANCELLED);
  }
  // A journal line may land after the client has its answer, so the test waits until the three
  // calls are there.
  ASSERT_TRUE(eventually([&] { return journal().size() >= 3; }));
  const auto lines = journal();
  // Looked up by method, so the test does not depend on the order in which the calls were written
  // down. value() gives an empty string for lines without a method.
  const auto clientStream = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.value("method", "") == "/corvane.testing.ProbeService/ClientStream";
  });
  // Must be an ASSERT: the next line dereferences the iterator.
  ASSERT_NE(clientStream, lines.end());
  // The body of a client stream is an array with one entry for each message, in the order sent.
  EXPECT_EQ(clientStream->at("body"), nlohmann::json::parse(R"([{"text":"a"},{"text":"b"}])"));
}

// A held stream's item that waits for a flag comes once another call set it (and sets one of
// its own when sent), so a demo brings its approvals when its run starts, not when it connects.
TEST_F(FakeNodeAgent, StreamItemWaitsForAFlagThatAnotherCallSets) {
  // Two flags are in play. "run" goes from unset to started by the "start" call and to answered by
  // the second item; "lan" is changed by "recover". The request text "late" picks the delayed
  // stream, while the empty request falls to the second rule.
  start(R"({"methods": {
      "/corvane.testing.ProbeService/ServerStream": [
          {"match": {"request": {"text": "late"}}, "stream": [
              {"message": {"index": 7}, "delayMs": 400, "whenState": {"lan": ""}}], "hold": true},
          {"stream": [
              {"message": {"index": 1}},
              {"message": {"index": 2}, "whenState": {"run": "started"}, "setState": {"run": "answered"}},
              {"message": {"index": 3}}], "hold": true}],
      "/corvane.testing.ProbeService/Unary": [
          {"match": {"request": {"text": "start"}}, "setState": {"run": "started"}, "response": {"text": "go"}},
          {"match": {"request": {"text": "recover"}}, "setState": {"lan": "yes"}, "response": {"text": "ok"}},
          {"response": {"text": "ok"}}]}})");

  // The stream lives through several other calls, so it gets more than the usual five seconds.
  auto c = context(std::chrono::seconds(20));
  ProbeRequest open;
  auto reader = probe_->ServerStream(c.get(), open);
  ProbeReply reply;
  ASSERT_TRUE(reader->Read(&reply));
  EXPECT_EQ(reply.index(), 1);

  // Another call that changes nothing the item waits for leaves it waiting.
  ProbeRequest other;
  other.set_text("other");
  ProbeReply answer;
  ASSERT_TRUE(probe_->Unary(context().get(), other, &answer).ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  ProbeRequest start;
  start.set_text("start");
  ASSERT_TRUE(probe_->Unary(context().get(), start, &answer).ok());
  // The "start" call set run to started, which frees item 2. Sending that item sets run to
  // answered.
  ASSERT_TRUE(reader->Read(&reply));
  EXPECT_EQ(reply.index(), 2);
  // Item 3 has no condition of its own, yet it stands behind item 2 and comes only after it.
  ASSERT_TRUE(reader->Read(&reply));
  EXPECT_EQ(reply.index(), 3);
  c->TryCancel();
  EXPECT_EQ(reader->Finish().error_code(), grpc::CANCELLED);

  // Sending the item set its flag: a stream opened now waits again for the next start.
  auto again = context(std::chrono::milliseconds(600));
  auto second = probe_->ServerStream(again.get(), open);
  ASSERT_TRUE(second->Read(&reply));
  EXPECT_EQ(reply.index(), 1);
  // run is now answered, not started, so item 2 stays back and the read ends with the 600 ms
  // deadline instead of a message.
  EXPECT_FALSE(second->Read(&reply));
  EXPECT_EQ(second->Finish().error_code(), grpc::DEADLINE_EXCEEDED);

  // The flags are asked again when a delayed item is due: a change meanwhile holds it back.
  auto lateContext = context(std::chrono::milliseconds(900));
  ProbeRequest late;
  late.set_text("late");
  // The item is due after 400 ms and the client waits 900 ms, so an item that was not held back
  // would arrive in time. The "recover" call has to land within those 400 ms for the case to mean
  // anything.
  auto third = probe_->ServerStream(lateContext.get(), late);
  ProbeRequest recover;
  recover.set_text("recover");
  ASSERT_TRUE(probe_->Unary(context().get(), recover, &answer).ok());
  EXPECT_FALSE(third->Read(&reply));
  EXPECT_EQ(third->Finish().error_code(), grpc::DEADLINE_EXCEEDED);
}

// An empty response object is enough for a successful call; the subject here is only the line the
// agent writes about it.
TEST_F(FakeNodeAgent, JournalsMethodMetadataDeadlineAndBody) {
  start(R"({"methods": {"/corvane.testing.ProbeService/Unary": {"response": {}}}})");
  ProbeRequest request;
  request.set_text("journal me");
  request.add_tags("t");
  ProbeReply reply;
  auto c = context(std::chrono::milliseconds(3000));
  c->AddMetadata("x-client-request-id", "req-1");
  ASSERT_TRUE(probe_->Unary(c.get(), request, &reply).ok());
  // The answer can reach the client before the line reaches the file.
  ASSERT_TRUE(eventually([&] { return !journal().empty(); }));
  const auto line = journal().front();
  EXPECT_EQ(line.at("method"), "/corvane.testing.ProbeService/Unary");
  EXPECT_EQ(line.at("metadata").at("x-client-request-id"), "req-1");
  // What is journaled is the time left in milliseconds, not a point in time, so it must be above
  // zero.
  EXPECT_GT(line.at("deadlineMs").get<long long>(), 0);
  // Rounded by the transport and read on the server's clock: near the client's timeout, not under it.
  EXPECT_LE(line.at("deadlineMs").get<long long>(), 4000);
  // A unary body is the message itself, not an array as for a client stream. Fields at their
  // default, such as number, are left out.
  EXPECT_EQ(line.at("body"), nlohmann::json::parse(R"({"text":"journal me","tags":["t"]})"));
  // connect() dials the loopback address, so the peer carries it; the client's port differs from
  // run to run and is not compared.
  EXPECT_NE(line.at("peer").get<std::string>().find("127.0.0.1"), std::string::npos);
}

// Each message of a client stream is journaled as the client sent it, in order, however many
// there are; one that does not decode ends the call there, and the read already under way then
// neither journals nor answers (the next rule is still unused).
TEST_F(FakeNodeAgent, JournalsEveryMessageOfAClientStreamUpToOneThatDoesNotDecode) {
  // The rules count which calls took an answer. The long stream uses up "first", the broken one
  // must use none, and the empty stream then still finds "once". Had the broken call taken a rule,
  // the empty one would get "later".
  start(R"({"methods": {"/corvane.testing.ProbeService/ClientStream": [
      {"times": 1, "response": {"text": "first"}}, {"times": 1, "response": {"text": "once"}},
      {"response": {"text": "later"}}]}})");
  // Write returns false once the server has ended the call, so sending stops there and Finish
  // brings the reason. The reply is filled by the time Finish returns, so it must outlive the
  // writer.
  const auto send = [&](const std::vector<ProbeRequest>& messages, ProbeReply* reply) {
    auto c = context();
    auto writer = probe_->ClientStream(c.get(), reply);
    for (const auto& message : messages) {
      if (!writer->Write(message)) {
        break;
      }
    }
    writer->WritesDone();
    return writer->Finish();
  };
  const auto probe = [](const std::string& text, long long number, std::vector<std::string> tags) {
    ProbeRequest request;
    request.set_text(text);
    request.set_number(number);
    for (const auto& tag : tags) {
      request.add_tags(tag);
    }
    return request;
  };

  std::vector<ProbeRequest> many;
  // Built by hand next to the messages, so the journal is checked against an independent JSON
  // form. For i = 4 the entry is text "m4", tags ["t1"] since 4 % 3 is 1, and number "4".
  nlohmann::json expected = nlohmann::json::array();
  for (int i = 0; i < 300; ++i) {
    many.push_back(probe("m" + std::to_string(i), i, {"t" + std::to_string(i % 3)}));
    nlohmann::json message = {{"text", "m" + std::to_string(i)}, {"tags", {"t" + std::to_string(i % 3)}}};
    if (i != 0) {
      message["number"] = std::to_string(i);  // int64 in its JSON form; zero is left out
    }
    expected.push_back(message);
  }
  ProbeReply reply;
  ASSERT_TRUE(send(many, &reply).ok());
  EXPECT_EQ(reply.text(), "first");

  // Invalid UTF-8 in a proto3 string: the message does not decode.
  const auto rejected = send({probe("ok", 0, {}), probe("\xff\xfe", 0, {}), probe("after", 0, {})}, &reply);
  EXPECT_EQ(rejected.error_code(), grpc::INVALID_ARGUMENT);

  // A client stream with no messages at all is still a valid call and gets an answer.
  ASSERT_TRUE(send({}, &reply).ok());
  EXPECT_EQ(reply.text(), "once");

  std::vector<nlohmann::json> bodies;
  ASSERT_TRUE(eventually([&] {
    // Each try reads the whole journal again; without the clear, the entries of earlier tries
    // would add up to three by themselves.
    bodies.clear();
    for (const auto& line : journal()) {
      if (line.value("method", "") == "/corvane.testing.ProbeService/ClientStream") {
        bodies.push_back(line.at("body"));
      }
    }
    return bodies.size() >= 3;
  }));
  // The wait accepts three or more; this demands exactly three, so a second line for the broken
  // call would fail.
  ASSERT_EQ(bodies.size(), 3U);
  EXPECT_EQ(bodies[0], expected);
  // The broken stream keeps what came before the bad message, and "after" is missing. Number 0 and
  // the empty tags are defaults and do not appear.
  EXPECT_EQ(bodies[1], nlohmann::json::parse(R"([{"text":"ok"}])"));
  EXPECT_EQ(bodies[2], nlohmann::json::array());
}

// The rule answers after 3000 ms but the client gives up after 100 ms. The ping then comes well
// inside the scripted delay, so one slow answer must not hold up the health service.
TEST_F(FakeNodeAgent, DelayedAnswerMeetsTheClientDeadline) {
  start(R"({"methods": {"/corvane.testing.ProbeService/Unary": {"delayMs": 3000, "response": {}}}})");
  ProbeRequest request;
  ProbeReply reply;
  EXPECT_EQ(probe_->Unary(context(std::chrono::milliseconds(100)).get(), request, &reply).error_code(),
            grpc::DEADLINE_EXCEEDED);
  EXPECT_EQ(ping().status(), vantrel::client::health::SERVICE_STATUS_SERVING);  // still alive
}

TEST_F(FakeNodeAgent, ReloadChangesHealthPortAndListening) {
  // Health states are scripted at the top level, apart from the method rules.
  start(R"({"health": {"status": "SERVICE_STATUS_STARTING"}})");
  EXPECT_EQ(ping().status(), vantrel::client::health::SERVICE_STATUS_STARTING);

  reload(R"({"health": {"status": "SERVICE_STATUS_SERVING"}})");
  EXPECT_EQ(ping().status(), vantrel::client::health::SERVICE_STATUS_SERVING);

  const int oldPort = port_;
  // reload() works even with no port open, because it goes by signal and journal and makes no
  // call.
  reload(R"({"listening": false})");
  grpc::Status refused;
  // The status pointer makes the failure an expected result; a plain ping() would fail the test
  // here.
  ping(&refused);
  EXPECT_EQ(refused.error_code(), grpc::UNAVAILABLE);

  // Opens the agent's port again, and 0 lets the system choose, so the number may be new. The
  // stubs still point to the old one until connect() reads the port file afresh. This scenario
  // sets no health status, and the ping shows that SERVING is the default.
  reload(R"({"port": 0})");
  connect();
  EXPECT_EQ(ping().status(), vantrel::client::health::SERVICE_STATUS_SERVING);
  EXPECT_NE(port_, 0);
  (void)oldPort;

  // A broken file keeps the running scenario.
  writeFile(scenario_, "{ broken");
  ::kill(pid_, SIGHUP);
  // reload() would wait in vain here, since it counts "reloaded" events and a broken file gives
  // "reload_failed". Waiting for that event makes sure that the ping comes after the attempt.
  ASSERT_TRUE(eventually([&] {
    const auto lines = journal();
    return std::any_of(lines.begin(), lines.end(),
                       [](const auto& line) { return line.value("event", "") == "reload_failed"; });
  }));
  EXPECT_EQ(ping().status(), vantrel::client::health::SERVICE_STATUS_SERVING);
}

// The demo's paths are folders of the data directory that the agent made: the storage roots it
// reports before and after the set-up, and every folder (or a file's folder) any answer names.
// Every path of its data directory that the demo names is there: a folder, or a file with content
// (the copies beside the program, whose samples are made at build time).
TEST_F(FakeNodeAgent, TheDemoReportsFoldersAndFilesOfItsDataDirectoryThatExist) {
  const fs::path demo = fs::path(FAKE_NODE_AGENT_BINARY).parent_path() / "scenarios" / "demo.json";
  // Started from where it lies, because the fragments in demo.d are found beside it.
  startFile(demo);
  namespace storage = vantrel::facade::storage;
  const auto stub = storage::StorageSetupService::NewStub(channel_);
  // The slash at the end matters: without it a sibling such as "data2" would pass as lying inside
  // "data". The second argument only names the path in a failure.
  const auto expectFolder = [&](const std::string& path, const std::string& what) {
    EXPECT_TRUE(path.starts_with(dataDir_.string() + "/")) << what << ": " << path;
    EXPECT_TRUE(fs::is_directory(path)) << what << ": " << path;
  };

  storage::GetStorageSetupStatusResponse fresh;
  ASSERT_TRUE(stub->GetStorageSetupStatus(context().get(), {}, &fresh).ok());
  // The data directory is new for this test, so the set-up must still be open.
  ASSERT_TRUE(fresh.setup_required());
  expectFolder(fresh.metadata_root(), "metadata root before the set-up");

  storage::InitializeStorageRootRequest init;
  init.set_path((dataDir_ / "chosen").string());
  storage::InitializeStorageRootResponse initialized;
  ASSERT_TRUE(stub->InitializeStorageRoot(context().get(), init, &initialized).ok());
  storage::GetStorageSetupStatusResponse status;
  ASSERT_TRUE(stub->GetStorageSetupStatus(context().get(), {}, &status).ok());
  ASSERT_FALSE(status.setup_required());
  expectFolder(status.metadata_root(), "metadata root");
  expectFolder(status.storage_root(), "storage root");
  expectFolder(status.shared_root(), "shared root");
  expectFolder(status.profiles_root(), "profiles root");
  storage::GetProfileStorageConfigRequest configRequest;
  configRequest.set_profile_id("profile-demo");
  storage::GetProfileStorageConfigResponse config;
  ASSERT_TRUE(stub->GetProfileStorageConfig(context().get(), configRequest, &config).ok());
  expectFolder(config.config().storage_root(), "profile storage root");
  expectFolder(config.config().profile_data_root(), "profile data root");
  expectFolder(config.config().shared_storage_root(), "shared storage root");
  expectFolder(config.config().model_storage_root(), "model storage root");

  // The demo is its main file plus the JSON fragments; other files in that folder are passed over.
  std::vector<fs::path> files{demo};
  for (const auto& entry : fs::directory_iterator(demo.parent_path() / "demo.d")) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  const std::string placeholder = "${DATA_DIR}";
  // A std::function, because a plain lambda cannot call itself by name. It goes down through
  // arrays and objects, whose iteration yields the values, not the keys.
  std::function<void(const nlohmann::json&, const fs::path&)> walk = [&](const nlohmann::json& value,
                                                                          const fs::path& file) {
    if (value.is_structured()) {
      for (const auto& item : value) walk(item, file);
    } else if (value.is_string() && value.get<std::string>().starts_with(placeholder)) {
      // The files are read raw, so the placeholder is replaced here: "${DATA_DIR}/a/b.mp4" becomes
      // the data directory followed by "/a/b.mp4". Only strings that begin with the placeholder
      // are looked at.
      const fs::path named = dataDir_.string() + value.get<std::string>().substr(placeholder.size());
      // A name with an extension is a file the user may open.
      if (named.has_extension()) {
        std::error_code error;
        // The size is asked only when the file exists, and the error code form does not throw. An
        // empty file counts as missing.
        EXPECT_TRUE(fs::is_regular_file(named) && fs::file_size(named, error) > 0) << file.filename() << ": " << named;
      } else {
        // A name without an extension is taken for a folder, so a file without one would fail
        // here.
        expectFolder(named.string(), file.filename().string());
      }
    }
  };
  // Runs after the set-up, so the paths are checked against the state the set-up left behind.
  for (const auto& file : files) walk(nlohmann::json::parse(readFile(file)), file);
}

// The kind a file's first bytes show; empty for none we know.
std::string kindOfBytes(const std::string& b) {
  // compare() throws when the offset lies beyond the end, which is why the check at offset 4 asks
  // for the size first. A string that is merely too short compares as unequal. The view is built
  // from a literal and stops at a zero byte, so a magic containing one would be cut short.
  const auto at = [&b](std::size_t offset, std::string_view magic) { return b.compare(offset, magic.size(), magic) == 0; };
  if (b.size() > 12 && at(4, "ftyp")) return "mp4";
  if (at(0, "\x1a\x45\xdf\xa3")) return "matroska";
  if (at(0, "RIFF") && at(8, "WAVE")) return "wav";
  if (at(0, "RIFF") && at(8, "AVI ")) return "avi";
  // An MP3 starts with a tag or directly with a frame, whose first eleven bits are set. The casts
  // are needed because char may be signed. A JPEG also starts with 0xFF, but its second byte 0xD8
  // masked with 0xE0 gives 0xC0, so it is not taken for an MP3.
  if (at(0, "ID3") || (b.size() > 1 && static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0)) return "mp3";
  if (at(0, "fLaC")) return "flac";
  if (at(0, "OggS")) return "ogg";
  if (at(0, "GIF89a") || at(0, "GIF87a")) return "gif";
  if (at(0, "\x89PNG")) return "png";
  if (at(0, "\xff\xd8\xff")) return "jpeg";
  // A transport stream has no header, only the byte 0x47 at the start of each 188-byte packet, so
  // two in step are asked for. That byte is also the letter G, so the GIF check has to stay above
  // this one.
  if (b.size() > 188 && b[0] == 0x47 && b[188] == 0x47) return "mpegts";
  // Subtitles have no magic bytes. The first line must be all digits and the second hold the
  // arrow, as in "1" followed by "00:00:00,000 --> 00:00:02,000". The emptiness check is needed
  // because all_of is true for an empty line.
  std::istringstream lines(b);
  std::string number, timing;
  if (std::getline(lines, number) && std::getline(lines, timing) && !number.empty() &&
      std::all_of(number.begin(), number.end(), ::isdigit) && timing.find(" --> ") != std::string::npos) {
    return "srt";
  }
  return {};
}

// The frames of a GIF, counted block by block; -1 when the blocks do not add up.
int gifFrameCount(const std::string& b) {
  // The signature and the screen descriptor take 13 bytes, so anything shorter holds no blocks.
  if (b.size() < 13) return -1;
  // Reads beyond the end give 0, so a cut file cannot lead the scan out of the string.
  const auto byte = [&b](std::size_t at) { return at < b.size() ? static_cast<unsigned char>(b[at]) : 0u; };
  // The top bit of byte 10 says that a global colour table follows, and its low three bits n give
  // 3 * 2^(n+1) bytes. With n = 7 that is 3 << 8 = 768, so the first block starts at 781.
  std::size_t at = 13 + ((byte(10) & 0x80) != 0 ? 3u << ((byte(10) & 7) + 1) : 0u);
  // Data comes in pieces that each begin with their length, and a length of 0 ends them. The last
  // step goes over that 0.
  const auto skipBlocks = [&] {
    while (at < b.size() && byte(at) != 0) at += byte(at) + 1;
    ++at;
  };
  int frames = 0;
  while (at < b.size()) {
    // Reaching the trailer is the only good end; a file that stops before it gives -1 below.
    if (byte(at) == 0x3B) return frames;
    if (byte(at) == 0x21) {
      // Skips the introducer and the label; what follows is a chain of pieces like any other.
      at += 2;
      skipBlocks();
    } else if (byte(at) == 0x2C) {
      const unsigned packed = byte(at + 9);
      // Ten bytes of image descriptor, an optional local colour table sized like the global one,
      // and one byte for the LZW code size. Without a table that is 11 bytes, with a full one 10 +
      // 768 + 1 = 779.
      at += 10 + ((packed & 0x80) != 0 ? 3u << ((packed & 7) + 1) : 0u) + 1;
      skipBlocks();
      ++frames;
    } else {
      return -1;
    }
  }
  return -1;
}

// Each video job of the demo, as the whole demo scenario (every fragment in its order) answers
// it, writes a file of the kind its output's name declares, and never the input copied under a
// new extension.
// The demo keeps its sign-in in its data folder, as the node agent keeps it in its storage: a
// node agent started again still reports the account, until a sign-out.
TEST_F(FakeNodeAgent, TheDemoKeepsItsSignInAcrossItsRestart) {
  const fs::path demo = fs::path(FAKE_NODE_AGENT_SCENARIO_DIR) / "demo.json";
  namespace auth = vantrel::facade::auth;
  // Makes its stub anew at each call, because a restart replaces channel_ and an older stub would
  // still talk to the stopped process.
  const auto signedIn = [&] {
    auth::AuthStatusResponse status;
    EXPECT_TRUE(auth::AuthFacadeService::NewStub(channel_)->GetAuthStatus(context().get(), {}, &status).ok());
    return status.logged_in();
  };
  const auto restart = [&] {
    stop();
    // startFile() takes the port file as the sign that the agent is ready. One left by the
    // previous process would end the wait at once and connect to a dead port. The rest of the data
    // directory stays, since the sign-in is kept there.
    fs::remove(portFile());
    startFile(demo);
  };
  startFile(demo);
  // Shows that a new data directory starts signed out, so the later true can only come from the
  // login.
  ASSERT_FALSE(signedIn());
  auth::LoginRequest login;
  login.set_email("demo@corvane.dev");
  login.set_password_hash("57cbd87a1e6add5fd50735798ac8fe06fef43c544dcaae2497f2a1429eb240a7");
  login.mutable_captcha()->set_challenge_id("demo-captcha-1");
  login.mutable_captcha()->set_answer("K7M2");
  auth::LoginResponse answer;
  ASSERT_TRUE(auth::AuthFacadeService::NewStub(channel_)->Login(context().get(), login, &answer).ok());
  // An OK status only says that the call was answered; whether the login was accepted stands in
  // the reply.
  ASSERT_TRUE(answer.success());
  restart();
  EXPECT_TRUE(signedIn());
  auth::LogoutResponse out;
  ASSERT_TRUE(auth::AuthFacadeService::NewStub(channel_)->Logout(context().get(), {}, &out).ok());
  // The sign-out has to outlast a restart too, not just change the running process.
  restart();
  EXPECT_FALSE(signedIn());
}

// Runs each job on a copy of the sample clip, in a folder outside the data directory. The kind of
// each result is read from its bytes, and then length, size and frame count are compared with what
// was asked for.
TEST_F(FakeNodeAgent, TheDemosVideoJobsWriteFilesOfTheirDeclaredKind) {
  startFile(fs::path(FAKE_NODE_AGENT_SCENARIO_DIR) / "demo.json");
  const fs::path media = root_ / "media";
  fs::create_directories(media);
  const fs::path clip = media / "demo_clip.mp4";
  fs::copy_file(fs::path(FAKE_NODE_AGENT_BINARY).parent_path() / "demo_media" / "demo_clip.mp4", clip);
  const std::string input = clip.string();
  namespace vpb = vantrel::facade::video;
  namespace cpb = vantrel::facade::convert;
  const auto transcoder = vpb::VideoTranscodeService::NewStub(channel_);
  const auto frames = vpb::VideoFramesService::NewStub(channel_);
  const auto audio = cpb::ConvertAudioService::NewStub(channel_);
  const auto video = cpb::ConvertVideoService::NewStub(channel_);
  // One request of the job (its input set here) and the files its answer names.
  const auto ask = [&](auto* stub, auto call, auto request, auto response) {
    request.set_input_file(input);
    // These jobs write real media, so they get a minute instead of five seconds.
    const auto deadline = context(std::chrono::seconds(60));
    EXPECT_TRUE((stub->*call)(deadline.get(), request, &response).ok());
    if constexpr (requires { response.output_files(); }) {
      return std::vector<std::string>(response.output_files().begin(), response.output_files().end());
    } else if constexpr (requires { response.frame_files(); }) {
      return std::vector<std::string>(response.frame_files().begin(), response.frame_files().end());
    } else {
      return std::vector<std::string>{response.output_file()};
    }
  };
  const auto out = [&](const char* name) { return (media / name).string(); };
  // The caller's fill sets the operation. With an empty one, as in the container case, only the
  // output's extension says what is wanted.
  const auto transcode = [&](const char* name, auto&& fill) {
    vpb::TranscodeRequest in;
    in.set_output_file(out(name));
    fill(in);
    return ask(transcoder.get(), &vpb::VideoTranscodeService::Stub::Transcode, in, vpb::TranscodeResponse());
  };
  // The entries hold lambdas that capture the stubs and paths by reference, so they must run
  // inside this test. Nothing is asked of the agent until run() is called in the loop below.
  const struct {
    const char* job;
    std::string kind;
    std::function<std::vector<std::string>()> run;
  } cases[] = {
      {"extract subtitle", "srt",
       [&] { return transcode("demo_clip_output.srt", [](auto& r) { r.mutable_subtitle()->set_op(vpb::SubtitleParams::OP_EXTRACT); }); }},
      {"extract audio", "mp3",
       [&] { return transcode("demo_clip_output.mp3", [](auto& r) { r.mutable_audio_op()->set_op(vpb::AudioOpParams::OP_EXTRACT_AUDIO); }); }},
      {"crop", "mp4", [&] { return transcode("demo_clip_cropped.mp4", [](auto& r) { r.mutable_crop()->set_width(320); }); }},
      {"to another container", "matroska", [&] { return transcode("demo_clip_small.mkv", [](auto&) {}); }},
      {"trim", "mp4",
       [&] {
         vpb::ClipRequest in;
         in.set_output_file(out("demo_clip_trimmed.mp4"));
         in.set_start_seconds(0.5);
         in.set_duration_seconds(2);
         return ask(transcoder.get(), &vpb::VideoTranscodeService::Stub::Clip, in, vpb::ClipResponse());
       }},
      {"merge", "mp4",
       [&] {
         // Does not go through ask(), which sets a single input file; a merge takes a list, here
         // the same clip twice.
         vpb::MergeVideosRequest in;
         in.add_input_files(input);
         in.add_input_files(input);
         in.set_output_file(out("merged_output.mp4"));
         const auto deadline = context(std::chrono::seconds(60));
         vpb::MergeVideosResponse answer;
         EXPECT_TRUE(transcoder->MergeVideos(deadline.get(), in, &answer).ok());
         return std::vector<std::string>{answer.output_file()};
       }},
      {"split", "mp4",
       [&] {
         vpb::SplitVideoRequest in;
         in.set_output_dir(out("split"));
         in.set_output_ext("mp4");
         // Two segments of one second each; the first is measured again further down.
         in.add_segments()->set_duration_seconds(1);
         in.add_segments()->set_duration_seconds(1);
         return ask(transcoder.get(), &vpb::VideoTranscodeService::Stub::SplitVideo, in, vpb::SplitVideoResponse());
       }},
      {"frames", "jpeg",
       [&] {
         vpb::ExtractFramesRequest in;
         in.set_output_dir(out("frames"));
         // The request says "jpg" while kindOfBytes() answers "jpeg", so the two names differ on
         // purpose in this case.
         in.set_format("jpg");
         return ask(frames.get(), &vpb::VideoFramesService::Stub::ExtractFrames, in, vpb::ExtractFramesResponse());
       }},
      {"thumbnail", "png",
       [&] {
         vpb::GenerateThumbnailRequest in;
         in.set_output_file(out("demo_clip_output.png"));
         return ask(frames.get(), &vpb::VideoFramesService::Stub::GenerateThumbnail, in, vpb::GenerateThumbnailResponse());
       }},
      {"gif", "gif",
       [&] {
         cpb::VideoToGIFRequest in;
         in.set_output_file(out("demo_clip.gif"));
         // Ten frames a second over two seconds make the 20 frames counted at the end.
         in.set_fps(10);
         in.set_width(480);
         in.set_duration_seconds(2);
         return ask(video.get(), &cpb::ConvertVideoService::Stub::VideoToGIF, in, cpb::VideoToGIFResponse());
       }},
      {"audio conversion", "flac",
       [&] {
         cpb::ConvertAudioRequest in;
         in.set_output_file(out("demo_clip_converted.flac"));
         in.set_target_format("flac");
         return ask(audio.get(), &cpb::ConvertAudioService::Stub::ConvertAudio, in, cpb::ConvertAudioResponse());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    const auto written = c.run();
    // An empty list would skip the loop below and pass without checking a single file.
    ASSERT_FALSE(written.empty());
    for (const auto& file : written) {
      ASSERT_TRUE(fs::is_regular_file(file)) << file;
      EXPECT_EQ(kindOfBytes(readFile(file)), c.kind) << file;
    }
  }

  // What a page shows after the run is the run's: the trim is as long as its range (its facts
  // say so), the merge as both inputs, the GIF the stretch at the width and rate asked for.
  const auto info = vpb::VideoInfoService::NewStub(channel_);
  // Asks the agent for the facts of a finished file. The duration comes in two parts: 2 seconds
  // and 500000000 nanos make 2.5. The width check holds for each file measured, as these jobs must
  // keep the picture's 640 pixels.
  const auto seconds = [&](const std::string& file) {
    vpb::GetVideoInfoRequest in;
    in.set_file_path(file);
    vpb::GetVideoInfoResponse answer;
    EXPECT_TRUE(info->GetVideoInfo(context().get(), in, &answer).ok());
    EXPECT_EQ(answer.info().video().width(), 640) << file;
    return static_cast<double>(answer.info().duration().seconds()) + answer.info().duration().nanos() / 1e9;
  };
  // Lengths fall on frame boundaries, hence the tolerance.
  EXPECT_NEAR(seconds(out("demo_clip_trimmed.mp4")), 2.0, 0.05);
  // Twice the clip's three seconds, so a merge that kept only one input would show 3.
  EXPECT_NEAR(seconds(out("merged_output.mp4")), 6.0, 0.05);
  // The request named only a folder and an extension; the agent forms the file name from the
  // input's name and the part's number.
  EXPECT_NEAR(seconds((media / "split" / "demo_clip_part1.mp4").string()), 1.0, 0.05);
  const std::string gif = readFile(out("demo_clip.gif"));
  // GIF sizes are 16-bit with the low byte first: 0xE0 and 0x01 give 224 + 256 = 480. The casts
  // keep a byte above 127 from turning negative.
  EXPECT_EQ(static_cast<unsigned char>(gif[6]) | (static_cast<unsigned char>(gif[7]) << 8), 480);
  // The request gave no height; 480 wide at 16:9 gives 270.
  EXPECT_EQ(static_cast<unsigned char>(gif[8]) | (static_cast<unsigned char>(gif[9]) << 8), 270);
  EXPECT_EQ(gifFrameCount(gif), 20);
}

// Plain TEST instead of the fixture, since these runs end by themselves and need no port or stubs.
TEST(FakeNodeAgentCommandLine, VersionAndBadScenarios) {
  const auto version = runToEnd({"-version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 can match only at the very start, so this asks for a prefix.
  EXPECT_EQ(version.output.rfind("Node Agent v", 0), 0u) << version.output;

  const fs::path dir = fs::temp_directory_path() / ("fake_node_agent_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Valid JSON with a method that no service has, so the refusal comes from checking the names,
  // not from parsing.
  writeFile(dir / "bad.json", R"({"methods": {"/no.Such/Method": {}}})");
  struct Case {
    std::string file;
    std::string problem;
  };
  for (const Case& c : {Case{(dir / "missing.json").string(), "cannot read the file"},
                        Case{(dir / "bad.json").string(), "unknown method /no.Such/Method"}}) {
    // No command word stands before the options here. The agent must end with an error by itself,
    // because runToEnd() has no time limit and would wait for a serving process.
    const auto run = runToEnd({"--data-dir", (dir / "data").string(), "--scenario", c.file});
    EXPECT_NE(run.exitCode, 0);
    // The message has to name both the file and the problem, so a user knows where to look.
    EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.problem), std::string::npos) << run.output;
  }
  EXPECT_NE(runToEnd({"--bogus"}).exitCode, 0);
  fs::remove_all(dir);
}

TEST(FakeNodeAgentCommandLine, ServiceLifecycle) {
  const fs::path dir = fs::temp_directory_path() / ("fake_node_agent_service_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string data = (dir / "data").string();
  // Standard error is collected with standard output and the whole text is parsed, so the command
  // must print its JSON and nothing else.
  auto status = [&] {
    const auto run = runToEnd({"service", "status", "--data-dir", data});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return nlohmann::json::parse(run.output);
  };
  // Asked before anything exists in the data directory: that is a normal answer with exit code 0,
  // not an error.
  EXPECT_EQ(status(), nlohmann::json::parse(R"({"manager":"fake-service-manager","installed":false,"running":false})"));
  EXPECT_NE(runToEnd({"service", "start", "--data-dir", data}).exitCode, 0);  // not installed

  ASSERT_EQ(runToEnd({"service", "install", "--executable", FAKE_NODE_AGENT_BINARY, "--data-dir", data}).exitCode, 0);
  EXPECT_TRUE(status().at("installed"));
  // Installing must not start the service.
  EXPECT_FALSE(status().at("running"));

  // runToEnd() reads until the last writer of the pipe is gone. The service that stays behind must
  // therefore not keep the command's output open, or this call would not return.
  ASSERT_EQ(runToEnd({"service", "start", "--data-dir", data}).exitCode, 0);
  EXPECT_TRUE(status().at("running"));
  // Checked without waiting: the start command may return only when the port file is there.
  EXPECT_TRUE(fs::exists(dir / "data" / "node_agent" / "port"));

  EXPECT_EQ(runToEnd({"service", "stop", "--data-dir", data}).exitCode, 0);
  // Stopping leaves the service installed; only the uninstall below clears that.
  EXPECT_FALSE(status().at("running"));
  EXPECT_EQ(runToEnd({"service", "uninstall", "--data-dir", data}).exitCode, 0);
  EXPECT_FALSE(status().at("installed"));

  // A damaged state is kept aside, not written over.
  writeFile(dir / "data" / "node_agent" / "service.json", "{\"installed\": tru");
  // Installing over an unreadable state must still succeed, and the output must say where the old
  // state went.
  const auto reinstall = runToEnd({"service", "install", "--executable", FAKE_NODE_AGENT_BINARY, "--data-dir", data});
  ASSERT_EQ(reinstall.exitCode, 0) << reinstall.output;
  EXPECT_NE(reinstall.output.find("kept as"), std::string::npos) << reinstall.output;
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(dir / "data" / "node_agent")) {
    if (entry.path().filename().string().starts_with("service.corrupt-")) kept.push_back(entry.path());
  }
  // Exactly one copy, so the damaged file was set aside once.
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream keptIn(kept[0]);
  // The content must be the same byte for byte, broken end included.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptIn), {}), "{\"installed\": tru");
  // The new state stands in place of the damaged one and can be read again.
  EXPECT_TRUE(status().at("installed"));
  EXPECT_EQ(runToEnd({"service", "uninstall", "--data-dir", data}).exitCode, 0);
  fs::remove_all(dir);
}

}  // namespace
