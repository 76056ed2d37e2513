/*
 * Turns typed console words into calls on this device's multiplayer client, and exposes some of
 * its live values for reading. A command is matched by verb and word count, and its names and
 * options are parsed in full before the client is called, so a mistyped line sends nothing.
 * Replies to room commands say what was asked for, not how it ended, because the answers arrive at
 * a later pump. Remote calls go through Network instead of straight to the client, so that this
 * device's own copy can run them too.
 */
#include "platform/services/NetConsole.h"

#include <charconv>

#include "platform/console/ConsoleSyntax.h"
#include "platform/services/Network.h"

namespace hv {

namespace {

using console::CommandResult;
using console::Console;

// Reads "max=N" and "visible=BOOL" options.
bool readRoomOptions(std::span<const std::string> opts, RoomOptions& o, std::string& error) {
    // Options are applied left to right, so a repeated key keeps its last value. Having none is
    // valid and keeps the RoomOptions defaults. A failure leaves earlier options written in o,
    // which the command then drops.
    for (const std::string& opt : opts) {
        auto eq = opt.find('=');
        if (eq == std::string::npos) {
            error = "option '" + opt + "' is not KEY=VALUE";
            return false;
        }
        std::string key = opt.substr(0, eq), val = opt.substr(eq + 1);
        if (key == "max") {
            int32_t n = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), n);
            // from_chars stops at the first character it cannot use, so "4x" would read as 4;
            // comparing p with the end refuses it. An empty value or one too large for int32 is
            // caught by ec, negatives by the last test. Zero passes and means no player limit.
            if (ec != std::errc() || p != val.data() + val.size() || n < 0) {
                error = "max takes a whole number";
                return false;
            }
            o.maxPlayers = n;
        } else if (key == "visible") {
            if (val != "true" && val != "false") {
                error = "visible takes true or false";
                return false;
            }
            o.isVisible = val == "true";
        } else {
            error = "unknown option '" + key + "' (max, visible)";
            return false;
        }
    }
    return true;
}

bool readName(const std::string& token, std::string& out, std::string& error) {
    // A leading quote sends the token to the literal parser; other tokens are taken as they stand,
    // so a plain name needs no quotes. On failure out is untouched.
    if (!token.empty() && token[0] == '"') {
        auto lit = console::parseLiteral(token, error);
        if (!lit) return false;
        out = lit->asString();
        return true;
    }
    out = token;
    return true;
}

}  // namespace

void installNetConsole(Console& console) {
    console.addCommand("net", [](Console& c, std::span<const std::string> a) {
        const char* usage =
            "it is: net connect | disconnect | random | create NAME [max=N] [visible=BOOL] | join NAME | "
            "joinorcreate NAME [max=N] [visible=BOOL] | leave | rpc $OBJECT METHOD all|others|master "
            "[ARGS...]";
        if (a.empty()) return c.failure(usage);
        // The network is looked up on each run from the console's own world, so the command keeps
        // no pointer between runs.
        Network* net = Network::of(c.world());
        if (!net) return c.failure("this device has no multiplayer client");
        MultiplayerService& client = net->client();
        const std::string& verb = a[0];
        std::string error;
        if (verb == "connect" && a.size() == 1) {
            const ProductInfo& product = c.world().config().product;
            if (!client.connect(ConnectionSettings{product.applicationId, product.region},
                                product.gameVersion))
                return c.failure("cannot connect while in a room");
            return CommandResult::ok("connecting");
        }
        if (verb == "disconnect" && a.size() == 1) {
            if (!client.disconnect()) return c.failure("not connected");
            return CommandResult::ok("disconnecting");
        }
        if (verb == "random" && a.size() == 1) {
            client.joinRandomRoom();
            return CommandResult::ok("joining a random room");
        }
        if (verb == "leave" && a.size() == 1) {
            if (!client.leaveRoom()) return c.failure("not in a room");
            // The name can still be read here because leaveRoom() only starts the leaving; the
            // client's room state changes during a later pump().
            return CommandResult::ok("leaving " + client.roomName());
        }
        // Both verbs share one parse. With "create lobby max=4", a[1] is the name and a.subspan(2)
        // holds the option.
        if ((verb == "create" || verb == "joinorcreate") && a.size() >= 2) {
            std::string name;
            if (!readName(a[1], name, error)) return c.failure(error);
            RoomOptions o;
            if (!readRoomOptions(a.subspan(2), o, error)) return c.failure(error);
            if (verb == "create")
                client.createRoom(name, o);
            else
                client.joinOrCreateRoom(name, o);
            return CommandResult::ok(verb == "create" ? "creating " + name : "joining or creating " + name);
        }
        if (verb == "rpc" && a.size() >= 4) {
            // As the game would send it from this device: on the object's networked view, by name.
            std::vector<GameObject*> objects;
            if (!c.selectObjects(a[1], objects, error)) return c.failure(error);
            // A selector may match none or several, and a remote call belongs to one view, so the
            // count is checked before objects[0] is used.
            if (objects.size() != 1)
                return c.failure("net rpc takes one object; " + a[1] + " matches " +
                                 std::to_string(objects.size()));
            NetworkView* view = objects[0]->getComponent<NetworkView>();
            if (!view) return c.failure(a[1] + " has no network view");
            RpcTarget target;
            if (a[3] == "all")
                target = RpcTarget::All;
            else if (a[3] == "others")
                target = RpcTarget::Others;
            else if (a[3] == "master")
                target = RpcTarget::MasterClient;
            else
                return c.failure("the target is all, others or master");
            std::vector<Value> args;
            for (const std::string& token : a.subspan(4)) {
                auto lit = console::parseLiteral(token, error);
                if (!lit) return c.failure(error);
                args.push_back(std::move(*lit));
            }
            // The recipients exclude this device: in a room of three, "all" reports "Sent to 2"
            // although this device was a target too. A view with no id is answered "NotInRoom to
            // 0".
            const RemoteCallResult r = net->rpc(*view, a[2], target, std::move(args));
            return CommandResult::ok(std::string(sendStatusName(r.status)) + " to " +
                                     std::to_string(r.recipients));
        }
        if (verb == "join" && a.size() == 2) {
            std::string name;
            if (!readName(a[1], name, error)) return c.failure(error);
            client.joinRoom(name);
            return CommandResult::ok("joining " + name);
        }
        // Reached by an unknown verb and also by a known one with the wrong number of words, such
        // as "join" without a name.
        return c.failure(usage);
    });

    console.addGlobal(
        "Net", {[](World& w, std::string_view m, console::Place& out, std::string& error) {
            Network* net = Network::of(w);
            if (!net) {
                error = "this device has no multiplayer client";
                return false;
            }
            // The getters capture these pointers and ask again on every read, so a value follows
            // the client instead of freezing at lookup. The Network must therefore outlive the
            // Place filled in here.
            MultiplayerService* cl = &net->client();
            Network* n = net;
            out = console::Place();
            out.kind = console::Place::Kind::Global;
            if (m == "connected")
                out.get = [cl] { return Value(cl->isConnected()); };
            else if (m == "inRoom")
                out.get = [cl] { return Value(cl->inRoom()); };
            else if (m == "isMasterClient")
                out.get = [cl] { return Value(cl->isMasterClient()); };
            else if (m == "roomName")
                out.get = [cl] { return Value(cl->roomName()); };
            else if (m == "playerCount")
                out.get = [cl] { return Value(cl->playerCount()); };
            else if (m == "actorNumber")
                out.get = [cl] { return Value(cl->actorNumber()); };
            else if (m == "refused")
                out.get = [n] {
                    // These three counters are part of "dropped" as well: with notFromMaster at 1,
                    // unknownView at 2 and the rest at zero, "refused" reads 1 and "dropped" reads
                    // 3.
                    const NetworkDrops& d = n->drops();
                    return Value(static_cast<int32_t>(d.notFromMaster + d.wrongSender + d.badArguments));
                };
            else if (m == "dropped")
                out.get = [n] {
                    const NetworkDrops& d = n->drops();
                    return Value(static_cast<int32_t>(d.unknownView + d.unknownMethod + d.shortStreams +
                                                      d.badSpawns + d.notFromMaster + d.badArguments +
                                                      d.wrongSender));
                };
            else {
                error =
                    "Net has connected, inRoom, isMasterClient, roomName, playerCount, "
                    "actorNumber, refused and dropped";
                return false;
            }
            return true;
        }});
}

}  // namespace hv
