// What the network client and halvicor-server agree on below the messages: the transport's channels
// and the one-time start of the network library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hv::net {

inline constexpr std::size_t kChannelCount = 2;
inline constexpr uint8_t kReliableChannel = 0;  // handshake, rooms, spawns, calls: reliable, in order
inline constexpr uint8_t kStreamChannel = 1;    // state streams: unreliable, sequenced

// The data word of an ENet disconnect sent by the server.
enum class DisconnectReason : uint32_t { Refused = 1, Malformed = 2, RateLimited = 3, Shutdown = 4 };

// Starts the network library once for the process; false when it cannot start.
bool transportReady();

}  // namespace hv::net
