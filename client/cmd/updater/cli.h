#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "flags.h"
#include "update/error.h"

namespace cli {

inline constexpr const char* updaterVersion = "1.0.0";

// Process ids from repeated wait-pid flags, in the order given.
class pidList final : public FlagValue {
public:
    std::string set(const std::string& text) override;
    [[nodiscard]] std::string string() const override;
    [[nodiscard]] const std::vector<int64_t>& values() const { return pids_; }

private:
    std::vector<int64_t> pids_;
};

// One subcommand; results go to out, parser messages to err. The returned error, if any,
// is the one line that main prints before exiting with 1.
[[nodiscard]] update::Error run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
[[nodiscard]] update::Error runOnline(bool apply, const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err);

}  // namespace cli
