/*
 * Carries out one request and answer at a time over a TLS stream that is opened on demand and
 * dropped when a write, a read or the decoding fails. The mutex is held for a whole exchange, so
 * other callers, close() included, wait for it to end. A null stream_ means closed, and the next
 * call opens it again.
 */
#include "platform/services/net/ServiceConnection.h"

#include <chrono>

namespace hv::net {

// The caller must already hold mutex_, which cannot be locked twice by one thread.
bool ServiceConnection::ensureOpen(std::string& error) {
    if (stream_) return true;
    stream_ = TlsStream::connect(endpoint_.host, endpoint_.port, endpoint_.trust, endpoint_.timeoutMs, error);
    return stream_ != nullptr;
}

void ServiceConnection::close() {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->shutdown();
    stream_.reset();
}

ServiceCall ServiceConnection::call(ServiceMessage request) {
    std::lock_guard lock(mutex_);
    ServiceCall out;
    request.id = nextId_++;
    // The server closes connections idle for a minute: one idle for nearly that long is opened anew
    // rather than risk a request crossing the close.
    if (stream_ && std::chrono::steady_clock::now() - lastUse_ > kIdleReopen) stream_.reset();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wasOpen = stream_ != nullptr;
        if (!ensureOpen(out.error)) return out;
        if (!stream_->writeMessage(request, out.error)) {
            stream_.reset();
            if (wasOpen) continue;  // the server may have closed an idle connection
            return out;
        }
        ServiceDecodeResult got;
        // A failed read is not retried: the server may already have acted on the request.
        if (!stream_->readMessage(kMaxAnswerBytes, got, out.error)) {
            stream_.reset();
            return out;
        }
        lastUse_ = std::chrono::steady_clock::now();
        if (!got.ok()) {
            out.error = "the server's answer is malformed at byte " + std::to_string(got.errorOffset) + ": " +
                        got.error;
            stream_.reset();
            return out;
        }
        // Keeping this stream could pair a late answer with the next request.
        if (got.message.id != request.id) {
            out.error = "the server answered another request";
            stream_.reset();
            return out;
        }
        // The exchange itself worked, so the stream stays open.
        if (got.message.kind == ServiceKind::Failure) {
            out.error = "the server refused the request: " + got.message.text(0);
            return out;
        }
        out.ok = true;
        out.answer = std::move(got.message);
        return out;
    }
    return out;
}

}  // namespace hv::net
