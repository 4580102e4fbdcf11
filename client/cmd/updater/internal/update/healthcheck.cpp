/*
 * Starts the release's own check program inside the release folder and turns a failed start, a
 * timeout or a non-zero exit into one error text that carries the trimmed output.
 */
#include <cstdlib>

#include "update/extract.h"
#include "update/paths.h"
#include "update/process.h"

namespace update {

Error runHealthCheck(const Deadline& deadline, const std::string& releaseRoot, const std::optional<HealthCheck>& check)
{
    if (!check) {
        return Error("自动更新清单缺少健康检查");
    }
    const std::string program = joinPath(releaseRoot, check->Executable);
    const auto rel = relativePath(releaseRoot, program);
    // Comparing ".." and "../" separately keeps a name like "..x" allowed.
    if (!rel || *rel == ".." || rel->starts_with("../")) {
        return Error("健康检查程序路径越界");
    }
    // The earlier limit wins: with 2 seconds left overall, a 5 second check gets 2.
    Deadline limit = Deadline::after(std::chrono::seconds(check->TimeoutSeconds));
    if (deadline.at < limit.at) {
        limit = deadline;
    }
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = {std::string("PATH=") + (path != nullptr ? path : "")};
    auto run = runCaptured(program, check->Args, releaseRoot, env, limit);
    if (!run.ok()) {
        return Error("新版本健康检查失败: " + run.error().text() + " ()");
    }
    const ProcessOutput& out = run.value();
    if (out.timedOut) {
        return Error("新版本健康检查失败: signal: killed (" + trimSpace(out.output) + ")");
    }
    if (out.exitCode != 0) {
        // A negative exit code stands for death by a signal, whereas 1 gives "exit status 1".
        const std::string reason = out.exitCode < 0 ? "signal: killed" : "exit status " + std::to_string(out.exitCode);
        return Error("新版本健康检查失败: " + reason + " (" + trimSpace(out.output) + ")");
    }
    return {};
}

}  // namespace update
