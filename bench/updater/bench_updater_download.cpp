// Measures updater's streamed download with its SHA-256 verification of one 256 MiB
// artifact over loopback HTTPS, side by side with curl writing the same file and
// sha256sum hashing it. The figure is the ratio of the two wall times.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "testing/https_server.h"
#include "testing/release_fixture.h"
#include "update/download.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace updater_testing;

// Writes a reproducible artifact, serves it from a local HTTPS server, and times the updater and
// the two command-line tools on it in turn. Each round removes its downloads, and each of the
// three timings keeps its own best. The final ratio sets the updater's one step against the sum of
// curl and sha256sum.
constexpr int64_t kSize = int64_t{256} * 1024 * 1024;
constexpr int kRounds = 3;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Fills the file with a xorshift sequence from a fixed non-zero seed, so the bytes are the same on
// every run; a zero state would stay zero. Whole blocks of 131,072 words, 1 MiB each, are written,
// so kSize must be a multiple of that for the file to match it: here 256 blocks.
void writeArtifact(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int64_t written = 0; written < kSize; written += static_cast<int64_t>(block.size() * 8)) {
        for (auto& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

// Blocks until the command ends, so a timing around it also includes starting the shell and the
// tool.
int run(const std::string& command)
{
    return std::system(command.c_str());
}

}  // namespace

int main()
{
    TempDir tmp;
    const TestPki pki;
    writeText(tmp / "ca.pem", pki.root.certPem());
    const std::string artifactPath = tmp / "www/product.tar.gz";
    writeText(artifactPath, "");
    writeArtifact(artifactPath);
    auto digest = update::sha256File(artifactPath);
    if (!digest.ok()) {
        std::fprintf(stderr, "bench: %s\n", digest.error().text().c_str());
        return 1;
    }
    HttpsServer server(tmp / "www", makeServer(pki.root), tmp.path());

    update::Artifact artifact;
    artifact.Component = "deskui";
    artifact.Purpose = "installer";
    artifact.OS = "linux";
    artifact.Arch = "amd64";
    artifact.PackageType = "tar.gz";
    artifact.URL = server.baseUrl() + "/product.tar.gz";
    artifact.SHA256 = digest.value();
    artifact.Size = kSize;
    update::Downloader downloader;
    // The server's certificate is issued from this root, and curl gets the same file through
    // --cacert.
    downloader.Client.caFile = tmp / "ca.pem";

    // Far above any real timing, so the first round always replaces it.
    double bestUpdater = 1e9;
    double bestCurl = 1e9;
    double bestHash = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const std::string dest = tmp / "downloads/product.tar.gz";
        ::unlink(dest.c_str());
        const auto t0 = Clock::now();
        // Made anew in each round, so an earlier download does not use up a later one's ten
        // minutes.
        const update::Deadline deadline = update::Deadline::after(std::chrono::minutes(10));
        if (auto err = downloader.DownloadArtifact(deadline, dest, artifact)) {
            std::fprintf(stderr, "bench: %s\n", err.text().c_str());
            return 1;
        }
        bestUpdater = std::min(bestUpdater, seconds(t0));
        ::unlink(dest.c_str());

        const std::string curlOut = tmp / "curl.out";
        const auto t1 = Clock::now();
        // The / operator binds before +, so each path is joined before the command is pieced
        // together. With --fail an HTTP error gives a non-zero exit instead of a saved error page.
        if (run("curl -sS --fail --cacert '" + tmp / "ca.pem" + "' -o '" + curlOut + "' '" + artifact.URL + "'") != 0) {
            std::fprintf(stderr, "bench: curl failed\n");
            return 1;
        }
        bestCurl = std::min(bestCurl, seconds(t1));
        const auto t2 = Clock::now();
        if (run("sha256sum '" + curlOut + "' > /dev/null") != 0) {
            std::fprintf(stderr, "bench: sha256sum failed\n");
            return 1;
        }
        bestHash = std::min(bestHash, seconds(t2));
        ::unlink(curlOut.c_str());
    }
    const double mib = static_cast<double>(kSize) / (1024.0 * 1024.0);
    // The two minima may come from different rounds. With 0.40 s and 0.20 s, an updater time of
    // 0.66 s gives a ratio of 1.10.
    const double reference = bestCurl + bestHash;
    std::printf("artifact: %.0f MiB over loopback HTTPS, best of %d rounds\n", mib, kRounds);
    std::printf("updater download+verify: %.3f s (%.0f MiB/s)\n", bestUpdater, mib / bestUpdater);
    std::printf("curl: %.3f s, sha256sum: %.3f s, together %.3f s (%.0f MiB/s)\n", bestCurl, bestHash, reference,
                mib / reference);
    std::printf("ratio updater / (curl + sha256sum): %.2f\n", bestUpdater / reference);
    return 0;
}
