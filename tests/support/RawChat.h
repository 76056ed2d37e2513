// A raw chat connection to halvicor-server's services for the tests: it sends what the test writes,
// fields and all, with no client-side checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/net/ServiceConnection.h"
#include "platform/services/net/ServiceProtocol.h"
#include "platform/services/net/TlsStream.h"

namespace hv::test {

using net::ServiceKind;
using net::ServiceMessage;

// A chat connection that sends what the test writes, fields and all, with no client-side checks.
class RawChat {
public:
    explicit RawChat(const net::ServiceEndpoint& e) {
        std::string error;
        stream_ = net::TlsStream::connect(e.host, e.port, e.trust, e.timeoutMs, error);
        EXPECT_TRUE(stream_) << error;
    }
    // The reply to `m` (accepted: 1 or 0); the events before it go to events. -1 when the connection
    // closed first.
    int64_t send(ServiceMessage m) {
        m.id = ++id_;
        std::string error;
        if (!stream_ || !stream_->writeMessage(m, error)) return -1;
        for (int i = 0; i < 1000; ++i) {
            net::ServiceDecodeResult got;
            if (!stream_->readMessage(net::kMaxAnswerBytes, got, error) || !got.ok()) return -1;
            if (got.message.kind == ServiceKind::ChatReply) return got.message.number(0);
            events.push_back(std::move(got.message));
        }
        return -1;
    }
    // Writes bytes as they are.
    bool writeRaw(const std::string& bytes) {
        std::string error;
        return stream_ && stream_->writeAll(bytes, error);
    }
    std::vector<ServiceMessage> events;

private:
    std::unique_ptr<net::TlsStream> stream_;
    uint32_t id_ = 0;
};

}  // namespace hv::test
