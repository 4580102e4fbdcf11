#pragma once

#include <memory>
#include <optional>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace updater_testing {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::shared_ptr<EVP_PKEY>;
using Cert = std::shared_ptr<X509>;

struct Identity {
    Cert cert;
    Key key;

    [[nodiscard]] std::string certPem() const;
    [[nodiscard]] std::string keyPemSec1() const;
    [[nodiscard]] std::string keyPemPkcs8() const;
};

struct LeafOptions {
    bool releasePurpose = true;        // the release-signing extended key usage
    bool codeSigning = false;          // the standard code-signing usage as well
    std::optional<std::string> platform = std::string("linux");
    int platformStringType = 12;       // DER tag: 12 UTF8String, 19 PrintableString, 22 IA5String
    bool rawPlatformValue = false;     // platform holds raw DER bytes instead of a string
    bool isCA = false;
    bool digitalSignature = true;
    int curve = 415;                   // NID_X9_62_prime256v1; 715 is secp384r1
    long notBeforeSeconds = -3600;
    long notAfterSeconds = 30L * 86400;
};

[[nodiscard]] Key newEcKey(int curveNid = 415);
[[nodiscard]] Identity makeRoot(const std::string& name);
[[nodiscard]] Identity makeIntermediate(const Identity& issuer, const std::string& name);
[[nodiscard]] Identity makeLeaf(const Identity& issuer, const LeafOptions& options);
// A TLS server certificate for 127.0.0.1 and localhost.
[[nodiscard]] Identity makeServer(const Identity& issuer);

// The usual three levels: root, platform CA, release leaf for linux.
struct TestPki {
    Identity root = makeRoot("Test System Root CA");
    Identity platformCA = makeIntermediate(root, "Test Platform CA");
    Identity leaf = makeLeaf(platformCA, LeafOptions{});

    [[nodiscard]] std::string chainPem(const Identity& releaseLeaf) const
    {
        return releaseLeaf.certPem() + platformCA.certPem();
    }
};

}  // namespace updater_testing
