#pragma once

#include "agent_files.h"
#include "generic_service.h"

#include <grpcpp/server.h>

#include <memory>
#include <string>

namespace fake_node_agent {

struct ServeOptions {
  std::filesystem::path dataDir;
  std::string scenarioPath;  // empty: no scripted answers beyond the health service
  std::string journalPath;
  int port = 0;              // 0 picks a free port
};

// The running node agent: one gRPC server on 127.0.0.1 and its files. A reload can move it to
// another port or stop it listening, as the scenario says.
class AgentServer final {
 public:
  explicit AgentServer(ServeOptions options);
  ~AgentServer();

  // Loads the scenario, publishes the files and starts listening. Throws on a bad scenario.
  void start();
  // Re-reads the scenario file; a bad file keeps the running scenario and returns the problem.
  [[nodiscard]] std::string reload();
  void stop();

 private:
  void listen(int port);
  void shutdownServer();

  ServeOptions options_;
  AgentFiles files_;
  Journal journal_;
  std::unique_ptr<GenericService> service_;
  std::unique_ptr<GenericServiceAdapter> adapter_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  int generation_ = 0;
};

}  // namespace fake_node_agent
