// The server's TLS certificate and key: the operator's (--cert, --key), or for a local server a
// self-signed one made at the first start in the data folder and kept there (the key readable by the
// owner only). Clients pin the certificate's SHA-256 fingerprint, which the server logs at start.
#pragma once

#include <filesystem>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace hv::server {

struct TlsIdentity {
    static constexpr const char* kCertificateFile = "server-cert.pem";
    static constexpr const char* kKeyFile = "server-key.pem";

    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Makes a self-signed certificate (EC P-256, ten years, common name "halvicor-server", names
// localhost and 127.0.0.1) in `folder` unless both files are there already.
bool ensureSelfSigned(const std::filesystem::path& folder, TlsIdentity& out, std::string& error);
// A server context of TLS 1.2 or later with the certificate and its key; null with `error`.
SSL_CTX* makeServerContext(const TlsIdentity& identity, std::string& error);

}  // namespace hv::server
