/*
 * Verifies and creates detached release signatures: ECDSA over SHA-256, stored as base64 text.
 * VerifyManifestSignature takes a PEM chain with the leaf first, checks the leaf's own properties
 * and platform, builds a path to the given roots and only then checks the manifest bytes with the
 * leaf's key. SignManifestFile is the producing side and shares parseCertificateChain, so both
 * demand the same chain layout. OpenSSL keeps its errors in a queue per thread, which is read or
 * cleared after failures so that old entries do not turn up in later messages.
 */
#include "update/signature.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/asn1.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>


#include "update/build_settings.h"
#include "update/paths.h"
#include "update/pem.h"
#include "update/state.h"

namespace update {

namespace {

// Lets unique_ptr release the key through OpenSSL, on early returns as well.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reports the oldest queued error and clears the rest. Call it straight after the failure, before
// another OpenSSL call or a clear changes the queue.
std::string opensslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "openssl: unknown failure";
    }
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

// Hands ownership to the returned pointer; the caller must not free x afterwards.
X509Ptr takeX509(X509* x)
{
    return X509Ptr(x, X509_free);
}

// Compares the curve by name and accepts both common names for it. A null key, a key of another
// type or one whose group has no name counts as not P-256.
bool isP256(EVP_PKEY* key)
{
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) {
        return false;
    }
    char name[64] = {};
    size_t len = 0;
    if (EVP_PKEY_get_group_name(key, name, sizeof name, &len) != 1) {
        return false;
    }
    return std::string_view(name, len) == "prime256v1" || std::string_view(name, len) == "P-256";
}

// The 1 restricts the input to dotted numbers, without names. The caller must free the result;
// null means that the text did not parse.
ASN1_OBJECT* objectFor(std::string_view dotted)
{
    return OBJ_txt2obj(std::string(dotted).c_str(), 1);
}

// Checks the pattern of lead and continuation bytes. The top bits of the first byte give the
// length: 0xC3 shifted right by 5 is 6, so two bytes, and the second must begin with the bits 10.
// A stray continuation byte or a sequence cut off by the end fails; empty text passes.
bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

}  // namespace

std::string_view builtInRootPem()
{
    return kBuiltInSystemRootPem;
}

std::string_view releaseSigningOid()
{
    return kReleaseSigningOid;
}

std::string_view platformOid()
{
    return kPlatformOid;
}

// Blocks that are not certificates or do not parse are skipped, so the pool can come back empty
// but not null. SystemRootPool turns the empty case into an error.
TrustPoolPtr poolFromPem(std::string_view pem)
{
    auto pool = std::make_shared<TrustPool>();
    std::string_view rest = pem;
    while (auto block = pemDecode(rest)) {
        if (block->type != "CERTIFICATE") {
            continue;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(block->bytes.data());
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(block->bytes.size()));
        if (x == nullptr) {
            ERR_clear_error();
            continue;
        }
        pool->roots.push_back(takeX509(x));
    }
    return pool;
}

Result<TrustPoolPtr> SystemRootPool()
{
    auto pool = poolFromPem(builtInRootPem());
    if (pool->roots.empty()) {
        return Error("内置 System Root CA 无效");
    }
    return pool;
}

// Stricter than poolFromPem: one certificate that does not parse fails the whole chain. The order
// of the text is kept, and callers rely on the first entry being the leaf.
Result<std::vector<X509Ptr>> parseCertificateChain(std::string_view chain)
{
    std::vector<X509Ptr> certs;
    std::string_view rest = chain;
    while (auto block = pemDecode(rest)) {
        if (block->type != "CERTIFICATE") {
            continue;
        }
        const auto* begin = reinterpret_cast<const unsigned char*>(block->bytes.data());
        // d2i_X509 advances p while begin stays put, so a p short of the end reveals extra bytes
        // after the certificate.
        const auto* p = begin;
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(block->bytes.size()));
        if (x == nullptr) {
            return Error("解析发布签名证书链: x509: " + opensslError());
        }
        if (p != begin + block->bytes.size()) {
            X509_free(x);
            return Error("解析发布签名证书链: x509: trailing data");
        }
        certs.push_back(takeX509(x));
    }
    if (certs.size() < 2) {
        return Error("发布签名证书链至少需要 Leaf 和中间 CA");
    }
    return certs;
}

// True if the certificate's extended key usages include releaseSigningOid. A certificate without
// that extension gives false, as does an OID text that does not parse, and the caller then refuses
// the leaf.
bool hasUnknownExtKeyUsage(X509* cert)
{
    auto* eku = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
    if (eku == nullptr) {
        ERR_clear_error();
        return false;
    }
    ASN1_OBJECT* want = objectFor(releaseSigningOid());
    bool found = false;
    for (int i = 0; want != nullptr && i < sk_ASN1_OBJECT_num(eku); ++i) {
        if (OBJ_cmp(sk_ASN1_OBJECT_value(eku, i), want) == 0) {
            found = true;
            break;
        }
    }
    ASN1_OBJECT_free(want);
    EXTENDED_KEY_USAGE_free(eku);
    return found;
}

// Finds the extension by platformOid, decodes the one ASN.1 string in it and returns the text
// trimmed. A missing extension, another ASN.1 type, malformed text and an empty value are all
// errors, so a caller never receives an empty platform.
Result<std::string> certificatePlatform(X509* cert)
{
    ASN1_OBJECT* want = objectFor(platformOid());
    // Borrowed from cert, so it is not freed here. The first match wins.
    X509_EXTENSION* ext = nullptr;
    for (int i = 0; want != nullptr && i < X509_get_ext_count(cert); ++i) {
        X509_EXTENSION* e = X509_get_ext(cert, i);
        if (OBJ_cmp(X509_EXTENSION_get_object(e), want) == 0) {
            ext = e;
            break;
        }
    }
    ASN1_OBJECT_free(want);
    if (ext == nullptr) {
        return Error("发布签名 Leaf 缺少平台扩展");
    }
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
    const unsigned char* begin = ASN1_STRING_get0_data(data);
    const unsigned char* p = begin;
    const long len = ASN1_STRING_length(data);
    ASN1_TYPE* value = d2i_ASN1_TYPE(nullptr, &p, len);
    if (value == nullptr) {
        ERR_clear_error();
        return Error("发布签名 Leaf 的平台扩展无效");
    }
    const int type = ASN1_TYPE_get(value);
    // Bytes left over after the decoded value make the extension invalid.
    const bool consumed = p == begin + len;
    std::string text;
    bool ok = consumed;
    if (ok && (type == V_ASN1_UTF8STRING || type == V_ASN1_PRINTABLESTRING || type == V_ASN1_IA5STRING ||
               type == V_ASN1_NUMERICSTRING || type == V_ASN1_T61STRING)) {
        const ASN1_STRING* s = value->value.asn1_string;
        text.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                    static_cast<size_t>(ASN1_STRING_length(s)));
        // PrintableString, IA5String and NumericString are ASCII types, so a byte of 0x80 or above
        // is refused. T61String is treated like UTF8String and only has to pass the UTF-8 check.
        if (type != V_ASN1_UTF8STRING && type != V_ASN1_T61STRING) {
            for (unsigned char c : text) {
                ok = ok && c < 0x80;
            }
        }
        ok = ok && validUtf8(text);
    } else if (ok && type == V_ASN1_BMPSTRING) {
        // BMPString stores two bytes per character and must be converted. OpenSSL allocates the
        // buffer; freeing it is harmless if it is still null after a failure.
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, value->value.asn1_string);
        ok = n >= 0;
        if (ok) {
            text.assign(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
        }
        OPENSSL_free(utf8);
    } else {
        ok = false;
    }
    // text holds its own copy by now, so the decoded value can be freed before the success and
    // failure paths part.
    ASN1_TYPE_free(value);
    if (!ok) {
        ERR_clear_error();
        return Error("发布签名 Leaf 的平台扩展无效");
    }
    text = trimSpace(text);
    if (text.empty()) {
        return Error("发布签名 Leaf 的平台扩展为空");
    }
    return text;
}

// The first failing check decides the error. manifest must be the exact bytes received, because
// the signature covers those and not their JSON meaning: reformatting them breaks it. A zero at
// checks certificate validity at the current time, another value at that moment.
Error VerifyManifestSignature(const TrustPool* roots, const std::string& expectedOS, std::string_view manifest,
                              std::string_view signature, std::string_view chain, const Timestamp& at)
{
    if (roots == nullptr) {
        return Error("发布 System Root CA 为空");
    }
    auto certs = parseCertificateChain(chain);
    if (!certs.ok()) {
        return certs.error();
    }
    // Borrowed from certs, which must outlive the uses of leaf and of the public key taken from
    // it.
    X509* leaf = certs.value()[0].get();
    const uint32_t flags = X509_get_extension_flags(leaf);
    // OpenSSL reports all usage bits as set when the extension is absent, so EXFLAG_KUSAGE has to
    // be tested as well; the digitalSignature bit alone would let such a leaf through.
    if ((flags & EXFLAG_CA) != 0 || (flags & EXFLAG_KUSAGE) == 0 ||
        (X509_get_key_usage(leaf) & KU_DIGITAL_SIGNATURE) == 0) {
        return Error("发布签名 Leaf 的 CA/KeyUsage 无效");
    }
    if (!hasUnknownExtKeyUsage(leaf)) {
        return Error("发布签名 Leaf 缺少 Client Release Signing OID");
    }
    auto platform = certificatePlatform(leaf);
    if (!platform.ok()) {
        return platform.error();
    }
    // An exact comparison: a leaf issued for darwin cannot vouch for a linux release, even under
    // the same root.
    if (platform.value() != expectedOS) {
        return Error(format("发布签名 Leaf 平台不匹配: got=%s want=%s", platform.value().c_str(), expectedOS.c_str()));
    }

    X509_STORE* store = X509_STORE_new();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // The store takes its own reference to each root, while the push below only stores a pointer.
    // That is why sk_X509_free releases just the stack and leaves the certificates to certs.
    for (const auto& r : roots->roots) {
        X509_STORE_add_cert(store, r.get());
    }
    // Starts at 1 because the leaf is passed separately. These certificates can help to build a
    // path, but it has to end at one of roots.
    for (size_t i = 1; i < certs.value().size(); ++i) {
        sk_X509_push(untrusted, certs.value()[i].get());
    }
    std::string pathError;
    if (ctx == nullptr || X509_STORE_CTX_init(ctx, store, leaf, untrusted) != 1) {
        pathError = "x509: " + opensslError();
    } else {
        if (!at.isZero()) {
            X509_STORE_CTX_set_time(ctx, 0, static_cast<time_t>(at.unixSeconds));
        }
        if (X509_verify_cert(ctx) != 1) {
            pathError = std::string("x509: ") + X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
        }
    }
    // The context refers to the store and the stack, so it goes first. The error text has already
    // been copied into pathError.
    X509_STORE_CTX_free(ctx);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    ERR_clear_error();
    if (!pathError.empty()) {
        return Error("验证发布签名证书链: " + pathError);
    }

    // The key is lent by the leaf and must not be freed here.
    EVP_PKEY* key = X509_get0_pubkey(leaf);
    if (!isP256(key)) {
        return Error("发布签名 Leaf 必须使用 P-256 公钥");
    }
    // Trimming drops the newline that SignManifestFile adds after the base64 text.
    const auto der = base64Decode(trimSpace(signature));
    if (!der || der->empty()) {
        return Error("发布清单签名格式无效");
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // Only a result of 1 means a match. Zero and negative results, which stand for a wrong
    // signature or an internal error, are all treated as not verified.
    const bool ok = md != nullptr && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(der->data()), der->size(),
                                     reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size()) == 1;
    EVP_MD_CTX_free(md);
    ERR_clear_error();
    if (!ok) {
        return Error("发布清单签名验证失败");
    }
    return {};
}

namespace {

// Uses the first PEM block, whatever its type label, and tries two encodings in turn: the plain EC
// private key form, then PKCS#8.
Result<PkeyPtr> loadECDSAPrivateKey(const std::string& path)
{
    auto data = readFile(path);
    if (!data.ok()) {
        return wrap("读取发布签名私钥", data.error());
    }
    std::string_view rest = data.value();
    auto block = pemDecode(rest);
    if (!block) {
        return Error("发布签名私钥不是 PEM");
    }
    const auto* p = reinterpret_cast<const unsigned char*>(block->bytes.data());
    const long len = static_cast<long>(block->bytes.size());
    if (EC_KEY* ec = d2i_ECPrivateKey(nullptr, &p, len)) {
        PkeyPtr key(EVP_PKEY_new());
        // Passes ownership of ec to the key, so ec is not freed separately.
        EVP_PKEY_assign_EC_KEY(key.get(), ec);
        return key;
    }
    // Clears the first attempt's error, which would otherwise be reported as the cause if the
    // second attempt fails too.
    ERR_clear_error();
    p = reinterpret_cast<const unsigned char*>(block->bytes.data());
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, len);
    if (info == nullptr) {
        return Error("解析发布签名私钥: x509: " + opensslError());
    }
    PkeyPtr key(EVP_PKCS82PKEY(info));
    PKCS8_PRIV_KEY_INFO_free(info);
    if (!key) {
        return Error("解析发布签名私钥: x509: " + opensslError());
    }
    if (!isP256(key.get())) {
        return Error("发布签名私钥必须是 P-256");
    }
    return key;
}

}  // namespace

// All input is read and checked before anything is written, so a failure up to and including the
// signing leaves an existing signature file as it was. The leaf's usages, its platform and its
// path to a root are judged by VerifyManifestSignature, not here.
Error SignManifestFile(const std::string& privateKeyPath, const std::string& chainPath,
                       const std::string& manifestPath, const std::string& signaturePath)
{
    auto key = loadECDSAPrivateKey(privateKeyPath);
    if (!key.ok()) {
        return key.error();
    }
    auto chainBytes = readFile(chainPath);
    if (!chainBytes.ok()) {
        return wrap("读取发布签名证书链", chainBytes.error());
    }
    auto certs = parseCertificateChain(chainBytes.value());
    if (!certs.ok()) {
        return certs.error();
    }
    // Compares the public parts. A key that does not belong to the leaf would produce a signature
    // that verification with the leaf's key refuses.
    EVP_PKEY* leafKey = X509_get0_pubkey(certs.value()[0].get());
    if (leafKey == nullptr || EVP_PKEY_get_base_id(leafKey) != EVP_PKEY_EC ||
        EVP_PKEY_eq(leafKey, key.value().get()) != 1) {
        ERR_clear_error();
        return Error("发布签名私钥与 Leaf 证书不匹配");
    }
    auto manifest = readFile(manifestPath);
    if (!manifest.ok()) {
        return wrap("读取发布清单", manifest.error());
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t sigLen = 0;
    std::string sig;
    // The first EVP_DigestSign gets no buffer and only reports the greatest possible length.
    // DER-encoded ECDSA signatures vary in size, for P-256 up to 72 bytes, so the second call
    // stores the real length and sig is cut to it.
    bool ok = md != nullptr && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key.value().get()) == 1 &&
              EVP_DigestSign(md, nullptr, &sigLen,
                             reinterpret_cast<const unsigned char*>(manifest.value().data()),
                             manifest.value().size()) == 1;
    if (ok) {
        sig.resize(sigLen);
        ok = EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &sigLen,
                            reinterpret_cast<const unsigned char*>(manifest.value().data()),
                            manifest.value().size()) == 1;
        sig.resize(sigLen);
    }
    EVP_MD_CTX_free(md);
    if (!ok) {
        return Error("签署发布清单: " + opensslError());
    }
    return writeFileAtomic(signaturePath, base64Encode(sig) + "\n", 0644);
}

}  // namespace update
