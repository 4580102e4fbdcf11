#pragma once

#include <string>
#include <vector>

#include "update/deadline.h"
#include "update/error.h"

namespace update {

struct ProcessOutput final {
    int exitCode = -1;
    bool timedOut = false;
    std::string output;  // standard output and standard error together
};

// Runs a program in its own process group with exactly this environment; at the deadline
// the whole group is killed.
[[nodiscard]] Result<ProcessOutput> runCaptured(const std::string& program, const std::vector<std::string>& args,
                                                const std::string& workingDir, const std::vector<std::string>& env,
                                                const Deadline& deadline);
// Starts a program that outlives this one; it inherits environment and working folder.
[[nodiscard]] Error startDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace update
