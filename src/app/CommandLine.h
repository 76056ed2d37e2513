// The command line of `halvicor`: what each option sets, and the faults that make a line unusable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hv::app {

struct CommandLine {
    bool headless = false;
    bool console = false;
    bool checkAssets = false;
    bool help = false;
    bool version = false;
    std::string script;
    std::string dataDir;
    std::string assets;
    std::string language;
    std::optional<uint64_t> seed;
    // The battle the window opens on: a stage number (1 to 10, or 100) and a hero id.
    std::optional<int32_t> stage;
    std::string hero;
    // halvicor-server for the online rooms, accounts, leaderboards and remote configuration
    // (HOST:PORT), and what its certificate is checked against: a CA or certificate file, or a
    // SHA-256 fingerprint.
    std::string server;
    std::string serverCert;
    std::string serverFingerprint;

    bool operator==(const CommandLine&) const = default;
};

// The help text printed by --help and after every fault of the command line.
std::string_view usage();

// Reads the arguments after the program name; false with `error` naming the fault. Options take
// their value as the next argument or after '=' ("--seed 7", "--seed=7").
bool parseCommandLine(std::span<const std::string> args, CommandLine& out, std::string& error);

}  // namespace hv::app
