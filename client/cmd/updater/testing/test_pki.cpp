/*
 * Makes EC keys and X.509 certificates in memory, so tests can have their own root, intermediate,
 * release leaf and TLS server identities. Each maker creates a key, fills a certificate through
 * newCert, adds extensions with addExt and signs at the end, because the signature covers
 * everything set before it. An issuer must be complete before it is used, since its name, key and
 * key identifier go into the certificates below it. Serial numbers come from one counter shared by
 * the whole process.
 */
#include "testing/test_pki.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "update/signature.h"

namespace updater_testing {

namespace {

// Takes ownership of the BIO. The data pointer belongs to it, so the text is copied before the BIO
// is freed.
std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    std::string s(data, static_cast<size_t>(len));
    BIO_free(bio);
    return s;
}

long nextSerial()
{
    // The first certificate gets 1001, and later ones count up from there.
    static long serial = 1000;
    return ++serial;
}

// The context needs both certificates: "hash" is computed from the subject's public key, and
// "keyid" is copied from the issuer's subject key identifier. A value OpenSSL cannot parse throws.
void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("extension");
    }
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The validity limits are seconds relative to now: -3600 means valid since an hour ago. The result
// has no issuer and no signature yet.
Cert newCert(const std::string& cn, EVP_PKEY* key, long notBefore, long notAfter)
{
    X509* x = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), nextSerial());
    X509_gmtime_adj(X509_getm_notBefore(x), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), notAfter);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1,
                               0);
    return Cert(x, CertFree{});
}

void signWith(X509* cert, const Identity& issuer)
{
    X509_set_issuer_name(cert, X509_get_subject_name(issuer.cert.get()));
    if (X509_sign(cert, issuer.key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("sign");
    }
}

}  // namespace

Key newEcKey(int curveNid)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, curveNid);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return Key(key, KeyFree{});
}

std::string Identity::certPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert.get());
    return bioText(bio);
}

// The traditional form of an EC key is headed "EC PRIVATE KEY", the PKCS#8 form below "PRIVATE
// KEY". Without a cipher, both are written unencrypted.
std::string Identity::keyPemSec1() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey_traditional(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

std::string Identity::keyPemPkcs8() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

Identity makeRoot(const std::string& name)
{
    Identity id;
    id.key = newEcKey();
    id.cert = newCert(name, id.key.get(), -3600, 3650L * 86400);
    // Subject and issuer are the same name, and the root's own key signs it, which makes it
    // self-signed.
    X509_set_issuer_name(id.cert.get(), X509_get_subject_name(id.cert.get()));
    addExt(id.cert.get(), id.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExt(id.cert.get(), id.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExt(id.cert.get(), id.cert.get(), NID_subject_key_identifier, "hash");
    X509_sign(id.cert.get(), id.key.get(), EVP_sha256());
    return id;
}

Identity makeIntermediate(const Identity& issuer, const std::string& name)
{
    Identity id;
    id.key = newEcKey();
    id.cert = newCert(name, id.key.get(), -3600, 3650L * 86400);
    // pathlen:0 allows leaves below this CA but no further CA.
    addExt(id.cert.get(), issuer.cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExt(id.cert.get(), issuer.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExt(id.cert.get(), issuer.cert.get(), NID_subject_key_identifier, "hash");
    addExt(id.cert.get(), issuer.cert.get(), NID_authority_key_identifier, "keyid");
    signWith(id.cert.get(), issuer);
    return id;
}

Identity makeLeaf(const Identity& issuer, const LeafOptions& o)
{
    Identity id;
    id.key = newEcKey(o.curve);
    id.cert = newCert("Test Release Leaf", id.key.get(), o.notBeforeSeconds, o.notAfterSeconds);
    X509* x = id.cert.get();
    addExt(x, issuer.cert.get(), NID_basic_constraints, o.isCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExt(x, issuer.cert.get(), NID_key_usage, o.digitalSignature ? "critical,digitalSignature" : "critical,keyEncipherment");
    // Both purposes give "<oid>,codeSigning"; with neither, the extension is left out altogether.
    std::string eku;
    if (o.releasePurpose) {
        eku = std::string(update::releaseSigningOid());
    }
    if (o.codeSigning) {
        eku += eku.empty() ? "codeSigning" : ",codeSigning";
    }
    if (!eku.empty()) {
        addExt(x, issuer.cert.get(), NID_ext_key_usage, eku.c_str());
    }
    addExt(x, issuer.cert.get(), NID_authority_key_identifier, "keyid");
    if (o.platform) {
        std::string der;
        // Raw bytes go in untouched, so a test can store any encoding. Otherwise a tag and a
        // one-byte length are put in front: "linux" with tag 12 becomes 0x0c 0x05 and five
        // letters, 7 bytes in all. This short length form covers strings up to 127 bytes.
        if (o.rawPlatformValue) {
            der = *o.platform;
        } else {
            der.push_back(static_cast<char>(o.platformStringType));
            der.push_back(static_cast<char>(o.platform->size()));
            der += *o.platform;
        }
        ASN1_OBJECT* obj = OBJ_txt2obj(std::string(update::platformOid()).c_str(), 1);
        ASN1_OCTET_STRING* data = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(data, reinterpret_cast<const unsigned char*>(der.data()), static_cast<int>(der.size()));
        // The 0 marks the extension as not critical. OpenSSL copies obj and data here, so all
        // three objects are freed below.
        X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, 0, data);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
        ASN1_OCTET_STRING_free(data);
        ASN1_OBJECT_free(obj);
    }
    signWith(x, issuer);
    return id;
}

Identity makeServer(const Identity& issuer)
{
    Identity id;
    id.key = newEcKey();
    id.cert = newCert("127.0.0.1", id.key.get(), -3600, 30L * 86400);
    X509* x = id.cert.get();
    addExt(x, issuer.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExt(x, issuer.cert.get(), NID_key_usage, "critical,digitalSignature");
    addExt(x, issuer.cert.get(), NID_ext_key_usage, "serverAuth");
    // Clients match the address or host name against these entries, so both ways of reaching the
    // local server work.
    addExt(x, issuer.cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    signWith(x, issuer);
    return id;
}

}  // namespace updater_testing
