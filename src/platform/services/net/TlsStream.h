// One TLS connection over TCP (OpenSSL), blocking with time limits on every read and write, and the
// framing of the services' request/response messages over it. The client side checks the server's
// certificate against what it was given: a pinned SHA-256 fingerprint of the certificate, or a CA file
// (with the host name checked); a connection that matches neither is refused before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/net/ServiceProtocol.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace hv::net {

// What the client trusts. Exactly one of the two should be given; with neither every server is refused.
struct TlsTrust {
    std::string pinnedSha256;  // hex, of the certificate's DER bytes; ':' separators allowed
    std::string caFile;        // PEM file of trusted certificates
};

// Lower-case hex SHA-256 of a PEM certificate file's first certificate; empty with `error` when it
// cannot be read.
std::string certificateFingerprint(const std::string& pemFile, std::string& error);
// The fingerprint written without separators, in lower case.
std::string normaliseFingerprint(std::string_view text);

class TlsStream {
public:
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Connects, handshakes and checks the server's certificate; null with `error` on any failure.
    static std::unique_ptr<TlsStream> connect(const std::string& host, uint16_t port, const TlsTrust& trust,
                                              int timeoutMs, std::string& error);
    // The server's side of an accepted socket (taken over: closed with the stream or on failure).
    static std::unique_ptr<TlsStream> accept(SSL_CTX* context, int fd, int timeoutMs, std::string& error);

    bool writeAll(std::string_view bytes, std::string& error);
    // Exactly `n` bytes, or false (closed, timed out, broken).
    bool readExact(std::size_t n, std::string& out, std::string& error);
    // One frame whose body is at most `maxBytes`; a frame over it is refused before its body is read.
    bool readMessage(std::size_t maxBytes, ServiceDecodeResult& out, std::string& error);
    bool writeMessage(const ServiceMessage& message, std::string& error);
    // Changes the read time limit (a server waits longer between requests than inside one).
    void setReadTimeout(int timeoutMs);
    // True when bytes already read from the socket wait inside the stream (a poll of fd() misses them).
    bool hasBufferedInput() const;
    void shutdown();
    int fd() const { return fd_; }

private:
    TlsStream(SSL_CTX* ownedContext, SSL* ssl, int fd) : context_(ownedContext), ssl_(ssl), fd_(fd) {}
    SSL_CTX* context_ = nullptr;  // owned by client streams only
    SSL* ssl_ = nullptr;
    int fd_ = -1;
};

}  // namespace hv::net
