/*
 * Opens blocking TLS connections with OpenSSL and moves length-framed messages over them. The
 * client path picks a trust rule, connects a socket, runs the handshake and then compares the
 * certificate's fingerprint; the server path wraps a socket and context handed in by the caller.
 * Both build the stream object before the handshake, so an early return releases the socket and
 * TLS state through the destructor. Messages go through encodeService or decodeService and through
 * loops that run until the full byte count has moved or the connection fails.
 */
#include "platform/services/net/TlsStream.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace hv::net {

namespace {

// Uses the oldest entry of the thread's OpenSSL error queue as the detail, then empties the queue
// so that a later call cannot report or misjudge a stale entry. With nothing queued, as after a
// plain socket timeout, the text is `what` alone.
std::string opensslError(std::string_view what) {
    std::string out(what);
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        out += ": ";
        out += buf;
    }
    ERR_clear_error();
    return out;
}

// A peer that closes its end must break the write, not end the process: OpenSSL writes with write(2),
// which raises SIGPIPE on a closed socket. Ignored once for the process, before the first connection.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Runs before the handshake on both the client and server paths, so SIGPIPE is already ignored
// when TLS first writes. On Linux the send limit also bounds connect(), so it has to be set before
// connecting.
void setTimeouts(int fd, int timeoutMs) {
    ignoreBrokenPipes();
    timeval tv{};
    // tv_usec must stay below one million, hence the split: 2500 ms becomes 2 s and 500000 us.
    // Zero in both fields means no limit.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// High half of the byte first, in lower case: 0xAF gives "af". The case matters because connect
// compares this text directly with a normalised pin.
std::string hexOf(const unsigned char* bytes, unsigned n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// Hashes the certificate's DER encoding. A failed digest gives an empty string, which connect
// treats as a mismatch.
std::string fingerprintOf(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
    return hexOf(md, n);
}

// Connects to the first address of `host` that answers within the time limit.
int connectTcp(const std::string& host, uint16_t port, int timeoutMs, std::string& error) {
    // The time limit applies to each address in turn, so three silent addresses can take three
    // times `timeoutMs`. `error` may keep the text of a failed address even when a later one
    // connects, so callers go by the returned descriptor.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        setTimeouts(fd, timeoutMs);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        error = "cannot connect to " + host + ":" + service + ": " + std::strerror(errno);
        ::close(fd);
        // Keeps the rule that after the loop `fd` is either a connected socket or negative.
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int one = 1;
        // Turns off Nagle's algorithm, so a small frame goes out at once instead of waiting for
        // earlier data to be acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

}  // namespace

// Adding 32 turns an ASCII capital into its small letter, so "AB:CD 0F" becomes "abcd0f". Other
// characters pass through unchanged, and a pin containing them simply never matches.
std::string normaliseFingerprint(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        out.push_back(static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c));
    }
    return out;
}

// Shares fingerprintOf with connect, so the result can be used directly as a client's
// `pinnedSha256`.
std::string certificateFingerprint(const std::string& pemFile, std::string& error) {
    FILE* f = std::fopen(pemFile.c_str(), "rb");
    if (!f) {
        error = "cannot open the certificate " + pemFile + ": " + std::strerror(errno);
        return {};
    }
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!cert) {
        error = opensslError("the certificate " + pemFile + " cannot be read");
        return {};
    }
    std::string out = fingerprintOf(cert);
    X509_free(cert);
    return out;
}

// SSL_set_fd leaves the descriptor's ownership with the caller, so freeing the SSL object does not
// close it and it is closed here. The context is null for accepted streams.
TlsStream::~TlsStream() {
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) ::close(fd_);
    if (context_) SSL_CTX_free(context_);
}

std::unique_ptr<TlsStream> TlsStream::connect(const std::string& host, uint16_t port, const TlsTrust& trust,
                                              int timeoutMs, std::string& error) {
    const std::string pin = normaliseFingerprint(trust.pinnedSha256);
    // Tested after normalising, so a pin made only of separators counts as none. The refusal comes
    // before any socket is opened.
    if (pin.empty() && trust.caFile.empty()) {
        error =
            "no certificate fingerprint or CA file is given for " + host + ": the server cannot be trusted";
        return nullptr;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        error = opensslError("cannot start TLS");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (!trust.caFile.empty()) {
        if (SSL_CTX_load_verify_locations(ctx, trust.caFile.c_str(), nullptr) != 1) {
            error = opensslError("cannot read the CA file " + trust.caFile);
            SSL_CTX_free(ctx);
            return nullptr;
        }
        // With a CA file a bad chain fails inside SSL_connect. If a pin is given as well, both
        // checks must pass.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    } else {
        // A pinned certificate is checked by its fingerprint after the handshake, not by a chain.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    }
    int fd = connectTcp(host, port, timeoutMs, error);
    if (fd < 0) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL* ssl = SSL_new(ctx);
    // The stream takes over the context, SSL object and socket even when `ssl` is null, so the
    // returns below need no clean-up of their own.
    std::unique_ptr<TlsStream> stream(new TlsStream(ctx, ssl, fd));
    if (!ssl) {
        error = opensslError("cannot start TLS");
        return nullptr;
    }
    SSL_set_fd(ssl, fd);
    // A whole answer (the frame header and its body) comes off the socket in one read.
    SSL_set_read_ahead(ssl, 1);
    if (!trust.caFile.empty()) {
        // Both must be set before the handshake: the first tells the server which name is wanted,
        // the second makes chain verification also check the certificate's name.
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    if (SSL_connect(ssl) != 1) {
        error = opensslError("the TLS handshake with " + host + " failed");
        return nullptr;
    }
    if (!pin.empty()) {
        // The get1 call returns a counted reference that has to be freed. A missing certificate
        // leaves `seen` empty and is refused like a wrong one.
        X509* cert = SSL_get1_peer_certificate(ssl);
        const std::string seen = cert ? fingerprintOf(cert) : std::string();
        if (cert) X509_free(cert);
        if (seen.empty() || seen != pin) {
            error = "the server " + host + " showed a certificate other than the one pinned (sha256 " +
                    (seen.empty() ? std::string("none") : seen) + ")";
            return nullptr;
        }
    }
    return stream;
}

// The context pointer is stored as null because the caller keeps ownership of it. The limits are
// set before SSL_accept so that a silent client cannot block a read of the handshake forever.
std::unique_ptr<TlsStream> TlsStream::accept(SSL_CTX* context, int fd, int timeoutMs, std::string& error) {
    setTimeouts(fd, timeoutMs);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = SSL_new(context);
    std::unique_ptr<TlsStream> stream(new TlsStream(nullptr, ssl, fd));
    if (!ssl) {
        error = opensslError("cannot start TLS");
        return nullptr;
    }
    SSL_set_fd(ssl, fd);
    // A whole request (the frame header and its body) comes off the socket in one read.
    SSL_set_read_ahead(ssl, 1);
    if (SSL_accept(ssl) != 1) {
        error = opensslError("the TLS handshake failed");
        return nullptr;
    }
    return stream;
}

// Changes the receive limit only; the send limit stays as connect or accept set it.
void TlsStream::setReadTimeout(int timeoutMs) {
    timeval tv{};
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Empty input succeeds without touching the connection. After a failure part of the data may
// already have been sent, so the peer can be left in the middle of a frame.
bool TlsStream::writeAll(std::string_view bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        size_t written = 0;
        if (SSL_write_ex(ssl_, bytes.data() + done, bytes.size() - done, &written) != 1) {
            error = opensslError("the connection broke while writing");
            return false;
        }
        done += written;
    }
    return true;
}

bool TlsStream::hasBufferedInput() const {
    // Counts the records read ahead from the socket but not yet decrypted too.
    return ssl_ && SSL_has_pending(ssl_) == 1;
}

bool TlsStream::readExact(std::size_t n, std::string& out, std::string& error) {
    out.resize(n);
    std::size_t done = 0;
    while (done < n) {
        size_t got = 0;
        // One call returns at most one TLS record, up to 16 KiB of data, so a longer body takes
        // several rounds. The time limit applies to each socket read, not to the whole `n` bytes.
        if (SSL_read_ex(ssl_, out.data() + done, n - done, &got) != 1) {
            // Has to run before opensslError, which empties the queue this call inspects. A zero
            // return means the peer closed the TLS session properly.
            int code = SSL_get_error(ssl_, 0);
            error = code == SSL_ERROR_ZERO_RETURN
                        ? std::string("the connection was closed")
                        : opensslError("the connection broke or timed out while reading");
            return false;
        }
        done += got;
    }
    return true;
}

// The length is checked against `maxBytes` before the body buffer is sized, so a huge announced
// length allocates nothing. True means only that a whole frame arrived; what decodeService made of
// it is in `out`.
bool TlsStream::readMessage(std::size_t maxBytes, ServiceDecodeResult& out, std::string& error) {
    std::string header;
    if (!readExact(kFrameHeaderBytes, header, error)) return false;
    uint32_t length = 0;
    if (!readFrameLength(header, maxBytes, length, error)) return false;
    std::string body;
    if (!readExact(length, body, error)) return false;
    out = decodeService(body, maxBytes);
    return true;
}

bool TlsStream::writeMessage(const ServiceMessage& message, std::string& error) {
    std::string why;
    std::string bytes = encodeService(message, &why);
    // An empty encoding is the failure signal, with the reason in `why`; nothing has been sent at
    // that point.
    if (bytes.empty()) {
        error = "the message cannot be sent: " + why;
        return false;
    }
    return writeAll(bytes, error);
}

// Sends the close notice without waiting for the peer's; the socket stays open until the
// destructor.
void TlsStream::shutdown() {
    if (ssl_) SSL_shutdown(ssl_);
}

}  // namespace hv::net
