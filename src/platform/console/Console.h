// The command language shared by the `--console` prompt, `--script FILE` and the scenario tests.
// One line is one command; each command prints one line (`log` prints the lines it shows).
// Systems that arrive later (UI controls, multiplayer, the save file) add their commands and
// globals through addCommand / addGlobal.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/console/ConsolePath.h"
#include "platform/console/Session.h"

namespace hv::console {

struct CommandResult {
    std::string output;
    bool failed = false;       // the line could not run, or an expectation did not hold
    bool expectation = false;  // an `expect` line (counted in the pass / fail summary)

    static CommandResult ok(std::string out) { return {std::move(out), false, false}; }
    static CommandResult fail(std::string out) { return {std::move(out), true, false}; }
};

class Console {
public:
    using Command = std::function<CommandResult(Console&, std::span<const std::string> args)>;

    explicit Console(Session& session);

    // Runs one line (`lineNo` names it in failures). Blank and comment lines give an empty output.
    CommandResult execute(std::string_view line, int lineNo = 0);
    // Runs a whole script, printing each command's line, then "N passed, M failed". Returns the exit
    // status: 0 only when every expectation held and every line ran.
    int runScript(std::istream& in, std::ostream& out);
    // Reads commands until end of input or `exit`, printing each result.
    void runInteractive(std::istream& in, std::ostream& out, bool prompt);

    void addCommand(std::string name, Command command);
    // A global prefix such as "Time" or "Net" (paths `Prefix` and `Prefix.member`).
    void addGlobal(std::string prefix, GlobalProvider provider);

    Session& session() { return session_; }
    World& world() { return session_.current(); }
    PathResolver resolver() { return PathResolver(world(), globals_); }
    int currentLine() const { return line_; }

    // "FAIL line N: why" for a failed line.
    CommandResult failure(const std::string& why) const;
    // Compares `found` with `expected` by the operator; false with `error` for an unknown operator.
    static bool compare(const Value& found, const std::string& op, const Value& expected, bool& holds,
                        std::string& error);

    // The objects a `$SEL` or `$SEL[k]` token names (none when nothing matches).
    bool selectObjects(const std::string& token, std::vector<GameObject*>& out, std::string& error);

private:
    void addBuiltins();
    CommandResult expect(std::span<const std::string> args);
    // Steps the devices frame by frame in real time until the expectation holds or the time is up.
    CommandResult wait(std::span<const std::string> args);

    Session& session_;
    std::map<std::string, Command, std::less<>> commands_;
    std::vector<std::pair<std::string, GlobalProvider>> globals_;
    std::map<World*, uint64_t> logRead_;  // per device: log lines already printed by `log`
    int line_ = 0;
};

// Marks a command or global as not available in this build yet.
CommandResult notAvailable(const Console& c, const std::string& what);

}  // namespace hv::console
