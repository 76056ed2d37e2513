// A request of the services' protocol for the tests, fields as given.
#pragma once

#include <utility>
#include <vector>

#include "platform/services/net/ServiceProtocol.h"

namespace hv::test {

inline net::ServiceMessage serviceRequest(net::ServiceKind kind, std::vector<net::ServiceField> fields) {
    net::ServiceMessage m;
    m.kind = kind;
    m.fields = std::move(fields);
    return m;
}

}  // namespace hv::test
