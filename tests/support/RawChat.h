// A raw chat connection to halvicor-server's services for the tests: it sends what the test writes,
// fields and all, with no client-side checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/net/ChatWire.h"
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
    // The lines (sender: text) heard on `channel` so far, in order.
    std::vector<std::string> linesHeard(const std::string& channel) const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.number(0) != static_cast<int64_t>(net::ChatEventType::Messages) || e.text(2) != channel)
                continue;
            for (std::size_t i = e.fixedCount(); i + 1 < e.fields.size(); i += 2)
                out.push_back(e.text(i) + ": " + e.text(i + 1));
        }
        return out;
    }
    std::vector<ServiceMessage> events;

private:
    std::unique_ptr<net::TlsStream> stream_;
    uint32_t id_ = 0;
};

}  // namespace hv::test
