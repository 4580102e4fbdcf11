/*
 * Runs the fake agent: start() loads the scenario, builds the service with its live handlers and
 * writes the pid file, and listen() puts a gRPC server on the loopback address and publishes the
 * port. reload() swaps the scenario in the running service and restarts the server only when the
 * port changes or listening is switched on or off. The server calls the service through an
 * adapter, so shutdown takes them down in the order server, adapter, service.
 */
#include "server.h"

#include "live_analysis.h"
#include "live_asset_sync.h"
#include "live_convert.h"
#include "live_document.h"
#include "live_image_ocr.h"
#include "live_meeting.h"
#include "live_notifications.h"
#include "live_plugin_models.h"
#include "live_store.h"
#include "live_translation.h"
#include "live_video.h"
#include "live_voice_production.h"
#include "webrtc_offerer.h"

#include <grpcpp/security/server_credentials.h>
#include <grpc/grpc.h>
#include <grpcpp/server_builder.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace fake_node_agent {
namespace {

// An empty path gives a default Scenario; otherwise the folders and files the scenario names are
// made as well. Failures to make them are ignored, but an error in the scenario itself is thrown
// to the caller.
std::shared_ptr<const Scenario> loadOrEmpty(const std::string& path, const std::string& dataDir) {
  if (path.empty()) {
    return std::make_shared<const Scenario>();
  }
  auto scenario = std::make_shared<const Scenario>(loadScenarioFile(path, dataDir));
  for (const auto& folder : scenario->folders) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  // Never over a file that is there: the user may have changed it.
  for (const auto& file : scenario->files) {
    std::error_code ignored;
    if (std::filesystem::exists(file.path, ignored)) {
      continue;
    }
    std::filesystem::create_directories(std::filesystem::path(file.path).parent_path(), ignored);
    if (!file.copyFrom.empty()) {
      std::filesystem::copy_file(file.copyFrom, file.path, std::filesystem::copy_options::none, ignored);
    } else {
      try {
        writeFileAtomically(file.path, file.content);
      } catch (const std::exception&) {
        // a folder it may not write in: the answers name a file that is missing, as before
      }
    }
  }
  return scenario;
}

}  // namespace

AgentServer::AgentServer(ServeOptions options)
    : options_(std::move(options)), files_(options_.dataDir), journal_(options_.journalPath) {}

AgentServer::~AgentServer() { stop(); }

void AgentServer::start() {
  auto scenario = loadOrEmpty(options_.scenarioPath, options_.dataDir);
  // This comes before the service is built, because the service is given the id that was
  // published.
  const std::string machineId = files_.publishMachineId(scenario->machineId);
  service_ = std::make_unique<GenericService>(scenario, journal_, machineId);
  service_->memory().keepIn(files_.agentDir() / "scenario_memory.json");
  if (!scenario->persistFlags.empty()) {
    service_->keepFlagsIn(files_.agentDir() / "scenario_flags.json", scenario->persistFlags);
  }
  if (const char* preset = std::getenv("FAKE_NODE_AGENT_FLAGS"); preset != nullptr) {
    // Set after keepFlagsIn, so the preset is applied on top of whatever that call brings in.
    service_->setFlags(parseFlagAssignments(preset));
  }
  service_->registerLive(WebRtcOfferer::kName, std::make_shared<WebRtcOfferer>(journal_));
  auto store = std::make_shared<LiveStore>(service_->timers());
  store->keepIn(files_.agentDir() / "store.json");
  service_->registerLive(LiveStore::kName, store);
  service_->registerLive(LiveNotifications::kName, std::make_shared<LiveNotifications>());
  service_->registerLive(LiveImageOcr::kName, std::make_shared<LiveImageOcr>(service_->timers()));
  service_->registerLive(LiveConvert::kName, std::make_shared<LiveConvert>());
  service_->registerLive(LiveDocument::kName, std::make_shared<LiveDocument>());
  service_->registerLive(LiveAnalysis::kName, std::make_shared<LiveAnalysis>(service_->timers()));
  service_->registerLive(LiveAssetSync::kName, std::make_shared<LiveAssetSync>(service_->timers()));
  service_->registerLive(LiveTranslation::kName, std::make_shared<LiveTranslation>(service_->timers()));
  service_->registerLive(LiveVideo::kName, std::make_shared<LiveVideo>(service_->timers()));
  service_->registerLive(LiveMeeting::kName, std::make_shared<LiveMeeting>(service_->timers()));
  service_->registerLive(LivePluginModels::kName, std::make_shared<LivePluginModels>(service_->timers()));
  service_->registerLive(LiveVoiceProduction::kName,
                         std::make_shared<LiveVoiceProduction>(options_.dataDir, &service_->timers()));
  files_.writePid(::getpid());
  // The counter is shared by all copies of the closure and raised before use, so the first pid
  // written is 4000001 and the next 4000002.
  service_->setPidRewrite([this, next = std::make_shared<std::atomic<long>>(4'000'000)] { files_.writePid(++*next); });
  if (scenario->listening) {
    listen(scenario->port.value_or(options_.port));
  }
}

void AgentServer::listen(int port) {
  grpc::ServerBuilder builder;
  int selected = 0;
  // gRPC stores the bound port in selected when the server is built. Asking for port 0 lets the
  // system choose one, and a value still 0 afterwards means the bind failed.
  builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &selected);
  adapter_ = std::make_unique<GenericServiceAdapter>(*service_);
  // The builder takes a plain pointer, so the adapter has to outlive the server.
  builder.RegisterCallbackGenericService(adapter_.get());
  if (const auto age = service_->scenario()->connectionAgeMs) {
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, *age);
    // The same figure serves as age and as grace: with 5000, a connection is told to close after
    // about 5 seconds and has about 5 more to finish its calls.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_GRACE_MS, *age);
  }
  server_ = builder.BuildAndStart();
  if (!server_ || selected == 0) {
    server_.reset();
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  port_ = selected;
  files_.writePort(port_);
  files_.log("Node Agent v" + service_->scenario()->version + " listening on 127.0.0.1:" + std::to_string(port_));
  std::cout << "fake_node_agent: listening on 127.0.0.1:" << port_ << std::endl;
}

// Returns an empty string on success and the problem otherwise. Loading comes first, so a file
// that fails leaves the running scenario and server untouched.
std::string AgentServer::reload() {
  std::shared_ptr<const Scenario> next;
  try {
    next = loadOrEmpty(options_.scenarioPath, options_.dataDir);
  } catch (const std::exception& e) {
    std::cerr << "fake_node_agent: reload failed: " << e.what() << std::endl;
    journal_.append({{"event", "reload_failed"}, {"problem", e.what()}});
    return e.what();
  }
  // Must precede listen(), which reads the connection age and version from the service's current
  // scenario.
  service_->setScenario(next);
  // A scenario that names no port stays on the one in use.
  const bool moves = next->port && *next->port != port_;
  if (server_ && (!next->listening || moves)) {
    shutdownServer();
  }
  if (!server_ && next->listening) {
    listen(next->port.value_or(0));
  }
  ++generation_;
  journal_.append({{"event", "reloaded"}, {"generation", generation_}, {"port", server_ ? port_ : 0}});
  std::cout << "fake_node_agent: scenario reloaded (generation " << generation_ << ")" << std::endl;
  return {};
}

void AgentServer::shutdownServer() {
  if (!server_) {
    return;
  }
  // Open calls get 500 ms to finish before they are cancelled; Wait() then holds until the server
  // is down, and only after that is the adapter freed.
  server_->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(500));
  server_->Wait();
  server_.reset();
  adapter_.reset();
}

// May be called again, as the destructor does after an explicit stop: with the service gone
// nothing is left to do.
void AgentServer::stop() {
  shutdownServer();
  if (service_) {
    files_.removePid();
    service_.reset();
  }
}

}  // namespace fake_node_agent
