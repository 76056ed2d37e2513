#include "platform/services/net/ServiceConnection.h"

namespace hv::net {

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
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wasOpen = stream_ != nullptr;
        if (!ensureOpen(out.error)) return out;
        if (!stream_->writeMessage(request, out.error)) {
            stream_.reset();
            if (wasOpen) continue;  // the server may have closed an idle connection
            return out;
        }
        ServiceDecodeResult got;
        if (!stream_->readMessage(kMaxAnswerBytes, got, out.error)) {
            stream_.reset();
            return out;
        }
        if (!got.ok()) {
            out.error = "the server's answer is malformed at byte " + std::to_string(got.errorOffset) + ": " +
                        got.error;
            stream_.reset();
            return out;
        }
        if (got.message.id != request.id) {
            out.error = "the server answered another request";
            stream_.reset();
            return out;
        }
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
