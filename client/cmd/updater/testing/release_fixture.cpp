/*
 * Builds signed release trees on disk for updater tests, along with the temporary folders and
 * archives they need. A test writes a payload with writeZip or writeTarGz, passes the archive to
 * publishArtifact, which fills in the artifact's JSON, and then hands the finished manifest text
 * to publish. That order matters, because publish signs the exact bytes it is given and a later
 * change to the JSON would not reach them. Helper files such as the root certificate and the
 * signing key go in the folder above the tree's root, outside the tree itself.
 */
#include "testing/release_fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "update/installer.h"
#include "update/paths.h"
#include "update/signature.h"
#include "update/state.h"

namespace updater_testing {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp/updater-test-XXXXXX. mkdtemp replaces the X's in place,
    // so it needs the string's own writable buffer, and tmpl holds the real name afterwards.
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/updater-test-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // Test trees may hold read-only folders; make them removable first.
    std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null";
    (void)std::system(cmd.c_str());
    (void)update::removeAll(path_);
}

// The mode is applied with chmod after closing, so the umask does not narrow it and a file that
// already existed gets it too.
void writeText(const std::string& path, const std::string& text, unsigned mode)
{
    (void)update::makeDirs(update::parentDir(path), 0755);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    ::chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, without an error; use exists to tell the
// two apart.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string fileBytes(const std::string& path)
{
    return readText(path);
}

bool exists(const std::string& path)
{
    return update::pathExists(path);
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // The high half of each byte comes first: 0xaf becomes "af", so 32 bytes give 64 lowercase
    // characters.
    for (unsigned i = 0; i < len; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

Entry file(const std::string& name, const std::string& content, unsigned mode)
{
    return Entry{name, Entry::Kind::file, content, mode};
}

Entry dir(const std::string& name)
{
    return Entry{name, Entry::Kind::dir, "", 0755};
}

Entry slink(const std::string& name, const std::string& target)
{
    return Entry{name, Entry::Kind::symlink, target, 0777};
}

namespace {

// Takes over the archive handle, which must already have its format and filters set, and frees it
// after the last entry.
void writeArchive(archive* a, const std::string& path, const std::vector<Entry>& entries)
{
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(a));
    }
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // A fixed time keeps the entry's timestamp independent of when the test runs.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the header, which is written before the data, so it has to be
            // known here.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
            break;
        case Entry::Kind::dir:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            break;
        case Entry::Kind::hardlink:
            // A hard link is a regular entry with a link target; content names that target and is
            // not stored as data.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.content.c_str());
            break;
        case Entry::Kind::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_entry_set_perm(entry, e.mode);
        // Warnings are let through; only results worse than ARCHIVE_WARN stop the test.
        if (archive_write_header(a, entry) < ARCHIVE_WARN) {
            throw std::runtime_error(archive_error_string(a));
        }
        if (e.kind == Entry::Kind::file && !e.content.empty()) {
            archive_write_data(a, e.content.data(), e.content.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes the archive's ending, so it comes before the handle is freed.
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace

void writeZip(const std::string& path, const std::vector<Entry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    writeArchive(a, path, entries);
}

void writeTarGz(const std::string& path, const std::vector<Entry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    writeArchive(a, path, entries);
}

// The marker is in both marker.txt and the output of run.sh, so a test can tell releases apart by
// reading or by running them. The paths match payload_path, launch_path and the health check in
// updateArtifact.
std::vector<Entry> standardPayload(const std::string& marker, const std::string& checkScript)
{
    return {
        dir("app/"),
        file("app/marker.txt", marker),
        file("app/run.sh", "#!/bin/sh\necho " + marker + "\n", 0755),
        file("check.sh", checkScript.empty() ? "#!/bin/sh\necho ok\nexit 0\n" : checkScript, 0755),
    };
}

// unpacked_size stays at 1 << 20 = 1048576 whatever the payload holds, since publishArtifact does
// not touch it.
nlohmann::ordered_json updateArtifact(const std::string& component)
{
    return {
        {"component", component},
        {"purpose", "update"},
        {"os", "linux"},
        {"arch", "amd64"},
        {"package_type", "tar.gz"},
        {"url", "https://example.invalid/x"},
        {"sha256", std::string(64, '0')},
        {"size", 1},
        {"unpacked_size", 1 << 20},
        {"payload_path", "app"},
        {"launch_path", "run.sh"},
        {"health_check", {{"executable", "check.sh"}, {"timeout_seconds", 10}}},
    };
}

// The one component gets the same version as the product. The artifact inside still has its
// placeholder url, digest and size, so it must be replaced or completed before the manifest is
// published.
nlohmann::ordered_json baseManifest(const std::string& releaseID, const std::string& channel,
                                    const std::string& component, const std::string& version, const std::string& mode)
{
    return {
        {"schema_version", 1},
        {"release_id", releaseID},
        {"product_version", version},
        {"channel", channel},
        {"published_at", "2024-05-01T10:00:00Z"},
        {"min_updater_version", "1.0.0"},
        {"rollback_policy", "allowed"},
        {"activation_mode", mode},
        {"components", nlohmann::ordered_json::array({{{"name", component}, {"version", version}}})},
        {"artifacts", nlohmann::ordered_json::array({updateArtifact(component)})},
    };
}

void ReleaseTree::publishArtifact(nlohmann::ordered_json& artifact, const std::string& archivePath,
                                  const std::string& urlBase, const std::string& relName) const
{
    // Digest and size come from the same bytes that are written to the tree, so they agree with
    // the published copy.
    const std::string bytes = readText(archivePath);
    writeText(root_ + "/" + relName, bytes);
    artifact["url"] = urlBase + "/" + relName;
    artifact["sha256"] = sha256Hex(bytes);
    artifact["size"] = static_cast<int64_t>(bytes.size());
}

// For example, "stable", "r1" and "linux-amd64" give
// <root>/stable/r1/linux-amd64/release-manifest.json.
std::string ReleaseTree::manifestPath(const std::string& channel, const std::string& releaseID,
                                      const std::string& platform) const
{
    return root_ + "/" + channel + "/" + releaseID + "/" + platform + "/release-manifest.json";
}

std::string ReleaseTree::rootPemPath() const
{
    const std::string path = root_ + "/../root-ca.pem";
    // Written on the first call only; trees whose roots share a parent folder also share this
    // file.
    if (!exists(path)) {
        writeText(path, pki_.root.certPem());
    }
    return path;
}

void ReleaseTree::publish(const std::string& channel, const std::string& releaseID, const std::string& platform,
                          const std::string& manifestBytes, const Identity* leaf) const
{
    const Identity& signer = leaf != nullptr ? *leaf : pki_.leaf;
    const std::string manifest = manifestPath(channel, releaseID, platform);
    writeText(manifest, manifestBytes);
    writeText(manifest + ".chain.pem", pki_.chainPem(signer));
    // Each publish overwrites this key file with the current signer's key.
    const std::string keyPath = root_ + "/../leaf-key.pem";
    writeText(keyPath, signer.keyPemPkcs8(), 0600);
    // Signing works on paths, so manifest, chain and key must be on disk by now. A failure throws
    // before the version file changes, leaving the channel on its earlier release.
    if (auto err = update::SignManifestFile(keyPath, manifest + ".chain.pem", manifest, manifest + ".sig")) {
        throw std::runtime_error(err.text());
    }
    writeText(root_ + "/" + channel + "/version", releaseID + "\n");
}

}  // namespace updater_testing
