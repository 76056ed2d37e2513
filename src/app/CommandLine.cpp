/*
 * Turns the argument list into a CommandLine in one pass from left to right, then checks the
 * options that depend on each other. Two local helpers handle the two shapes of option, with a
 * value and without, and word their own faults. The first fault ends the work, and fields set
 * before it stay set, so the record is to be used only when the result is true. The cross-checks
 * wait until after the loop, so the order of the options does not matter.
 */
#include "app/CommandLine.h"

#include <charconv>

#include "platform/services/NetworkMultiplayerClient.h"

namespace hv::app {

namespace {

// Written by hand apart from the comparisons in parseCommandLine, so a new option or a changed
// limit has to be entered in both places.
constexpr std::string_view kUsage =
    "usage: halvicor [options]\n"
    "\n"
    "  --headless               run without a window\n"
    "  --script FILE            run a scenario script; exit 0 only when every expectation held\n"
    "  --console                read console commands from standard input\n"
    "  --check-assets           check every scene and template and report every fault\n"
    "  --data-dir DIR           the data folder (save file, preferences, service databases)\n"
    "  --assets DIR             the assets folder (scenes/ and templates/)\n"
    "  --system-language LANG   the system language, a name such as Korean or a locale such as ko_KR.UTF-8\n"
    "  --seed N                 seed of the random generator\n"
    "  --stage N                open the window on stage N (1 to 10, or 100 for the special stage)\n"
    "  --hero ID                with the hero ID (GaunYu, RyuBi, ...; else the stored hero)\n"
    "  --server HOST:PORT       play online and keep accounts, leaderboards and configuration on\n"
    "                           this halvicor-server (else the embedded services)\n"
    "  --server-cert FILE       trust the server whose certificate (or CA) is in this PEM file\n"
    "  --server-fingerprint HEX trust the server whose certificate has this SHA-256 fingerprint\n"
    "  --help                   print this help\n"
    "  --version                print the version\n";

}  // namespace

std::string_view usage() {
    return kUsage;
}

// An option given twice keeps its last value. Fields whose options are absent are not reset, so
// the caller passes a fresh record. --help does not end the parsing: a fault after it still fails
// the line.
bool parseCommandLine(std::span<const std::string> args, CommandLine& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            // Only the first '=' splits, so a value may contain more of them: "--script=a=b" gives
            // the option --script and the value "a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // An inline value comes first. Otherwise the next argument is taken whatever it looks
        // like, even if it starts with "--", and i moves on so the loop does not read it as an
        // option.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                error = arg + " needs a value";
                return false;
            }
            if (out.empty()) {
                error = arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        // Refuses an inline value, so "--headless=no" is a fault and does not switch the option
        // on.
        auto flag = [&](bool& out) {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            out = true;
            return true;
        };
        bool ok = true;
        if (arg == "--headless")
            ok = flag(o.headless);
        else if (arg == "--console")
            ok = flag(o.console);
        else if (arg == "--check-assets")
            ok = flag(o.checkAssets);
        else if (arg == "--help" || arg == "-h")
            ok = flag(o.help);
        else if (arg == "--version")
            ok = flag(o.version);
        else if (arg == "--script")
            ok = value(o.script);
        else if (arg == "--data-dir")
            ok = value(o.dataDir);
        else if (arg == "--assets")
            ok = value(o.assets);
        else if (arg == "--system-language")
            ok = value(o.language);
        else if (arg == "--seed") {
            std::string s;
            ok = value(s);
            if (ok) {
                uint64_t n = 0;
                // from_chars stops at the first character that does not fit and still reports
                // success, so the end pointer is compared too: "7x" reads 7 but stops at the x. A
                // number too large for 64 bits comes back in ec.
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
                if (ec != std::errc() || p != s.data() + s.size()) {
                    error = "--seed takes a whole number from 0 to 18446744073709551615, not '" + s + "'";
                    return false;
                }
                o.seed = n;
            }
        } else if (arg == "--stage") {
            std::string s;
            ok = value(s);
            if (ok) {
                int32_t n = 0;
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
                // The signed type lets "-1" parse, and the range test then refuses it, as it does
                // 0 and 11 to 99.
                if (ec != std::errc() || p != s.data() + s.size() || !((n >= 1 && n <= 10) || n == 100)) {
                    error = "--stage takes 1 to 10, or 100 for the special stage, not '" + s + "'";
                    return false;
                }
                o.stage = n;
            }
        } else if (arg == "--hero") {
            ok = value(o.hero);
        } else if (arg == "--server") {
            ok = value(o.server);
            // Parsed here only to find a fault early; the text itself is stored, and runProgram
            // parses it again. Testing ok first keeps the helper's own message when the value is
            // missing.
            if (ServerAddress address; ok && !parseServerAddress(o.server, address)) {
                error = "--server takes HOST:PORT with a port from 1 to 65535, not '" + o.server + "'";
                return false;
            }
        } else if (arg == "--server-cert") {
            ok = value(o.serverCert);
        } else if (arg == "--server-fingerprint") {
            ok = value(o.serverFingerprint);
        } else {
            // Reports the argument as typed, with any inline value, since arg has lost the part
            // after '='.
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        if (!ok) return false;
    }
    // The two emptiness tests are equal when both options are missing or both are given, so
    // exactly one has to come with --server.
    if (!o.server.empty() && o.serverCert.empty() == o.serverFingerprint.empty()) {
        error = "--server needs one of --server-cert and --server-fingerprint, to know the server";
        return false;
    }
    if (o.server.empty() && !(o.serverCert.empty() && o.serverFingerprint.empty())) {
        error = "--server-cert and --server-fingerprint go with --server";
        return false;
    }
    // --headless is not counted, so it may go with any of the three.
    int modes = (o.console ? 1 : 0) + (!o.script.empty() ? 1 : 0) + (o.checkAssets ? 1 : 0);
    if (modes > 1) {
        error = "--script, --console and --check-assets cannot be combined";
        return false;
    }
    return true;
}

}  // namespace hv::app
