#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "testing/test_pki.h"

namespace updater_testing {

// A fresh folder under the system's temporary folder, deleted with everything in it.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

void writeText(const std::string& path, const std::string& text, unsigned mode = 0644);
[[nodiscard]] std::string readText(const std::string& path);
[[nodiscard]] bool exists(const std::string& path);
[[nodiscard]] std::string sha256Hex(const std::string& bytes);

struct Entry {
    enum class Kind { file, dir, symlink, hardlink, fifo };
    std::string name;
    Kind kind = Kind::file;
    std::string content;  // file data or link target
    unsigned mode = 0644;
};

[[nodiscard]] Entry file(const std::string& name, const std::string& content, unsigned mode = 0644);
[[nodiscard]] Entry dir(const std::string& name);
[[nodiscard]] Entry slink(const std::string& name, const std::string& target);

void writeZip(const std::string& path, const std::vector<Entry>& entries);
void writeTarGz(const std::string& path, const std::vector<Entry>& entries);
[[nodiscard]] std::string fileBytes(const std::string& path);

// A release payload "app" with a health check "check.sh" printing ok.
[[nodiscard]] std::vector<Entry> standardPayload(const std::string& marker, const std::string& checkScript = {});

// An update artifact of one component for linux/amd64, to be completed with url, digest
// and size by publishArtifact.
[[nodiscard]] nlohmann::ordered_json updateArtifact(const std::string& component);
[[nodiscard]] nlohmann::ordered_json baseManifest(const std::string& releaseID, const std::string& channel,
                                                  const std::string& component, const std::string& version,
                                                  const std::string& mode = "replace_target");

// A release tree as the server lays it out: <channel>/version and
// <channel>/<release>/<os>-<arch>/release-manifest.json with .sig and .chain.pem.
class ReleaseTree final {
public:
    ReleaseTree(std::string root, const TestPki& pki) : root_(std::move(root)), pki_(pki) {}

    // Copies the archive under the tree and fills url (with urlBase), sha256 and size.
    void publishArtifact(nlohmann::ordered_json& artifact, const std::string& archivePath,
                         const std::string& urlBase, const std::string& relName) const;
    // Writes the manifest bytes, signs them with the leaf (through the sign operation) and
    // writes the chain; points the channel's version file at the release.
    void publish(const std::string& channel, const std::string& releaseID, const std::string& platform,
                 const std::string& manifestBytes, const Identity* leaf = nullptr) const;
    [[nodiscard]] std::string manifestPath(const std::string& channel, const std::string& releaseID,
                                           const std::string& platform) const;
    [[nodiscard]] const std::string& root() const { return root_; }
    [[nodiscard]] std::string rootPemPath() const;

private:
    std::string root_;
    const TestPki& pki_;
};

}  // namespace updater_testing
