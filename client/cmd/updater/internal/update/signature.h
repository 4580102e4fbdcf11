#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "update/error.h"
#include "update/timestamp.h"

typedef struct x509_st X509;

namespace update {

using X509Ptr = std::shared_ptr<X509>;

// The anchors that a manifest's certificate chain must reach.
struct TrustPool final {
    std::vector<X509Ptr> roots;
};
using TrustPoolPtr = std::shared_ptr<const TrustPool>;

// The build's System Root CA and the two private object identifiers of release leaves.
[[nodiscard]] std::string_view builtInRootPem();
[[nodiscard]] std::string_view releaseSigningOid();
[[nodiscard]] std::string_view platformOid();

[[nodiscard]] Result<TrustPoolPtr> SystemRootPool();
// Every PEM certificate of the text; the pool is empty when there is none.
[[nodiscard]] TrustPoolPtr poolFromPem(std::string_view pem);

// A zero time verifies at the current time.
[[nodiscard]] Error VerifyManifestSignature(const TrustPool* roots, const std::string& expectedOS,
                                            std::string_view manifest, std::string_view signature,
                                            std::string_view chain, const Timestamp& at);
[[nodiscard]] Error SignManifestFile(const std::string& privateKeyPath, const std::string& chainPath,
                                     const std::string& manifestPath, const std::string& signaturePath);

[[nodiscard]] Result<std::vector<X509Ptr>> parseCertificateChain(std::string_view chain);
[[nodiscard]] Result<std::string> certificatePlatform(X509* cert);
[[nodiscard]] bool hasUnknownExtKeyUsage(X509* cert);

}  // namespace update
