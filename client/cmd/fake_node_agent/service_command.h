#pragma once

#include "agent_files.h"

#include <string>
#include <vector>

namespace fake_node_agent {

// The "service" subcommand: a background service registered with a stand-in service manager
// whose state lives beside the port file. Returns the exit code; prints what the real one prints.
int runServiceCommand(const AgentFiles& files, const std::vector<std::string>& args);

}  // namespace fake_node_agent
