/*
 * Runs Downloader against a local HTTPS server and checks error texts, bytes on disk and the
 * requests the server recorded. The fixture serves a 5000-byte payload as /a.bin and describes it
 * in artifact_; tests then plant a ".part" file, change the server's behaviour or alter the
 * declared values before calling. Exact texts are compared in many places, so rewording a message
 * in the downloader breaks tests here.
 */
#include "update/download.h"

#include <gtest/gtest.h>

#include "testing/https_server.h"
#include "testing/release_fixture.h"
#include "update/version.h"

namespace update {
namespace {

using namespace updater_testing;
using Behaviour = HttpsServer::Behaviour;

// Each test gets its own folder, server and payload; only pki_ is shared, created before the first
// test and deleted after the last.
class UpdaterDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = new TestPki(); }
    static void TearDownTestSuite()
    {
        delete pki_;
        pki_ = nullptr;
    }

    void SetUp() override
    {
        writeText(tmp_ / "ca.pem", pki_->root.certPem());
        server_ = std::make_unique<HttpsServer>(tmp_ / "www", makeServer(pki_->root), tmp_.path());
        dl_.Client.caFile = tmp_ / "ca.pem";
        payload_.resize(5000);
        for (size_t i = 0; i < payload_.size(); ++i) {
            // The pattern repeats every 26 bytes, so a resumed piece joined at a wrong place
            // usually shows: byte 1000 must be 'm', since 1000 % 26 is 12.
            payload_[i] = static_cast<char>('a' + i % 26);
        }
        writeText(tmp_ / "www/a.bin", payload_);
        artifact_.Component = "deskui";
        artifact_.Purpose = "installer";
        artifact_.OS = "linux";
        artifact_.Arch = "amd64";
        artifact_.PackageType = "dmg";
        artifact_.URL = server_->baseUrl() + "/a.bin";
        artifact_.SHA256 = sha256Hex(payload_);
        artifact_.Size = static_cast<int64_t>(payload_.size());
    }

    std::string dest() const { return tmp_ / "downloads/r1/product.dmg"; }
    std::string part() const { return dest() + ".part"; }

    static TestPki* pki_;
    // Members are destroyed in reverse order, so the server goes away before the folder it serves
    // from.
    TempDir tmp_;
    std::unique_ptr<HttpsServer> server_;
    Downloader dl_;
    std::string payload_;
    Artifact artifact_;
    // Starts when the test object is built, so the 30 seconds cover the whole test and not each
    // request.
    Deadline deadline_ = Deadline::after(std::chrono::seconds(30));
};

TestPki* UpdaterDownloadTest::pki_ = nullptr;

TEST_F(UpdaterDownloadTest, ReadSmallHonoursTheLimitExactly)
{
    writeText(tmp_ / "www/v", "0123456789");
    // Ten bytes fit a limit of 10 and exceed one of 9, with the same result over HTTPS and from a
    // file.
    EXPECT_EQ(dl_.ReadSmall(deadline_, server_->baseUrl() + "/v", 10).value(), "0123456789");
    EXPECT_EQ(dl_.ReadSmall(deadline_, server_->baseUrl() + "/v", 9).error().text(), "远端元数据超过大小限制");
    EXPECT_EQ(dl_.ReadSmall(deadline_, "file://" + tmp_ / "www/v", 10).value(), "0123456789");
    EXPECT_EQ(dl_.ReadSmall(deadline_, "file://" + tmp_ / "www/v", 9).error().text(), "远端元数据超过大小限制");
    EXPECT_EQ(dl_.ReadSmall(deadline_, "file://" + tmp_ / "www/v", 0).error().text(), "元数据大小限制无效");
    EXPECT_EQ(dl_.ReadSmall(deadline_, "file://" + tmp_ / "www/v", kMaxMetadataBytes + 1).error().text(),
              "元数据大小限制无效");
}

TEST_F(UpdaterDownloadTest, ReadSmallRefusesOtherAnswersAndSchemes)
{
    EXPECT_EQ(dl_.ReadSmall(deadline_, server_->baseUrl() + "/missing", 100).error().text(), "元数据服务返回 HTTP 404");
    writeText(tmp_ / "www/nm", "x");
    // This status comes without a body, so the write callback never runs and the status must be
    // picked up after the transfer.
    server_->setStatus("/nm", 304);
    EXPECT_EQ(dl_.ReadSmall(deadline_, server_->baseUrl() + "/nm", 100).error().text(), "元数据服务返回 HTTP 304");
    EXPECT_EQ(dl_.ReadSmall(deadline_, "ftp://host/x", 100).error().text(), "元数据 URL 只允许 HTTPS 或 file");
    // The scheme is refused before any connection is tried, so nothing needs to listen on that
    // port.
    EXPECT_EQ(dl_.ReadSmall(deadline_, "http://127.0.0.1:1/x", 100).error().text(), "元数据 URL 只允许 HTTPS 或 file");
    EXPECT_TRUE(dl_.ReadSmall(deadline_, "file:///no/such/file", 100).error().text().starts_with("打开本地元数据: "));
    // "%zz" is not a valid percent escape, so the URL fails to parse and no request is made.
    EXPECT_TRUE(dl_.ReadSmall(deadline_, "https://x/%zz", 100).error().text().starts_with("解析元数据 URL: "));
    // A server whose certificate the client does not trust is a transport failure.
    Downloader untrusting;
    // The payload is plain letters and holds no certificate, so it cannot serve as a CA file.
    untrusting.Client.caFile = tmp_ / "www/a.bin";
    EXPECT_TRUE(untrusting.ReadSmall(deadline_, server_->baseUrl() + "/v", 100).error().text().starts_with("下载元数据: "));
}

TEST_F(UpdaterDownloadTest, FullDownloadIsVerifiedAndCommitted)
{
    artifact_.SHA256 = toLower(artifact_.SHA256);
    // The digest is turned to upper case to show that its comparison ignores case.
    for (char& c : artifact_.SHA256) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(readText(dest()), payload_);
    EXPECT_FALSE(exists(part()));
    EXPECT_EQ(server_->rangesFor("/a.bin"), std::vector<std::string>{""});
}

TEST_F(UpdaterDownloadTest, ResumesFromThePartialFile)
{
    writeText(part(), payload_.substr(0, 1000), 0600);
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(readText(dest()), payload_);
    EXPECT_EQ(server_->rangesFor("/a.bin"), std::vector<std::string>{"bytes=1000-"});

    // A server that ignores the range answers 200: the file is rewritten from its start.
    server_->setBehaviour("/a.bin", Behaviour::ignoreRange);
    // The first download renamed its part away, so a new one has to be planted before the range
    // can be ignored.
    writeText(part(), payload_.substr(0, 1000), 0600);
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(readText(dest()), payload_);
}

TEST_F(UpdaterDownloadTest, PartialOfFullSizeNeedsNoRequestAndOversizedRestarts)
{
    writeText(part(), payload_, 0600);
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    // The complete part is only hashed and renamed, without contacting the server.
    EXPECT_EQ(server_->requestCount("/a.bin"), 0);
    // 5004 bytes exceed the declared 5000, so the part is deleted and the single request asks for
    // the whole file.
    writeText(part(), payload_ + "junk", 0600);
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(server_->rangesFor("/a.bin"), std::vector<std::string>{""});
}

TEST_F(UpdaterDownloadTest, FailuresKeepOrDeleteThePartialFileAsTheyShould)
{
    // 416 keeps the partial file for a later attempt.
    writeText(part(), payload_.substr(0, 1000), 0600);
    server_->setStatus("/a.bin", 416);
    EXPECT_EQ(dl_.DownloadArtifact(deadline_, dest(), artifact_).text(), "制品服务返回 HTTP 416");
    // The refused status never opened the part, so its 1000 bytes are untouched.
    EXPECT_EQ(readText(part()).size(), 1000u);
}

TEST_F(UpdaterDownloadTest, ABrokenConnectionResumesOnTheNextAttempt)
{
    server_->setBehaviour("/a.bin", Behaviour::breakMidway);
    const Error first = dl_.DownloadArtifact(deadline_, dest(), artifact_);
    EXPECT_TRUE(first.text().starts_with("写入暂存制品: ")) << first.text();
    // How much arrives before the break is not fixed, so the test only requires some but not all,
    // and uses the measured length for the range expected later.
    const size_t kept = readText(part()).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, payload_.size());
    server_->setBehaviour("/a.bin", Behaviour::normal);
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(readText(dest()), payload_);
    EXPECT_EQ(server_->rangesFor("/a.bin").back(), "bytes=" + std::to_string(kept) + "-");
}

TEST_F(UpdaterDownloadTest, ContentBeyondOrShortOfTheDeclaredSizeIsRefused)
{
    server_->setBehaviour("/a.bin", Behaviour::extraByte);
    EXPECT_EQ(dl_.DownloadArtifact(deadline_, dest(), artifact_).text(), "制品响应超过清单声明大小");
    EXPECT_FALSE(exists(part()));
    server_->setBehaviour("/a.bin", Behaviour::shortBody);
    // The transfer itself succeeds with 2500 bytes; the size check afterwards refuses them and
    // removes the part.
    EXPECT_EQ(dl_.DownloadArtifact(deadline_, dest(), artifact_).text(), "制品大小不匹配: want=5000 got=2500");
    EXPECT_FALSE(exists(part()));
    server_->setBehaviour("/a.bin", Behaviour::normal);
    // The size now matches and only the digest differs, so the failure comes from the hash
    // comparison.
    artifact_.SHA256 = sha256Hex("other");
    EXPECT_EQ(dl_.DownloadArtifact(deadline_, dest(), artifact_).text(), "制品 SHA-256 不匹配");
    EXPECT_FALSE(exists(part()));
    EXPECT_FALSE(exists(dest()));
}

TEST_F(UpdaterDownloadTest, FileUrlsAreCopiedWholeButBounded)
{
    artifact_.URL = "file://" + tmp_ / "www/a.bin";
    ASSERT_FALSE(dl_.DownloadArtifact(deadline_, dest(), artifact_));
    EXPECT_EQ(readText(dest()), payload_);
    writeText(tmp_ / "www/a.bin", payload_ + std::string(100000, 'z'));
    // The source has 105000 bytes, but copying stops one past the declared size, hence 5001.
    EXPECT_EQ(dl_.DownloadArtifact(deadline_, dest(), artifact_).text(), "制品大小不匹配: want=5000 got=5001");
    artifact_.URL = "file://" + tmp_ / "www/none.bin";
    EXPECT_TRUE(dl_.DownloadArtifact(deadline_, dest(), artifact_).text().starts_with("打开本地制品: "));
}

TEST_F(UpdaterDownloadTest, TheRunDeadlineEndsARequest)
{
    // A negative duration gives a deadline already past, so the request ends before libcurl
    // contacts the server.
    const Deadline past = Deadline::after(std::chrono::nanoseconds(-1));
    writeText(tmp_ / "www/v", "r1");
    EXPECT_TRUE(dl_.ReadSmall(past, server_->baseUrl() + "/v", 10).error().isDeadline());
}

}  // namespace
}  // namespace update
