#pragma once

// Sealers that a scenario rule names with "seal": they fill the digest fields of a scripted
// reply before it is serialised, so that scenarios stay readable JSON without hand-made hashes.

#include <functional>
#include <string>

namespace google::protobuf {
class Message;
}

namespace fake_node_agent {

using MessageSealer = std::function<void(google::protobuf::Message&)>;

// The sealer of a name, or an empty function. "executionRoutes": every execution-route receipt of
// a ListExecutionRoutesForRun reply, its parts sealed inside out as the node agent does; a selected
// or attempted candidate written as the bytes "candidate:<index>" becomes that candidate's digest.
[[nodiscard]] MessageSealer findSealer(const std::string& name);

}  // namespace fake_node_agent
