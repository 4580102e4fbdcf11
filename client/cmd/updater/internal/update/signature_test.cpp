#include "update/signature.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "testing/release_fixture.h"
#include "update/pem.h"

namespace update {
namespace {

using namespace updater_testing;

class UpdaterSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = new TestPki(); }
    static void TearDownTestSuite()
    {
        delete pki_;
        pki_ = nullptr;
    }

    // Signs the bytes through the sign operation with the given key and chain.
    std::string sign(const std::string& manifest, const std::string& keyPem, const std::string& chain)
    {
        writeText(tmp_ / "m.json", manifest);
        writeText(tmp_ / "key.pem", keyPem, 0600);
        writeText(tmp_ / "chain.pem", chain);
        const Error err = SignManifestFile(tmp_ / "key.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig");
        EXPECT_FALSE(err) << err.text();
        return readText(tmp_ / "m.sig");
    }

    Error verify(const Identity& leaf, const std::string& os = "linux", const TrustPool* pool = nullptr,
                 const Timestamp& at = {})
    {
        const std::string chain = pki_->chainPem(leaf);
        const std::string sig = sign(manifest_, leaf.keyPemPkcs8(), chain);
        auto roots = poolFromPem(pki_->root.certPem());
        return VerifyManifestSignature(pool != nullptr ? pool : roots.get(), os, manifest_, sig, chain, at);
    }

    static TestPki* pki_;
    TempDir tmp_;
    std::string manifest_ = "{\"schema_version\":1}\n";
};

TestPki* UpdaterSignatureTest::pki_ = nullptr;

TEST_F(UpdaterSignatureTest, AValidChainVerifiesAndOneChangedByteDoesNot)
{
    const std::string chain = pki_->chainPem(pki_->leaf) + pki_->root.certPem();
    const std::string sig = sign(manifest_, pki_->leaf.keyPemSec1(), chain);
    EXPECT_TRUE(sig.ends_with("\n"));
    auto roots = poolFromPem(pki_->root.certPem());
    EXPECT_FALSE(VerifyManifestSignature(roots.get(), "linux", manifest_, sig, chain, {}));
    std::string changed = manifest_;
    changed[3] ^= 1;
    EXPECT_EQ(VerifyManifestSignature(roots.get(), "linux", changed, sig, chain, {}).text(), "发布清单签名验证失败");
    // Line breaks inside and around the base64 text are ignored.
    std::string wrapped = "\n" + sig.substr(0, 20) + "\r\n" + sig.substr(20) + "\n\n";
    EXPECT_FALSE(VerifyManifestSignature(roots.get(), "linux", manifest_, wrapped, chain, {}));
    EXPECT_EQ(VerifyManifestSignature(roots.get(), "linux", manifest_, " \n", chain, {}).text(), "发布清单签名格式无效");
    EXPECT_EQ(VerifyManifestSignature(roots.get(), "linux", manifest_, "@@@@", chain, {}).text(),
              "发布清单签名格式无效");
    EXPECT_EQ(VerifyManifestSignature(nullptr, "linux", manifest_, sig, chain, {}).text(), "发布 System Root CA 为空");
}

TEST_F(UpdaterSignatureTest, ChainFileRules)
{
    auto roots = poolFromPem(pki_->root.certPem());
    const std::string sig = sign(manifest_, pki_->leaf.keyPemPkcs8(), pki_->chainPem(pki_->leaf));
    EXPECT_EQ(VerifyManifestSignature(roots.get(), "linux", manifest_, sig, pki_->leaf.certPem(), {}).text(),
              "发布签名证书链至少需要 Leaf 和中间 CA");
    // A private key block between the certificates is skipped.
    const std::string mixed = pki_->leaf.certPem() + pki_->leaf.keyPemPkcs8() + pki_->platformCA.certPem();
    EXPECT_FALSE(VerifyManifestSignature(roots.get(), "linux", manifest_, sig, mixed, {}));
    const std::string broken = pki_->leaf.certPem() + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    EXPECT_TRUE(VerifyManifestSignature(roots.get(), "linux", manifest_, sig, broken, {})
                    .text()
                    .starts_with("解析发布签名证书链: "));
}

TEST_F(UpdaterSignatureTest, LeafChecksComeInOrder)
{
    struct Case {
        LeafOptions options;
        std::string os;
        std::string message;
    };
    LeafOptions ca;
    ca.isCA = true;
    LeafOptions noDigital;
    noDigital.digitalSignature = false;
    LeafOptions codeSigningOnly;
    codeSigningOnly.releasePurpose = false;
    codeSigningOnly.codeSigning = true;
    LeafOptions darwin;
    darwin.platform = "darwin";
    LeafOptions noPlatform;
    noPlatform.platform.reset();
    LeafOptions blank;
    blank.platform = "   ";
    LeafOptions notAString;
    notAString.platform = std::string("\x02\x01\x05", 3);
    notAString.rawPlatformValue = true;
    LeafOptions trailing;
    trailing.platform = std::string("\x0c\x05linux\x00", 8);
    trailing.rawPlatformValue = true;
    LeafOptions expired;
    expired.notBeforeSeconds = -10L * 86400;
    expired.notAfterSeconds = -86400;
    LeafOptions p384;
    p384.curve = 715;
    const std::vector<Case> cases = {
        {ca, "linux", "发布签名 Leaf 的 CA/KeyUsage 无效"},
        {noDigital, "linux", "发布签名 Leaf 的 CA/KeyUsage 无效"},
        {codeSigningOnly, "linux", "发布签名 Leaf 缺少 Client Release Signing OID"},
        {darwin, "linux", "发布签名 Leaf 平台不匹配: got=darwin want=linux"},
        {noPlatform, "linux", "发布签名 Leaf 缺少平台扩展"},
        {blank, "linux", "发布签名 Leaf 的平台扩展为空"},
        {notAString, "linux", "发布签名 Leaf 的平台扩展无效"},
        {trailing, "linux", "发布签名 Leaf 的平台扩展无效"},
        {expired, "linux", "验证发布签名证书链: "},
        {p384, "linux", "发布签名 Leaf 必须使用 P-256 公钥"},
    };
    for (const auto& c : cases) {
        const Identity leaf = makeLeaf(pki_->platformCA, c.options);
        const std::string chain = pki_->chainPem(leaf);
        // P-384 keys sign through SEC 1 (the sign tool takes any named curve there).
        const std::string sig = sign(manifest_, leaf.keyPemSec1(), chain);
        auto roots = poolFromPem(pki_->root.certPem());
        const std::string text = VerifyManifestSignature(roots.get(), c.os, manifest_, sig, chain, {}).text();
        EXPECT_TRUE(text.starts_with(c.message)) << text << " / " << c.message;
    }
    LeafOptions padded;
    padded.platform = " linux ";
    padded.platformStringType = 19;
    EXPECT_FALSE(verify(makeLeaf(pki_->platformCA, padded)));
}

TEST_F(UpdaterSignatureTest, PathEndsAtTheGivenRootAndTime)
{
    const Identity otherRoot = makeRoot("Other Root");
    const Identity otherCA = makeIntermediate(otherRoot, "Other Platform CA");
    const Identity foreignLeaf = makeLeaf(otherCA, LeafOptions{});
    const std::string chain = foreignLeaf.certPem() + otherCA.certPem();
    const std::string sig = sign(manifest_, foreignLeaf.keyPemPkcs8(), chain);
    auto ours = poolFromPem(pki_->root.certPem());
    EXPECT_TRUE(VerifyManifestSignature(ours.get(), "linux", manifest_, sig, chain, {})
                    .text()
                    .starts_with("验证发布签名证书链: "));
    auto theirs = poolFromPem(otherRoot.certPem());
    EXPECT_FALSE(VerifyManifestSignature(theirs.get(), "linux", manifest_, sig, chain, {}));
    // The verification time is the one given.
    Timestamp past = Timestamp::nowUtc();
    past.unixSeconds -= 5L * 86400;
    EXPECT_TRUE(verify(pki_->leaf, "linux", nullptr, past).text().starts_with("验证发布签名证书链: "));
}

TEST_F(UpdaterSignatureTest, SignRefusesMismatchedKeysAndKeepsTheOldSignature)
{
    writeText(tmp_ / "m.sig", "old\n");
    writeText(tmp_ / "m.json", manifest_);
    writeText(tmp_ / "chain.pem", pki_->chainPem(pki_->leaf));
    const Identity other = makeLeaf(pki_->platformCA, LeafOptions{});
    writeText(tmp_ / "key.pem", other.keyPemPkcs8(), 0600);
    EXPECT_EQ(SignManifestFile(tmp_ / "key.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig").text(),
              "发布签名私钥与 Leaf 证书不匹配");
    EXPECT_EQ(readText(tmp_ / "m.sig"), "old\n");

    writeText(tmp_ / "key.pem", "not a key", 0600);
    EXPECT_EQ(SignManifestFile(tmp_ / "key.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig").text(),
              "发布签名私钥不是 PEM");
    writeText(tmp_ / "key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", 0600);
    EXPECT_TRUE(SignManifestFile(tmp_ / "key.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig")
                    .text()
                    .starts_with("解析发布签名私钥: "));
    LeafOptions p384;
    p384.curve = 715;
    writeText(tmp_ / "key.pem", makeLeaf(pki_->platformCA, p384).keyPemPkcs8(), 0600);
    EXPECT_EQ(SignManifestFile(tmp_ / "key.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig").text(),
              "发布签名私钥必须是 P-256");
    EXPECT_TRUE(SignManifestFile(tmp_ / "missing.pem", tmp_ / "chain.pem", tmp_ / "m.json", tmp_ / "m.sig")
                    .text()
                    .starts_with("读取发布签名私钥: "));

    // Two signatures of the same bytes differ and both verify.
    const std::string a = sign(manifest_, pki_->leaf.keyPemPkcs8(), pki_->chainPem(pki_->leaf));
    const std::string b = sign(manifest_, pki_->leaf.keyPemPkcs8(), pki_->chainPem(pki_->leaf));
    EXPECT_NE(a, b);
    auto roots = poolFromPem(pki_->root.certPem());
    EXPECT_FALSE(VerifyManifestSignature(roots.get(), "linux", manifest_, a, pki_->chainPem(pki_->leaf), {}));
    EXPECT_FALSE(VerifyManifestSignature(roots.get(), "linux", manifest_, b, pki_->chainPem(pki_->leaf), {}));
}

TEST(UpdaterSystemRootPool, HoldsTheBuiltInRoot)
{
    auto pool = SystemRootPool();
    ASSERT_TRUE(pool.ok());
    ASSERT_EQ(pool.value()->roots.size(), 1u);
    EXPECT_EQ(X509_check_ca(pool.value()->roots[0].get()), 1);
    EXPECT_TRUE(poolFromPem("no certificates here")->roots.empty());
}

}  // namespace
}  // namespace update
