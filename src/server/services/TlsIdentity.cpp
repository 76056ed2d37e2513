/*
 * Provides the certificate and key for the TLS listener. ensureSelfSigned() reuses the pair in the
 * data folder or makes a new one, and makeServerContext() loads whichever pair it is given,
 * generated or the operator's, into an OpenSSL context. Both report failure through `error`, with
 * OpenSSL's own reason where there is one.
 */
#include "server/services/TlsIdentity.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace hv::server {

namespace {

// Takes the oldest queued error and clears the rest, so that a later message does not show a stale
// reason.
std::string opensslError(const std::string& what) {
    std::string out = what;
    if (unsigned long code = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        out += std::string(": ") + buf;
    }
    ERR_clear_error();
    return out;
}

// Opens for writing with the given mode from the start (no moment of wider access).
FILE* createPrivate(const std::filesystem::path& path, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return nullptr;
    // The mode given to open() is narrowed by the umask and ignored for a file that already
    // exists, so it is set again here.
    fchmod(fd, mode);
    FILE* f = fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

// The certificate is passed as both issuer and subject, as it signs itself.
bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

}  // namespace

// Both files must exist to be reused; if one is missing, a new pair replaces whatever is there.
bool ensureSelfSigned(const std::filesystem::path& folder, TlsIdentity& out, std::string& error) {
    out.certificate = folder / TlsIdentity::kCertificateFile;
    out.key = folder / TlsIdentity::kKeyFile;
    std::error_code ec;
    if (std::filesystem::is_regular_file(out.certificate, ec) &&
        std::filesystem::is_regular_file(out.key, ec))
        return true;
    std::filesystem::create_directories(folder, ec);
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    if (!pkey) {
        error = opensslError("cannot make a key");
        return false;
    }
    X509* cert = X509_new();
    bool ok = cert != nullptr;
    if (ok) {
        unsigned char serial[16];
        FILE* r = std::fopen("/dev/urandom", "rb");
        ok = r && std::fread(serial, 1, sizeof serial, r) == sizeof serial;
        if (r) std::fclose(r);
        // Clearing the top bit keeps the serial within 16 bytes: a first byte of ff becomes 7f,
        // and no zero byte is needed in front to keep the number positive.
        serial[0] &= 0x7f;
        BIGNUM* bn = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
        ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
        BN_free(bn);
    }
    if (ok) {
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(cert, 2);
        // Valid from an hour ago, for clients whose clocks run a little behind.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 10L * 365 * 24 * 3600);
        X509_set_pubkey(cert, pkey);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("halvicor-server"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        // The extensions go in before the signature, which covers them.
        ok = addExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") &&
             addExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
             X509_sign(cert, pkey, EVP_sha256()) > 0;
    }
    if (!ok) error = opensslError("cannot make the self-signed certificate");
    if (ok) {
        // The key is written first, and the certificate is opened only if that succeeded. fclose()
        // is checked because buffered data may fail to reach the file only then.
        FILE* k = createPrivate(out.key, S_IRUSR | S_IWUSR);
        ok = k && PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (k) ok = std::fclose(k) == 0 && ok;
        FILE* c = ok ? createPrivate(out.certificate, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) : nullptr;
        ok = ok && c && PEM_write_X509(c, cert) == 1;
        if (c) ok = std::fclose(c) == 0 && ok;
        if (!ok) {
            error = "cannot write the certificate or key in " + folder.string() + ": " + std::strerror(errno);
            // Both files go, so that the next start does not take a partial pair for a good one.
            std::filesystem::remove(out.key, ec);
            std::filesystem::remove(out.certificate, ec);
        }
    }
    X509_free(cert);
    EVP_PKEY_free(pkey);
    return ok;
}

// The caller owns the returned context and frees it with SSL_CTX_free; on failure it is freed here
// and null returned.
SSL_CTX* makeServerContext(const TlsIdentity& identity, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = opensslError("cannot start TLS");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx, identity.certificate.c_str()) != 1) {
        error = opensslError("cannot read the certificate " + identity.certificate.string());
    } else if (SSL_CTX_use_PrivateKey_file(ctx, identity.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = opensslError("cannot read the key " + identity.key.string());
    } else if (SSL_CTX_check_private_key(ctx) != 1) {
        error = opensslError("the key does not belong to the certificate");
    } else {
        return ctx;
    }
    SSL_CTX_free(ctx);
    return nullptr;
}

}  // namespace hv::server
