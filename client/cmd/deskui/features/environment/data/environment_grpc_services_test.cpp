/*
 * Drives the environment gateways against a scripted fake node agent process and checks both
 * directions: the domain values built from the answers, and the requests the agent recorded. A
 * typical test writes the answers as a JSON fragment, hands it to the fixture, makes a gateway on
 * the fixture's connector and blocks on the returned task. Request bodies and deadlines can be
 * read from the agent once the calls have finished. Streams are listened to instead, and the test
 * spins until a callback has set a flag or an error. Two tests need no agent: one calls the
 * mapping functions directly, the other uses a connector that was never initialized.
 */
#include "features/environment/data/environment_grpc_services.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/environment/data/environment_mappings.h"
#include "features/environment/data/grpc_environment_gateways.h"
#include "vantrel/facade/environment/gpu.pb.h"
#include "vantrel/facade/environment/software.pb.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace features::environment {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;

// The service name is appended without a further dot and the method follows a slash, so the result
// has to equal the path spelled out in the scenario keys.
const QString kEnv = QStringLiteral("/vantrel.facade.environment.");

// A running fake agent together with a connector that has been initialized against it. Tests read
// recorded requests through the agent and build gateways on the connector.
struct Connected {
  explicit Connected(const QString& methods) {
    // The reset is a static call, so it acts on state that outlives a single connector. It comes
    // first so that an endpoint left by an earlier test is not used for this agent.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    // An ASSERT macro returns from the function and cannot be used in a constructor. A failed
    // start is therefore recorded, and the constructor still runs on.
    EXPECT_TRUE(agent.start(scenario(methods)));
    // The connector finds the agent through files in the agent's data directory, so it is made
    // after the agent has started.
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
  }
  // Takes the inside of the "methods" object without its braces: comma-separated pairs of a full
  // method path and a list of answers. It is static so that a test can also script a second agent
  // without a second fixture.
  static QString scenario(const QString& methods) {
    return QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
        .arg(methods);
  }
  // Declared before the connector, so it is destroyed after it: the connector goes away while the
  // process it talks to still exists.
  FakeNodeAgentProcess agent;
  // A pointer, because the connector can be built only in the constructor body, once the agent has
  // a data directory to read.
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
};

// Accepts a recorded deadline above deadlineMs - 1500 and up to deadlineMs + 1000. For 10000 that
// is 8501 to 11000 and for 15000 it is 13501 to 16000, so the two limits cannot be mistaken for
// each other.
void expectDeadline(const QJsonObject& request, int deadlineMs, const QString& what) {
  // A request recorded without a deadline reads as 0 here and fails the lower bound.
  const int deadline = request.value("deadlineMs").toInt();
  // The slack below covers the time that passes between setting the deadline and the agent
  // receiving the call.
  EXPECT_GT(deadline, deadlineMs - 1500) << what.toStdString();
  // The timeout header is coarse for long deadlines (whole seconds, rounded up).
  EXPECT_LE(deadline, deadlineMs + 1000) << what.toStdString();
}

TEST(EnvironmentGateways, HardwareAnswersMapFieldByFieldWithTheirDeadlines) {
  // The answers follow the protobuf JSON form: 64-bit integers are written as strings, such as
  // "90061", and enums by name. Fields left out, such as the number of logged-in users, arrive
  // with their default value.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.environment.OsEnvironmentService/GetOsEnvironment": [{"response": {
          "os": "linux", "distroName": "debian", "distroVersion": "12", "distroPretty": "Debian GNU/Linux 12",
          "kernelVersion": "6.1.0", "hostname": "box", "arch": "x86_64", "uptimeSeconds": "90061",
          "timezone": "Asia/Shanghai", "timezoneOffsetSeconds": 28800, "locale": "zh_CN.UTF-8"}}],
      "/vantrel.facade.environment.CpuEnvironmentService/GetCpuEnvironment": [{"response": {
          "model": "CPU X", "physicalCores": 4, "logicalCores": 8, "baseFreqMhz": 3700.5, "l3CacheBytes": "6291456",
          "features": ["sse2", "avx2", "aes"], "os": "linux", "errorMessage": "partly read"}}],
      "/vantrel.facade.environment.MemoryEnvironmentService/GetMemoryEnvironment": [{"response": {
          "totalBytes": "17179869184", "usedBytes": "1", "usagePercent": 120.5, "swapTotalBytes": "0",
          "slots": [{"slot": "A", "sizeBytes": "8589934592", "memoryType": "DDR4", "speedMhz": 2666, "manufacturer": "K",
                     "serialNumber": "hidden"}, {"slot": "B"}]}}],
      "/vantrel.facade.environment.DiskEnvironmentService/GetDiskEnvironment": [{"response": {
          "partitions": [{"device": "/dev/sda1", "mountPoint": "/", "fsType": "ext4", "totalBytes": "100",
                          "usedBytes": "60", "freeBytes": "40", "usagePercent": 60.0, "readOnly": true}],
          "devices": [{"name": "sda", "model": "Disk", "serial": "S", "sizeBytes": "2000398934016", "diskType": "hdd"}]}}],
      "/vantrel.facade.environment.GpuEnvironmentService/GetGpuEnvironment": [{"response": {
          "nvmlAvailable": true, "driverVersion": "535", "cudaVersion": "12.2", "rocmAvailable": true,
          "gpus": [{"index": 0, "name": "RTX", "memoryTotalBytes": "6442450944", "temperature": 0, "fanSpeed": 0,
                    "vendor": "GPU_VENDOR_NVIDIA", "computeCapability": "7.5"},
                   {"index": 1, "name": "Radeon", "temperature": 0, "fanSpeed": 0, "powerWatts": 30,
                    "vendor": "GPU_VENDOR_AMD"}],
          "os": "linux", "arch": "x86_64"}}])"));
  // The gateway works on the fixture's connector. The fixture is declared first, so it outlives
  // the gateway.
  auto gateway = makeGrpcHardwareEnvironmentGateway(*c.connector);
  // Stops the test early, since without a channel each load below would throw the state error
  // instead of showing a mapping problem.
  ASSERT_TRUE(gateway->channelAvailable());

  const OsInfo os = core::async::blockingWait(gateway->loadOs());
  EXPECT_EQ(os.distroPretty, "Debian GNU/Linux 12");
  EXPECT_EQ(os.uptimeSeconds, 90061);
  EXPECT_EQ(os.timezoneOffsetSeconds, 28800);
  EXPECT_EQ(os.loggedInUsers, 0);  // unset in a successful answer: 0, not unknown
  EXPECT_TRUE(os.errorMessage.isEmpty());

  const CpuInfo cpu = core::async::blockingWait(gateway->loadCpu());
  EXPECT_EQ(cpu.logicalCores, 8);
  EXPECT_DOUBLE_EQ(cpu.baseFreqMhz, 3700.5);
  EXPECT_EQ(cpu.l3CacheBytes, 6291456);
  EXPECT_EQ(cpu.features, (QStringList{"sse2", "avx2", "aes"}));
  EXPECT_EQ(cpu.errorMessage, "partly read");  // data and a detection problem together

  const MemoryInfo memory = core::async::blockingWait(gateway->loadMemory());
  // 16 GiB does not fit in 32 bits, so a narrowing anywhere between message and domain value would
  // show here.
  EXPECT_EQ(memory.totalBytes, 17179869184);
  EXPECT_DOUBLE_EQ(memory.usagePercent, 120.5);  // clamping is the page's business
  ASSERT_EQ(memory.memorySlots.size(), 2);
  // The answer also carries a serialNumber, "hidden", which is not among the five values expected
  // here.
  EXPECT_EQ(memory.memorySlots[0], (MemorySlotInfo{"A", 8589934592, "DDR4", 2666, "K"}));
  EXPECT_EQ(memory.memorySlots[1].slot, "B");

  const DiskInfo disk = core::async::blockingWait(gateway->loadDisk());
  ASSERT_EQ(disk.partitions.size(), 1);
  // The values are positional: total 100, used 60 and free 40 are distinct, so swapped fields
  // would be noticed.
  EXPECT_EQ(disk.partitions[0], (DiskPartition{"/dev/sda1", "/", "ext4", 100, 60, 40, 60.0, true}));
  ASSERT_EQ(disk.devices.size(), 1);
  // The device's serial "S" from the answer is not part of the expected value.
  EXPECT_EQ(disk.devices[0], (DiskDevice{"sda", "Disk", 2000398934016, "hdd"}));

  const GpuEnvironment gpu = core::async::blockingWait(gateway->loadGpu());
  // The same answer reports ROCm and an AMD device; neither turns the NVIDIA result off.
  EXPECT_TRUE(gpu.isNvidiaAccelerationAvailable());
  ASSERT_EQ(gpu.gpus.size(), 2);
  // An NVIDIA device keeps its zeros; another vendor's zeros were not reported.
  EXPECT_EQ(gpu.gpus[0].temperature, std::optional<qint64>(0));
  EXPECT_EQ(gpu.gpus[0].fanSpeed, std::optional<qint64>(0));
  EXPECT_EQ(gpu.gpus[0].computeCapability, "7.5");
  EXPECT_EQ(gpu.gpus[1].vendor, GpuVendor::amd);
  // The scripted answer does say 0 for this device, yet the value becomes empty, because the
  // meaning of a zero depends on the vendor.
  EXPECT_EQ(gpu.gpus[1].temperature, std::nullopt);
  EXPECT_EQ(gpu.gpus[1].fanSpeed, std::nullopt);
  // The vendor rule touches zeros only: a reading of 30 from the same AMD device is kept.
  EXPECT_EQ(gpu.gpus[1].powerWatts, std::optional<qint64>(30));

  // Naming std::pair in the first element fixes the element type of the list; the braced elements
  // after it convert to that type.
  for (const auto& [method, deadline] : {std::pair{"OsEnvironmentService/GetOsEnvironment", 10000},
                                         {"CpuEnvironmentService/GetCpuEnvironment", 10000},
                                         {"MemoryEnvironmentService/GetMemoryEnvironment", 10000},
                                         {"DiskEnvironmentService/GetDiskEnvironment", 10000},
                                         {"GpuEnvironmentService/GetGpuEnvironment", 15000}}) {
    const auto requests = c.agent.requests(kEnv + QString::fromLatin1(method));
    // Exactly one request per load: a repeated or retried call would fail here. It also guards the
    // index access below.
    ASSERT_EQ(requests.size(), 1u) << method;
    expectDeadline(requests[0], deadline, QString::fromLatin1(method));
    // The hardware requests carry no fields. A record without a body would read as an empty object
    // too.
    EXPECT_TRUE(requests[0].value("body").toObject().isEmpty()) << method;
  }
}

// Protobuf keeps enum numbers it has no name for, so a newer node agent can send them. The
// mappings have to turn them into the zero enumerator instead of casting them into a domain value
// that no code handles.
TEST(EnvironmentGateways, UnknownEnumNumbersReadAsZero) {
  vantrel::facade::environment::GpuEnvironmentResponse gpu;
  auto* device = gpu.add_gpus();
  device->set_vendor(static_cast<vantrel::facade::environment::GpuVendor>(7));
  device->set_temperature(0);
  EXPECT_EQ(gpuEnvironmentFromResponse(gpu).gpus[0].vendor, GpuVendor::unknown);

  vantrel::facade::environment::SoftwareEnvironmentResponse software;
  software.add_software()->set_component_kind(static_cast<vantrel::facade::environment::SoftwareComponentKind>(9));
  EXPECT_EQ(softwareInfoFromResponse(software).items[0].kind, SoftwareComponentKind::unspecified);

  vantrel::facade::environment::SoftwareInstallEvent event;
  event.set_type(static_cast<vantrel::facade::environment::SoftwareInstallEventType>(42));
  // mutable_step() creates the nested message, so the kind inside the step is checked as well as
  // the event's own type.
  event.mutable_step()->set_kind(static_cast<vantrel::facade::environment::SoftwareInstallStepKind>(42));
  const auto mapped = softwareInstallEventFromMessage(event);
  EXPECT_EQ(mapped.type, SoftwareInstallEventType::unspecified);
  EXPECT_EQ(mapped.step.kind, SoftwareInstallStepKind::unspecified);

  // An endpoint goes back as it came, also with a type this client does not know.
  vantrel::facade::environment::SoftwareRegistryEndpoint endpoint;
  // The number 7 has to survive the round trip although type() reads as unspecified, so the domain
  // object must keep the raw number beside the enum view.
  endpoint.set_type(static_cast<vantrel::facade::environment::SoftwareRegistryType>(7));
  endpoint.set_name("mirror");
  endpoint.set_mirror(true);
  const auto domain = softwareRegistryEndpointFromMessage(endpoint);
  EXPECT_EQ(domain.type(), SoftwareRegistryType::unspecified);
  // Comparing the serialized bytes covers the whole message at once. Had the way back used type(),
  // the 7 would have become 0 and the bytes would differ.
  EXPECT_EQ(softwareRegistryEndpointMessage(domain).SerializeAsString(), endpoint.SerializeAsString());
}

TEST(EnvironmentGateways, AFailedCallLogsAndThrowsTheTransportError) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.environment.OsEnvironmentService/GetOsEnvironment": [{"error": {"code": "UNAVAILABLE"}}],
      "/vantrel.facade.environment.GpuEnvironmentService/GetGpuEnvironment": [{"error": {"code": "DEADLINE_EXCEEDED"}}],
      "/vantrel.facade.environment.SoftwareEnvironmentService/GetSoftwareInstallPlan": [{"error": {"code": "INTERNAL"}}])"));
  auto hardware = makeGrpcHardwareEnvironmentGateway(*c.connector);
  auto software = makeGrpcSoftwareEnvironmentGateway(*c.connector);
  // Captures what is logged from here on, so it has to exist before the first failing call.
  LogCapture log;
  try {
    core::async::blockingWait(hardware->loadOs());
    // Reached only if the call did not throw; FAIL() records the failure and returns from the
    // test.
    FAIL() << "no failure";
  } catch (const core::services::GrpcStatusError& e) {
    // 14 is the gRPC status number of UNAVAILABLE, the code scripted above.
    EXPECT_EQ(e.code(), 14);  // the transport error itself, not its public form
  }
  EXPECT_THROW(core::async::blockingWait(hardware->loadGpu()), core::services::GrpcStatusError);
  EXPECT_THROW(core::async::blockingWait(software->getSoftwareInstallPlan({"x"})), core::services::GrpcStatusError);
  // One line from the wrapper per failure, marked with its logger tag. On a mismatch all captured
  // lines are printed to show what was logged instead.
  EXPECT_EQ(log.containing(QStringLiteral("[OsEnvGrpc] - 获取 OS 信息失败: ")).size(), 1) << log.lines().join('\n').toStdString();
  EXPECT_EQ(log.containing(QStringLiteral("[GpuEnvGrpc] - 获取 GPU 环境信息失败: ")).size(), 1);
  EXPECT_EQ(log.containing(QStringLiteral("[SoftEnvGrpc] - 获取软件安装计划失败: ")).size(), 1);
  // The second line of the same loadOs() failure. It comes from the service base and names the
  // class and the transport code instead of the tag.
  EXPECT_EQ(log.containing(QStringLiteral("gRPC 调用失败 [OsGrpcService] transportCode=UNAVAILABLE")).size(), 1);
  // Not scripted: UNIMPLEMENTED, a failure like any other.
  EXPECT_THROW(core::async::blockingWait(hardware->loadDisk()), core::services::GrpcStatusError);
}

TEST(EnvironmentGateways, WithoutAChannelNothingIsAsked) {
  // Never initialized, and its directory does not exist, so there is no channel for the gateways
  // to find.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  auto hardware = makeGrpcHardwareEnvironmentGateway(connector);
  auto software = makeGrpcSoftwareEnvironmentGateway(connector);
  EXPECT_FALSE(hardware->channelAvailable());
  try {
    core::async::blockingWait(hardware->loadCpu());
    FAIL() << "no failure";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
  EXPECT_THROW(core::async::blockingWait(software->getSoftwareEnvironment()), core::services::StateError);
  // The installation reports its start failure on the stream.
  std::exception_ptr error;
  // The callback writes to error by reference. error is declared before the subscription and so
  // outlives it.
  auto subscription = software->installSoftware({"x"}, {}).listen([](const SoftwareInstallEvent&) {},
                                                                  [&error](std::exception_ptr e) { error = e; });
  // Has to be an ASSERT: rethrowing a null exception pointer below would be undefined behaviour.
  ASSERT_TRUE(spinUntil([&] { return error != nullptr; }, 2000));
  EXPECT_THROW(std::rethrow_exception(error), core::services::StateError);
}

// The gateway was made once; the connector then moved to another node agent on another port.
TEST(EnvironmentGateways, CallsFollowTheConnectorsCurrentChannel) {
  const QString first = QStringLiteral(R"("/vantrel.facade.environment.CpuEnvironmentService/GetCpuEnvironment":
      [{"response": {"model": "first"}}])");
  Connected c(first);
  auto gateway = makeGrpcHardwareEnvironmentGateway(*c.connector);
  // Shows that the first channel was really in use, so the later answer cannot come from a channel
  // opened on first use.
  EXPECT_EQ(core::async::blockingWait(gateway->loadCpu()).model, "first");

  FakeNodeAgentProcess second;
  ASSERT_TRUE(second.start(Connected::scenario(QStringLiteral(
      R"("/vantrel.facade.environment.CpuEnvironmentService/GetCpuEnvironment": [{"response": {"model": "second"}}])"))));
  // The order matters. The connector still reads the first agent's directory, so the second
  // agent's port has to be written there before reconnect() looks it up; otherwise it would find
  // the port of the stopped process.
  c.agent.stop();
  c.agent.writePortFile(second.port());
  ASSERT_TRUE(core::async::blockingWait(c.connector->reconnect()));
  // The same gateway object now answers "second", which holds only if the channel is looked up per
  // call and not stored when the gateway is made.
  EXPECT_EQ(core::async::blockingWait(gateway->loadCpu()).model, "second");
}

TEST(EnvironmentGateways, SoftwareCallsCarryTheirRequestsAndTheInstallationStreams) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.environment.SoftwareEnvironmentService/GetSoftwareEnvironment": [{"response": {
          "os": "linux", "detectedCount": 1, "totalCount": 2, "errorMessage": "pip not checked",
          "software": [{"name": "Node.js", "detected": true, "version": "20.1", "componentId": "nodejs",
                        "componentKind": "SOFTWARE_COMPONENT_KIND_EXECUTABLE", "runtimeDependenciesVerified": true,
                        "dependencyComponentIds": ["a", "b"],
                        "packageSources": [{"name": "npmjs", "url": "https://registry.npmjs.org/", "official": true}]},
                       {"name": "pip", "componentId": "pip"}]}}],
      "/vantrel.facade.environment.SoftwareEnvironmentService/GetSoftwareInstallPlan": [{"response": {
          "success": true, "steps": [{"stepId": "s1", "title": "Install", "kind": "SOFTWARE_INSTALL_STEP_KIND_PIP_PACKAGE",
                                      "command": "pip", "args": ["install", "x"], "registryType": "pip"}]}}],
      "/vantrel.facade.environment.SoftwareEnvironmentService/CheckSoftwareRegistry": [{"response": {
          "hasFailure": true, "results": [{"endpoint": {"type": 7, "name": "odd", "url": "https://odd/", "mirror": true},
                                           "reachable": false, "errorMessage": "timeout"}]}}],
      "/vantrel.facade.environment.SoftwareEnvironmentService/SaveSoftwareRegistryConfig": [{"response": {
          "success": false, "errorMessage": "read-only"}}],
      "/vantrel.facade.environment.SoftwareEnvironmentService/InstallSoftware": [{"stream": [
          {"message": {"type": "SOFTWARE_INSTALL_EVENT_TYPE_STARTED", "totalSteps": 1, "message": "go"}},
          {"message": {"type": "SOFTWARE_INSTALL_EVENT_TYPE_STEP_SUCCEEDED", "stepIndex": 1, "totalSteps": 1,
                       "result": {"message": "ok", "stdout": "done", "stderr": "none"}}},
          {"message": {"type": "SOFTWARE_INSTALL_EVENT_TYPE_COMPLETED", "success": true}}]}])"));
  auto gateway = makeGrpcSoftwareEnvironmentGateway(*c.connector);

  const SoftwareInfo info = core::async::blockingWait(gateway->getSoftwareEnvironment());
  // A non-empty errorMessage in a successful answer is enough for the failed state; no exception
  // is thrown, and the detected items come along.
  EXPECT_EQ(info.state, SoftwareEnvironmentState::failed);  // the node agent reported a problem
  EXPECT_EQ(info.message, "pip not checked");
  ASSERT_EQ(info.items.size(), 2);  // still listed
  EXPECT_EQ(info.items[0].kind, SoftwareComponentKind::executable);
  EXPECT_EQ(info.items[0].dependencyComponentIds, (QStringList{"a", "b"}));
  // The "official" flag of the scripted source is not among the two values expected here.
  EXPECT_EQ(info.items[0].packageSources, (QList<SoftwarePackageSource>{{"npmjs", "https://registry.npmjs.org/"}}));
  EXPECT_EQ(info.detectedCount, 1);

  const auto plan = core::async::blockingWait(gateway->getSoftwareInstallPlan({"pip", "nodejs"}));
  ASSERT_EQ(plan.steps.size(), 1);
  EXPECT_EQ(plan.steps[0].args, (QStringList{"install", "x"}));
  EXPECT_EQ(plan.steps[0].kind, SoftwareInstallStepKind::pipPackage);

  const auto check = core::async::blockingWait(
      gateway->checkSoftwareRegistry({SoftwareRegistryType::pip, SoftwareRegistryType::npm}, true));
  ASSERT_EQ(check.results.size(), 1);
  EXPECT_TRUE(check.hasFailure);
  // This endpoint, with a type number this client has no name for, is reused below for saving and
  // as an installation override, the way a page would hand back what it received.
  const auto odd = check.results[0].endpoint;
  EXPECT_EQ(odd.typeNumber, 7);
  const auto saved = core::async::blockingWait(gateway->saveSoftwareRegistryConfig({odd}));
  // A refusal by the node agent is an ordinary result with success false and its message; it is
  // not thrown like a transport failure.
  EXPECT_EQ(saved, (SoftwareRegistrySaveResult{false, "read-only"}));

  QList<SoftwareInstallEvent> events;
  bool ended = false;
  // FAIL() leaves only the lambda. After a stream error the wait below therefore runs into its
  // time limit and ends the test there.
  auto subscription = gateway->installSoftware({"pip"}, {odd}).listen(
      [&events](const SoftwareInstallEvent& e) { events << e; }, [](std::exception_ptr) { FAIL() << "stream failed"; },
      [&ended] { ended = true; });
  ASSERT_TRUE(spinUntil([&] { return ended; }, 5000));
  ASSERT_EQ(events.size(), 3);
  // The three texts differ, so a mix-up of message, stdout and stderr would be seen.
  EXPECT_EQ(events[1].result, (SoftwareInstallStepResult{"ok", "done", "none"}));
  EXPECT_EQ(events[2].type, SoftwareInstallEventType::completed);
  EXPECT_TRUE(events[2].success);

  // Returns the body of the last recorded request for a method, or an empty object if there was
  // none. A call that never arrived then shows up as a failed comparison rather than as an access
  // to an empty list.
  const auto body = [&c](const char* method) {
    const auto r = c.agent.requests(kEnv + QStringLiteral("SoftwareEnvironmentService/") + QString::fromLatin1(method));
    return r.empty() ? QJsonObject() : r.back().value("body").toObject();
  };
  EXPECT_EQ(body("GetSoftwareInstallPlan").value("componentIds").toArray(), (QJsonArray{"pip", "nodejs"}));
  // Known types are recorded by their protobuf names, in the order in which they were passed.
  EXPECT_EQ(body("CheckSoftwareRegistry").value("types").toArray(),
            (QJsonArray{"SOFTWARE_REGISTRY_TYPE_PIP", "SOFTWARE_REGISTRY_TYPE_NPM"}));
  EXPECT_TRUE(body("CheckSoftwareRegistry").value("useMirror").toBool());
  // Passed back unchanged: the unknown type number and the flags.
  const auto savedEndpoint = body("SaveSoftwareRegistryConfig").value("endpoints").toArray().at(0).toObject();
  // Protobuf JSON writes an enum number without a name as a plain integer, so toInt() gives 7
  // here; a named value would be a string and read as 0.
  EXPECT_EQ(savedEndpoint.value("type").toInt(), 7);
  EXPECT_TRUE(savedEndpoint.value("mirror").toBool());
  const auto install = body("InstallSoftware");
  EXPECT_EQ(install.value("componentIds").toArray(), (QJsonArray{"pip"}));
  EXPECT_EQ(install.value("registryOverrides").toArray().at(0).toObject().value("url").toString(), "https://odd/");
  // For the installation the accepted range is 598501 to 601000 ms, which shows that the long
  // limit applies to the stream and not the 10 s of the short calls.
  for (const auto& [method, deadline] : {std::pair{"GetSoftwareEnvironment", 10000}, {"GetSoftwareInstallPlan", 10000},
                                         {"CheckSoftwareRegistry", 15000}, {"SaveSoftwareRegistryConfig", 10000},
                                         {"InstallSoftware", 600000}}) {
    const auto r = c.agent.requests(kEnv + QStringLiteral("SoftwareEnvironmentService/") + QString::fromLatin1(method));
    // Protects the back() call below, which must not run on an empty list.
    ASSERT_FALSE(r.empty()) << method;
    expectDeadline(r.back(), deadline, QString::fromLatin1(method));
  }
}

TEST(EnvironmentGateways, AStreamThatFailsReportsTheTransportError) {
  // The agent sends one message and then ends the stream with an error, so the failure comes after
  // the installation has visibly begun.
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.environment.SoftwareEnvironmentService/InstallSoftware": [{"stream": [
          {"message": {"type": "SOFTWARE_INSTALL_EVENT_TYPE_STARTED"}}],
          "error": {"code": "UNAVAILABLE", "message": "gone"}}])"));
  auto gateway = makeGrpcSoftwareEnvironmentGateway(*c.connector);
  int events = 0;
  std::exception_ptr error;
  auto subscription = gateway->installSoftware({"x"}, {}).listen([&events](const SoftwareInstallEvent&) { ++events; },
                                                                 [&error](std::exception_ptr e) { error = e; });
  ASSERT_TRUE(spinUntil([&] { return error != nullptr; }, 5000));
  // The message sent before the failure still reaches the listener, and the error adds no event of
  // its own.
  EXPECT_EQ(events, 1);
  try {
    std::rethrow_exception(error);
  } catch (const core::services::GrpcStatusError& e) {
    // UNAVAILABLE again: the stream hands over the transport error with its code intact.
    EXPECT_EQ(e.code(), 14);
  }
}

}  // namespace
}  // namespace features::environment
