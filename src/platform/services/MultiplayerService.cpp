/*
 * Gives the service's enums readable names, used in console replies and script callbacks, and
 * decides which values may travel between devices. The name functions return views of string
 * literals, so the result stays valid for the whole run and needs no copy.
 */
#include "platform/services/MultiplayerService.h"

#include <algorithm>

namespace hv {

std::string_view disconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ClientRequest:
            return "ClientRequest";
        case DisconnectCause::ConnectionLost:
            return "ConnectionLost";
        case DisconnectCause::ServerShutdown:
            return "ServerShutdown";
    }
    // Reached only by a number cast to the enum that matches no listed cause; the other two name
    // functions end the same way.
    return "?";
}

std::string_view joinErrorName(JoinError code) {
    switch (code) {
        case JoinError::NotConnected:
            return "NotConnected";
        case JoinError::InvalidRoomName:
            return "InvalidRoomName";
        case JoinError::RoomNameTaken:
            return "RoomNameTaken";
        case JoinError::RoomNotFound:
            return "RoomNotFound";
        case JoinError::RoomFull:
            return "RoomFull";
        case JoinError::RoomClosed:
            return "RoomClosed";
        case JoinError::NoMatchingRoom:
            return "NoMatchingRoom";
        case JoinError::AlreadyInRoom:
            return "AlreadyInRoom";
    }
    return "?";
}

std::string_view sendStatusName(SendStatus status) {
    switch (status) {
        case SendStatus::Sent:
            return "Sent";
        case SendStatus::NotInRoom:
            return "NotInRoom";
        case SendStatus::BadArguments:
            return "BadArguments";
        case SendStatus::UnknownView:
            return "UnknownView";
        case SendStatus::NotOwner:
            return "NotOwner";
    }
    return "?";
}

bool isNetworkValue(const Value& v) {
    switch (v.type()) {
        case ValueType::Bool:
        case ValueType::Int:
        case ValueType::Float:
        case ValueType::String:
        case ValueType::Vec3:
            return true;
        // The refused types are listed and there is no default, so a compiler that checks switches
        // over enums can point here when a ValueType is added.
        case ValueType::Null:
        case ValueType::Color:
        case ValueType::Object:
            return false;
    }
    return false;
}

bool areNetworkValues(const std::vector<Value>& values) {
    // An empty list passes; one refused value fails the whole list.
    return std::all_of(values.begin(), values.end(), isNetworkValue);
}

}  // namespace hv
