/*
 * Runs SettingsGrpcService against an in-memory settings server over an in-process channel, so
 * real gRPC calls are made without a network port. The key of a request selects the server's
 * behaviour: "broken" and "late" fail the call itself, "refused" returns an error inside a
 * successful answer, and "readonly" turns down a write. Any other key reads or writes the values
 * map, which the tests also fill and inspect directly. The tests then check which public failure
 * the wrapper raises for each outcome.
 */
#include "core/services/settings_grpc_service.h"

#include "core/async/wait.h"
#include "core/services/public_failure.h"
#include "vantrel/facade/settings/settings.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace core::services {
namespace {

namespace pb = vantrel::facade::settings;

class SettingsServer final : public pb::UserSettingsService::Service {
 public:
  grpc::Status GetSetting(grpc::ServerContext* context, const pb::GetSettingRequest* request,
                          pb::GetSettingResponse* response) override {
    const std::lock_guard lock(mutex_);
    // A call without a deadline arrives with the largest time point, so any other value means the
    // client set one.
    deadlineSet = context->deadline() != std::chrono::system_clock::time_point::max();
    if (request->key() == "broken") {
      return {grpc::StatusCode::UNAVAILABLE, "down"};
    }
    if (request->key() == "late") {
      // The status is returned at once, so the deadline case is tested without waiting for a real
      // one to pass.
      return {grpc::StatusCode::DEADLINE_EXCEEDED, "late"};
    }
    if (request->key() == "refused") {
      response->mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
      // The call succeeds for gRPC, and the failure is only in the answer's error field. The
      // wrapper has to look there as well as at the status.
      return grpc::Status::OK;
    }
    const auto it = values.find(request->key());
    response->set_key(request->key());
    // found separates a key that was never stored from one stored with an empty value, since the
    // value field reads as empty in both cases.
    response->set_found(it != values.end());
    if (it != values.end()) {
      response->set_value(it->second);
    }
    return grpc::Status::OK;
  }
  grpc::Status SetSetting(grpc::ServerContext*, const pb::SetSettingRequest* request,
                          pb::SetSettingResponse* response) override {
    const std::lock_guard lock(mutex_);
    if (request->key() == "readonly") {
      // Neither a status nor an error explains this refusal; success is the only sign of it.
      response->set_success(false);
      return grpc::Status::OK;
    }
    if (request->key() == "broken") {
      return {grpc::StatusCode::UNAVAILABLE, "down"};
    }
    if (request->key() == "late") {
      return {grpc::StatusCode::DEADLINE_EXCEEDED, "late"};
    }
    if (request->key() == "refused") {
      response->mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_FORMAT);
      return grpc::Status::OK;
    }
    // Reached only when no failure key matched, so a failed write leaves the map as it was.
    values[request->key()] = request->value();
    response->set_success(true);
    return grpc::Status::OK;
  }

  std::map<std::string, std::string> values;
  bool deadlineSet = false;

 private:
  // gRPC runs the handlers on threads of its own, so each handler holds this lock while it uses
  // the fields above.
  std::mutex mutex_;
};

class SettingsGrpcServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grpc::ServerBuilder builder;
    builder.RegisterService(&server_);
    running_ = builder.BuildAndStart();
    channels_.setChannel(running_->InProcessChannel(grpc::ChannelArguments()));
  }
  void TearDown() override { running_->Shutdown(); }

  // The server only borrows the service object. Declared first, server_ is destroyed last and
  // outlives running_.
  SettingsServer server_;
  std::unique_ptr<grpc::Server> running_;
  connection::FixedChannelProvider channels_;
};

TEST_F(SettingsGrpcServiceTest, ReadsAndWritesSettings) {
  SettingsGrpcService service(channels_);
  server_.values["empty"] = "";
  // A key that was never stored reads as no value, whereas "empty" below reads as an empty string.
  // Callers can tell the two apart.
  EXPECT_EQ(async::blockingWait(service.getSetting("language")), std::nullopt);
  EXPECT_TRUE(server_.deadlineSet);
  async::blockingWait(service.storeSetting("language", "2"));
  EXPECT_EQ(async::blockingWait(service.getSetting("language")), QString("2"));
  EXPECT_EQ(async::blockingWait(service.getSetting("empty")), QString(""));
  EXPECT_THROW(async::blockingWait(service.storeSetting("readonly", "x")), CommonPublicFailure);
}

TEST_F(SettingsGrpcServiceTest, AFailedReadRaises) {
  SettingsGrpcService service(channels_);
  connection::FixedChannelProvider none;
  SettingsGrpcService unconnected(none);
  struct Case {
    const char* name;
    SettingsGrpcService* service;
    const char* key;
    // True when the failure was reported in the answer, which raises CommonPublicFailure; false
    // when the call itself failed or had no channel, which raises GrpcPublicFailure.
    bool common;
  };
  const Case cases[] = {{"unavailable", &service, "broken", false},
                        {"past its deadline", &service, "late", false},
                        {"bad answer", &service, "refused", true},
                        {"no channel", &unconnected, "language", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.common) {
      EXPECT_THROW(async::blockingWait(c.service->getSetting(c.key)), CommonPublicFailure);
    } else {
      EXPECT_THROW(async::blockingWait(c.service->getSetting(c.key)), GrpcPublicFailure);
    }
  }
  // The shared wrapper has no channel until one is installed.
  EXPECT_THROW(async::blockingWait(SettingsGrpcService::instance().getSetting("language")), GrpcPublicFailure);
  // The shared instance outlives this test but channels_ does not, so the pointer is cleared again
  // at the end.
  SettingsGrpcService::useChannel(&channels_);
  async::blockingWait(SettingsGrpcService::instance().storeSetting("language", "3"));
  EXPECT_EQ(server_.values.at("language"), "3");
  SettingsGrpcService::useChannel(nullptr);
}

// The write says why: each failure raises its public form, a deadline one with its outcome unknown.
TEST_F(SettingsGrpcServiceTest, AStoreThatFailsRaisesWhy) {
  SettingsGrpcService service(channels_);
  connection::FixedChannelProvider none;
  SettingsGrpcService unconnected(none);
  const struct {
    const char* name;
    SettingsGrpcService* service;
    const char* key;
    // An empty id means that the case does not check the diagnostic id.
    QString id;
    // Checked only where it decides what the user is told: a write past its deadline.
    bool completionUnknown;
  } cases[] = {
      {"unavailable", &service, "broken", "VT-4001", false},
      {"past its deadline", &service, "late", "VT-4003", true},
      {"bad answer", &service, "refused", "VT-1002", false},
      {"answer without the value", &service, "readonly", "VT-2000", false},
      {"no channel", &unconnected, "language", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exception is kept and rethrown below so that a write that raises nothing stops the test
    // here, apart from the question of which type was raised.
    std::exception_ptr raised;
    try {
      async::blockingWait(c.service->storeSetting(c.key, "x"));
    } catch (...) {
      raised = std::current_exception();
    }
    ASSERT_TRUE(raised);
    try {
      std::rethrow_exception(raised);
    } catch (const GrpcPublicFailure& e) {
      if (!c.id.isEmpty()) EXPECT_EQ(e.diagnosticId(), c.id);
      if (c.completionUnknown) EXPECT_TRUE(e.completionUnknown());
    } catch (const CommonPublicFailure& e) {
      EXPECT_EQ(e.diagnosticId(), c.id);
    } catch (...) {
      ADD_FAILURE() << "not a public failure";
    }
  }
  // The server stored nothing for "late", yet the client reports the outcome as unknown: a passed
  // deadline does not tell it whether the write took place.
  EXPECT_EQ(server_.values.count("late"), 0u);
  // The same wrapper has failed four times by now and must still be able to write.
  async::blockingWait(service.storeSetting("language", "4"));
  EXPECT_EQ(server_.values.at("language"), "4");
}

}  // namespace
}  // namespace core::services
