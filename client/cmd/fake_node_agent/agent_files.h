#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fake_node_agent {

// The node agent's files in the client's data directory.
class AgentFiles final {
 public:
  explicit AgentFiles(std::filesystem::path dataDir);

  // The client's data directory: HOME/Library/Containers/<bundle id>/Data, or HOME itself when it
  // already is that container. None without a home folder.
  [[nodiscard]] static std::optional<std::filesystem::path> defaultDataDir();

  [[nodiscard]] const std::filesystem::path& dataDir() const { return dataDir_; }
  [[nodiscard]] std::filesystem::path agentDir() const { return dataDir_ / "node_agent"; }
  [[nodiscard]] std::filesystem::path portFile() const { return agentDir() / "port"; }
  [[nodiscard]] std::filesystem::path pidFile() const { return agentDir() / "pid"; }
  [[nodiscard]] std::filesystem::path logFile() const { return dataDir_ / "logs" / "node_agent.log"; }

  void writePort(int port) const;
  void writePid(long pid) const;
  void removePid() const;
  // Reuses a machine id already written, else takes `preferred`, else makes one. Writes it both
  // where the client reads it and beside the port file.
  [[nodiscard]] std::string publishMachineId(const std::string& preferred) const;
  [[nodiscard]] std::optional<long> readPid() const;
  void log(const std::string& line) const;

 private:
  std::filesystem::path dataDir_;
};

// Writes through a temporary file and a rename, so readers never see half a file.
void writeFileAtomically(const std::filesystem::path& path, const std::string& content);

}  // namespace fake_node_agent
