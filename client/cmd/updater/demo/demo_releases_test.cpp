// The demo release folders, made by the same scripts as the demo build, read by the updater's own
// check and apply.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "testing/release_fixture.h"
#include "update/installer.h"
#include "update/manifest.h"
#include "update/service.h"
#include "update/signature.h"

namespace update {
namespace {

using namespace updater_testing;

// Wraps text for the POSIX shell that std::system starts. Nothing is special inside single quotes,
// so only the quote itself needs work: it closes the string, adds an escaped quote and reopens,
// turning it's into 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Runs a CMake script; returns the command line when it failed.
std::string runCMake(const std::vector<std::string>& definitions, const std::string& script)
{
    std::string command = quoted(CMAKE_COMMAND);
    // CMake needs the -D definitions ahead of -P, otherwise the script would not see them.
    for (const auto& d : definitions) {
        command += " " + quoted("-D" + d);
    }
    // Only standard output is discarded, so CMake's error messages still reach the test log.
    command += " -P " + quoted(script) + " > /dev/null";
    return std::system(command.c_str()) == 0 ? std::string() : command;
}

// The signing chain and the releases are built once and shared through the static members, while
// local_ is new for each test. An installation made by one test is therefore not seen by the next.
class DemoReleaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tmp_ = new TempDir();
        const std::string chain = *tmp_ / "signing";
        failure_ = runCMake({"DIR=" + chain, "RELEASE_OID=" + std::string(releaseSigningOid()),
                  "PLATFORM_OID=" + std::string(platformOid()), "PLATFORM=" + runningOS()},
                 DEMO_SIGNING_CHAIN_SCRIPT);
        writeText(*tmp_ / "payload/node_agent", "#!/bin/sh\necho \"Node Agent v1.0.0\"\n", 0755);
        // Stop at the first failure: the second call assigns failure_ again and would hide the
        // command that really failed.
        if (!failure_.empty()) {
            return;
        }
        // The versions here are tied to the tests: 1.0.0 is also CurrentVersion in serviceFor, and
        // 1.1.0 is what the newer release must report.
        failure_ = runCMake({"UPDATER=" + std::string(UPDATER_BINARY), "CHAIN_DIR=" + chain, "OUT=" + *tmp_ / "out",
                  "OUT_URL=file://" + *tmp_ / "out", "PAYLOAD=" + *tmp_ / "payload/node_agent",
                  "COMPONENT=node_agent", "CHANNEL=testing", "CURRENT_VERSION=1.0.0", "NEWER_VERSION=1.1.0",
                  "OS=" + runningOS(), "ARCH=" + runningArch()},
                 DEMO_RELEASES_SCRIPT);
    }
    static void TearDownTestSuite()
    {
        delete tmp_;
        tmp_ = nullptr;
    }

    // A script that fails must fail every test, not skip it.
    void SetUp() override { ASSERT_EQ(failure_, "") << "the release scripts failed"; }

    // The release is read from the shared output folder, but everything installed goes under
    // local_. The root is a parameter so that a test can change the trust alone.
    Service serviceFor(const std::string& state, const std::string& rootPem) const
    {
        Service s;
        s.BaseURL = "file://" + *tmp_ / "out/" + state;
        s.Channel = "testing";
        s.ComponentName = "node_agent";
        s.CurrentVersion = "1.0.0";
        s.UpdaterVersion = "1.0.0";
        s.InstallRoot = local_ / "update/node_agent";
        s.TargetPath = local_ / "node_agent/node_agent";
        s.Roots = poolFromPem(rootPem);
        return s;
    }
    // Trusts the root generated for this run, so the chain script must have succeeded first.
    Service serviceFor(const std::string& state) const
    {
        return serviceFor(state, readText(*tmp_ / "signing/root-ca.pem"));
    }

    static Deadline deadline() { return Deadline::after(std::chrono::seconds(60)); }

    static TempDir* tmp_;
    static std::string failure_;
    TempDir local_;
};

TempDir* DemoReleaseTest::tmp_ = nullptr;
std::string DemoReleaseTest::failure_;

TEST_F(DemoReleaseTest, EachStateChecksAsItsNameSays)
{
    // version is compared only for states that verify, so the empty string in the failed row is
    // not used.
    struct Case {
        const char* state;
        bool verifies;
        bool available;
        const char* version;
    };
    for (const Case& c : {Case{"none", true, false, "1.0.0"}, Case{"available", true, true, "1.1.0"},
                          Case{"failed", false, false, ""}}) {
        SCOPED_TRACE(c.state);
        auto result = serviceFor(c.state).Check(deadline());
        ASSERT_EQ(result.ok(), c.verifies) << (result.ok() ? std::string() : result.error().text());
        if (!c.verifies) {
            // Matching the text for a failed signature check keeps an unrelated error, such as an
            // unreadable folder, from passing as the expected refusal.
            EXPECT_NE(result.error().text().find("签名验证失败"), std::string::npos) << result.error().text();
            continue;
        }
        EXPECT_EQ(result.value().Available, c.available);
        // The "none" release still names a version, 1.0.0, which equals the running one and so
        // offers no update.
        EXPECT_EQ(result.value().manifest.ComponentVersion("node_agent").value(), c.version);
    }
}

TEST_F(DemoReleaseTest, TheReleasesVerifyOnlyAgainstTheirOwnRoot)
{
    // Uses the same release that passes in the test above; only the root differs, so the refusal
    // must come from the certificate chain.
    auto result = serviceFor("available", std::string(builtInRootPem())).Check(deadline());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().text().find("证书链"), std::string::npos) << result.error().text();
}

TEST_F(DemoReleaseTest, ApplyingTheNewerReleaseReplacesTheTargetWithThePayload)
{
    // The old content differs from the payload, so the comparison after Apply can succeed only if
    // the file was replaced.
    writeText(local_ / "node_agent/node_agent", "#!/bin/sh\necho old\n", 0755);
    const Service service = serviceFor("available");
    // Records the existing file as version 1.0.0 before Apply runs; a false result here means no
    // error.
    ASSERT_FALSE(
        (Installer{service.InstallRoot, service.TargetPath}.InitializeExisting("installed-1.0.0", "1.0.0", "allowed",
                                                                                 kModeReplaceTarget)));
    auto applied = service.Apply(deadline());
    ASSERT_TRUE(applied.ok()) << applied.error().text();
    EXPECT_EQ(readText(service.TargetPath), readText(*tmp_ / "payload/node_agent"));
    // This separate Installer knows just the install root, so 1.1.0 has to come from what is
    // recorded there.
    EXPECT_EQ((Installer{service.InstallRoot, ""}.Status().value().ProductVersion), "1.1.0");

    // With 1.1.0 as the running version, the same release must no longer count as an update.
    Service again = service;
    again.CurrentVersion = "1.1.0";
    auto check = again.Check(deadline());
    ASSERT_TRUE(check.ok()) << check.error().text();
    EXPECT_FALSE(check.value().Available);
}

}  // namespace
}  // namespace update
