/*
 * Runs text commands that drive the game's worlds, from a script or a prompt. Both loops hand each
 * line to execute, which splits it into tokens, finds the handler for the first and passes it the
 * rest; handlers reach the world through the session and turn paths into places with a
 * PathResolver. Results of expect and wait are marked as expectations, which is how runScript
 * tells checks from plain commands. The line number is shared state: execute stores it before
 * anything can fail, because failure messages print it.
 */
#include "platform/console/Console.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <thread>

#include "platform/console/ConsoleSyntax.h"
#include "platform/core/DataLocations.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv::console {

namespace {

// Succeeds only if the number uses up the whole text: "12" and "-5" pass, while "12x", "+5", an
// empty string and a value beyond 64 bits fail.
bool parseInt64(std::string_view s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Has to agree with compare, which gives each of these its meaning; an operator added to one needs
// adding to the other.
bool isOperator(std::string_view s) {
    return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">=" || s == "~=" ||
           s == "contains";
}

// Rebuilds text for messages with single spaces between tokens, so the spacing of the typed line
// is not kept. A start at or past the end gives an empty string.
std::string joinFrom(std::span<const std::string> args, size_t from) {
    std::string s;
    for (size_t i = from; i < args.size(); ++i) {
        if (i > from) s += ' ';
        s += args[i];
    }
    return s;
}

}  // namespace

CommandResult notAvailable(const Console& c, const std::string& what) {
    return c.failure(what + " is not available in this build yet");
}

// The built-ins go in first, so a command added later under the same name replaces the built-in
// one.
Console::Console(Session& session) : session_(session) {
    addBuiltins();
}

// Expects a token that begins with '$', which the caller has checked. Matches are added to the
// list; a false return means the token could not be understood. An empty list is not treated as a
// failure here, so destroy tests for it itself.
bool Console::selectObjects(const std::string& token, std::vector<GameObject*>& out, std::string& error) {
    PathResolver r = resolver();
    if (token.ends_with("]")) {
        // $SEL[k]: the one match.
        Place p;
        if (!r.resolve(token, p, error)) return false;
        // A place can also be a method or a global, neither of which belongs in a list of objects.
        if (p.kind != Place::Kind::Object) {
            error = token + " is not an object";
            return false;
        }
        out.push_back(p.object);
        return true;
    }
    // Drops the '$'. A name with spaces is written $"Main Door", and the quotes must come off too,
    // because select takes the bare name.
    std::string sel = token.substr(1);
    if (!sel.empty() && sel[0] == '"') {
        size_t pos = 0;
        std::string name;
        if (!readQuoted(sel, pos, name, error)) return false;
        // readQuoted leaves pos just after the closing quote, so anything short of the end is
        // stray text, as in $"Door"x.
        if (pos != sel.size()) {
            error = "unexpected text after the closing quote in " + token;
            return false;
        }
        sel = name;
    }
    return r.select(sel, out, error);
}

// The reason starts after the first ": " of this text. Both expect and wait cut there to get the
// bare reason, so a change to the prefix has to keep that mark.
CommandResult Console::failure(const std::string& why) const {
    return CommandResult::fail("FAIL line " + std::to_string(line_) + ": " + why);
}

void Console::addCommand(std::string name, Command command) {
    commands_[std::move(name)] = std::move(command);
}

// Keeps one provider for each prefix. A known prefix keeps its position in the list and gets the
// new provider, which is how a later "Save" can take over from the built-in one.
void Console::addGlobal(std::string prefix, GlobalProvider provider) {
    for (auto& [p, g] : globals_)
        if (p == prefix) {
            g = std::move(provider);
            return;
        }
    globals_.emplace_back(std::move(prefix), std::move(provider));
}

CommandResult Console::execute(std::string_view line, int lineNo) {
    line_ = lineNo;
    std::vector<std::string> tokens;
    std::string error;
    if (!tokenize(line, tokens, error)) return failure(error);
    // A blank line is a silent success: runScript prints nothing for it, though it still counts
    // towards line numbers.
    if (tokens.empty()) return CommandResult::ok("");
    auto it = commands_.find(tokens[0]);
    if (it == commands_.end()) return failure("unknown command '" + tokens[0] + "'");
    // The handler sees only the arguments, without the command's name. The span points into the
    // local token list, so a handler must copy what it wants to keep after returning.
    return it->second(*this, std::span<const std::string>(tokens).subspan(1));
}

// Returns 0 when nothing failed and 1 otherwise, fit for a process exit status. Three checks that
// hold, one that does not and one unknown command print "3 passed, 2 failed" and return 1; a plain
// command that succeeds is counted nowhere.
int Console::runScript(std::istream& in, std::ostream& out) {
    std::string line;
    int lineNo = 0, passed = 0, failed = 0;
    bool broken = false;
    while (std::getline(in, line)) {
        ++lineNo;
        CommandResult r = execute(line, lineNo);
        // Only a silent success is skipped; a failure is counted even if it has no text.
        if (r.output.empty() && !r.failed) continue;
        // Each line as it happens: another process may be reading along (scripts that meet through a
        // server).
        out << r.output << std::endl;
        if (r.expectation)
            (r.failed ? failed : passed)++;
        else if (r.failed) {
            ++failed;
            broken = true;
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    out.flush();
    return failed > 0 || broken ? 1 : 0;
}

void Console::runInteractive(std::istream& in, std::ostream& out, bool prompt) {
    std::string line;
    int lineNo = 0;
    while (true) {
        // Flushed by hand because the prompt has no line end, and it must be visible before
        // getline blocks.
        if (prompt) out << "> " << std::flush;
        if (!std::getline(in, line)) break;
        ++lineNo;
        // Compared with the raw line before it is split, so only the exact word leaves the loop;
        // with a space in front it goes to execute like any other line.
        if (line == "exit") break;
        CommandResult r = execute(line, lineNo);
        if (!r.output.empty()) out << r.output << '\n';
        out.flush();
    }
}

// Gives two answers. The return value says whether these types can be compared with this operator
// at all, and holds says how the comparison came out. On a false return holds is left untouched
// and error has the reason.
bool Console::compare(const Value& found, const std::string& op, const Value& expected, bool& holds,
                      std::string& error) {
    if (op == "contains") {
        if (!found.is(ValueType::String) || !expected.is(ValueType::String)) {
            error = "contains compares two strings";
            return false;
        }
        holds = found.asString().find(expected.asString()) != std::string::npos;
        return true;
    }
    const bool colours = found.is(ValueType::Color) && expected.is(ValueType::Color);
    // Refused ahead of the operators below, so that != between a colour and a string is reported
    // as an error and does not pass just because the types differ.
    if (!colours && (found.is(ValueType::Color) || expected.is(ValueType::Color))) {
        error = "a colour compares only with a colour (#rrggbb or #rrggbbaa)";
        return false;
    }
    float a, b;
    // Both a and b are set only when this is true: the second conversion is not tried once the
    // first has failed.
    const bool numbers = found.toFloat(a) && expected.toFloat(b);
    if (op == "~=" && colours) {
        // Within one step of an 8-bit channel, so a colour the game computed matches its literal.
        const Color f = found.asColor(), e = expected.asColor();
        // One step is about 0.0039, and the small addition lets a difference of exactly one step
        // pass despite rounding. A channel at 0.5 against 128/255, about 0.50196, differs by
        // 0.00196 and matches.
        const float step = 1.0f / 255.0f + 1e-6f;
        holds = std::fabs(f.r - e.r) <= step && std::fabs(f.g - e.g) <= step &&
                std::fabs(f.b - e.b) <= step && std::fabs(f.a - e.a) <= step;
        return true;
    }
    if (op == "~=") {
        if (numbers) {
            // The tolerance is absolute and does not grow with the numbers. 0.30001 matches 0.3,
            // but near 10000 neighbouring floats lie about 0.001 apart, so there only equal values
            // match.
            holds = std::fabs(a - b) <= 1e-4f;
            return true;
        }
        if (found.is(ValueType::Vec3) && expected.is(ValueType::Vec3)) {
            Vec3 d = found.asVec3() - expected.asVec3();
            holds = std::fabs(d.x) <= 1e-4f && std::fabs(d.y) <= 1e-4f && std::fabs(d.z) <= 1e-4f;
            return true;
        }
        error = "~= compares numbers, vectors or colours";
        return false;
    }
    if (op == "==" || op == "!=") {
        bool eq;
        // An int 3 and a float 3.0 differ in type and are compared as floats. Values of one type
        // go to Value's own equality, so two large ints are not first rounded to float here.
        if (numbers && found.type() != expected.type())
            eq = a == b;
        else
            eq = found == expected;
        holds = op == "==" ? eq : !eq;
        return true;
    }
    int cmp;
    // Brought down to -1, 0 or 1 so that the four ordering operators share the code below. Numbers
    // go by size but strings by character, so "10" sorts before "9".
    if (numbers)
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    else if (found.is(ValueType::String) && expected.is(ValueType::String))
        cmp = found.asString().compare(expected.asString()) < 0
                  ? -1
                  : (found.asString() == expected.asString() ? 0 : 1);
    else {
        error = op + " compares numbers or strings";
        return false;
    }
    if (op == "<")
        holds = cmp < 0;
    else if (op == "<=")
        holds = cmp <= 0;
    else if (op == ">")
        holds = cmp > 0;
    else if (op == ">=")
        holds = cmp >= 0;
    else {
        error = "unknown operator '" + op + "'";
        return false;
    }
    return true;
}

CommandResult Console::expect(std::span<const std::string> args) {
    // Even a malformed expect is marked as an expectation, so runScript counts it as a failed
    // check.
    auto bad = [&](const std::string& why) {
        CommandResult r = failure(why);
        r.expectation = true;
        return r;
    };
    // Compares and words the outcome. The found text comes in separately because an object
    // reference is printed by the resolver, not by its own literal form.
    auto verdict = [&](const std::string& what, const std::string& op, const Value& expected,
                       const Value& found, const std::string& foundText) {
        bool holds = false;
        std::string error;
        if (!compare(found, op, expected, holds, error)) return bad(error);
        CommandResult r;
        r.expectation = true;
        if (holds) {
            r.output = "ok";
        } else {
            r.failed = true;
            r.output = "FAIL line " + std::to_string(line_) + ": expected " + what + " " + op + " " +
                       expected.toLiteral() + ", found " + foundText;
        }
        return r;
    };
    // Three is also the least that keeps the index arithmetic below from going under zero.
    if (args.size() < 3) return bad("expect needs a subject, an operator and a value");
    std::string error;
    // The log is searched, not read as one value, so it takes its own way round verdict and allows
    // only contains.
    if (args[0] == "log") {
        if (args.size() != 3 || args[1] != "contains") return bad("it is: expect log contains \"text\"");
        auto text = parseLiteral(args[2], error);
        if (!text || !text->is(ValueType::String)) return bad("expect log contains takes a string");
        CommandResult r;
        r.expectation = true;
        if (world().log().contains(text->asString())) {
            r.output = "ok";
        } else {
            r.failed = true;
            r.output = "FAIL line " + std::to_string(line_) + ": expected the log to contain " +
                       text->toLiteral() + ", found no such line";
        }
        return r;
    }
    // Operator and value are taken from the end, so the subject may be as long as it needs: in
    // "call PATH 3 == 5" the last two tokens come off and "call PATH 3" remains.
    const std::string& op = args[args.size() - 2];
    // Operator and value are both checked before the subject is evaluated, so a mistyped check
    // fails before call has run its method.
    if (!isOperator(op)) return bad("'" + op + "' is not an operator (== != < <= > >= ~= contains)");
    auto expected = parseLiteral(args.back(), error);
    if (!expected) return bad(error);
    std::span<const std::string> subject = args.first(args.size() - 2);
    if (subject[0] == "count") {
        if (subject.size() != 2 || subject[1].empty() || subject[1][0] != '$')
            return bad("it is: expect count $SEL OP N");
        std::vector<GameObject*> objs;
        if (!resolver().select(std::string_view(subject[1]).substr(1), objs, error)) return bad(error);
        // A quoted selector is written $"name"; select() takes it unquoted.
        if (subject[1].size() > 1 && subject[1][1] == '"') {
            // Emptied so that nothing from the lookup above is counted; pos starts at 1 to step
            // over the '$'.
            objs.clear();
            size_t pos = 1;
            std::string name;
            if (!readQuoted(subject[1], pos, name, error)) return bad(error);
            if (!resolver().select(name, objs, error)) return bad(error);
        }
        Value n(static_cast<int32_t>(objs.size()));
        return verdict("count " + subject[1], op, *expected, n, n.toLiteral());
    }
    if (subject[0] == "pref") {
        if (subject.size() != 2) return bad("it is: expect pref KEY OP VALUE");
        auto key = parseLiteral(subject[1], error);
        // A key may be quoted or bare. A bare 12 parses as a number, not a string, so the token
        // itself is used and the key is "12".
        std::string k = key && key->is(ValueType::String) ? key->asString() : subject[1];
        Value v = world().prefs().get(k);
        return verdict("pref " + subject[1], op, *expected, v, v.toLiteral());
    }
    if (subject[0] == "call") {
        if (subject.size() < 2) return bad("it is: expect call PATH ARGS... OP VALUE");
        std::vector<std::string> callArgs(subject.begin() + 1, subject.end());
        // This really runs the method, with all its effects: once for an expect, and once a frame
        // while a wait repeats it.
        auto r = commands_["call"](*this, callArgs);
        // Takes off the "FAIL line N: " that the call command put on, because bad adds it again.
        if (r.failed) return bad(r.output.substr(r.output.find(": ") + 2));
        Value found;
        // Only text comes back from call, so it is turned into a value again. "ok" means a method
        // without a result and becomes null, 12 becomes a number, and text that is no literal
        // stays a string.
        if (r.output == "ok")
            found = Value();
        else if (auto lit = parseLiteral(r.output, error))
            found = *lit;
        else
            found = Value(r.output);
        return verdict("call " + joinFrom(subject, 1), op, *expected, found, r.output);
    }
    if (subject.size() != 1) return bad("expect takes one path before the operator");
    PathResolver res = resolver();
    Place place;
    if (!res.resolve(subject[0], place, error)) return bad(error);
    Value found;
    if (!res.read(place, found, error)) return bad(error);
    // An object reference compares by what it prints ($"name"); a destroyed one is null.
    if (found.is(ValueType::Object)) {
        if (!world().resolve(found.asObject()))
            found = Value();
        else if (!expected->is(ValueType::Object))
            found = Value(res.describeValue(found));
    }
    return verdict(subject[0], op, *expected, found, res.describeValue(found));
}

// Repeats an expectation, one game frame between tries, until it holds or the time is up. The
// limit is real time, not game time, and the caller is blocked meanwhile. An error in the
// condition is retried like an unmet one, so a wrong operator is reported only when the wait gives
// up.
CommandResult Console::wait(std::span<const std::string> args) {
    constexpr double kDefaultSeconds = 10, kMostSeconds = 600;
    double seconds = kDefaultSeconds;
    std::vector<std::string> condition(args.begin(), args.end());
    if (!condition.empty() && condition.back().starts_with("timeout=")) {
        std::string error;
        auto v = parseLiteral(condition.back().substr(8), error);
        float s = 0;
        // Written as !(s > 0) so that NaN is turned away too; s <= 0 would be false for it.
        if (!v || !v->toFloat(s) || !(s > 0) || s > kMostSeconds) {
            CommandResult r = failure("timeout= takes seconds above 0, at most 600");
            r.expectation = true;
            return r;
        }
        seconds = s;
        condition.pop_back();
    }
    if (condition.size() < 3) {
        CommandResult r = failure("it is: wait PATH OP VALUE [timeout=SECONDS]");
        r.expectation = true;
        return r;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Read once, so the pace stays the same for the whole wait: 50 frames a second make 20 ms a
    // frame.
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(session().fps())));
    auto next = start;
    for (;;) {
        // A path that does not resolve yet may name what another process has still to send.
        CommandResult r = expect(condition);
        // Tested before any frame is stepped, so a condition that holds already passes without
        // moving game time.
        if (!r.failed) return r;
        // Looked at after the test, so the condition gets one more try once the deadline has come.
        if (Clock::now() >= end) {
            r.failed = true;
            r.expectation = true;
            // Carries over just the reason, without its "FAIL line N: ", so the prefix appears
            // once in the new message.
            std::string found = r.output;
            if (const auto colon = found.find(": "); colon != std::string::npos)
                found = found.substr(colon + 2);
            r.output = "FAIL line " + std::to_string(line_) + ": wait " + joinFrom(condition, 0) +
                       " gave up after " + formatFloat(static_cast<float>(seconds)) + " s: " + found;
            return r;
        }
        // Wake-up times are counted from the start, not from now: 20, 40 and 60 ms at 50 frames a
        // second. After a slow frame the sleep returns at once until the schedule is caught up, so
        // delays do not add up.
        next += frame;
        std::this_thread::sleep_until(next);
        session().stepFrames(1);
    }
}

// Each handler checks its arguments first and answers a wrong form with the usage text, then acts
// and returns the line to print. They receive the console as a parameter, so none has to hold on
// to it.
void Console::addBuiltins() {
    addCommand("device", [](Console& c, std::span<const std::string> a) {
        if (a.empty()) return c.failure("it is: device NAME [seed=N] [lang=LANG] [datadir=DIR]");
        // Stays empty when no seed is given, which the session can tell apart from seed=0.
        std::optional<uint64_t> seed;
        std::string lang, dir;
        for (size_t i = 1; i < a.size(); ++i) {
            const std::string& opt = a[i];
            std::string error;
            // Split at the first '=', so the value may itself contain one.
            auto eq = opt.find('=');
            if (eq == std::string::npos) return c.failure("option '" + opt + "' is not KEY=VALUE");
            std::string key = opt.substr(0, eq), val = opt.substr(eq + 1);
            if (!val.empty() && val[0] == '"') {
                auto lit = parseLiteral(val, error);
                if (!lit) return c.failure(error);
                val = lit->asString();
            }
            if (key == "seed") {
                int64_t n;
                // The sign is checked before the cast to unsigned, which would turn -1 into the
                // largest 64-bit number.
                if (!parseInt64(val, n) || n < 0) return c.failure("seed must be a whole number");
                seed = static_cast<uint64_t>(n);
            } else if (key == "lang") {
                // The lookup handed over finds nothing for any name, so no other setting can come
                // in through it.
                LanguageResult l =
                    systemLanguage(val, [](std::string_view) { return std::optional<std::string>(); });
                if (!l.ok()) return c.failure(l.error);
                lang = l.language;
            } else if (key == "datadir") {
                dir = val;
            } else {
                return c.failure("unknown option '" + key + "' (seed, lang, datadir)");
            }
        }
        // Asked before the switch, so a conflict fails while the session still uses the device it
        // had.
        if (std::string was = c.session().differingOption(a[0], seed, lang, dir); !was.empty())
            return c.failure("device " + a[0] + " exists already with " + was +
                             "; options apply only when it is created");
        World& w = c.session().use(a[0], seed, lang, dir);
        if (!w.dataFolderError().empty())
            return c.failure("device " + a[0] + " has no data folder: " + w.dataFolderError());
        return CommandResult::ok("device " + a[0]);
    });
    addCommand("fps", [](Console& c, std::span<const std::string> a) {
        int64_t n;
        if (a.size() != 1 || !parseInt64(a[0], n) || n <= 0 || n > 1000)
            return c.failure("it is: fps N (1 to 1000)");
        c.session().setFps(static_cast<float>(n));
        return CommandResult::ok("fps " + a[0]);
    });
    addCommand("step", [](Console& c, std::span<const std::string> a) {
        std::string error;
        auto v = a.size() == 1 ? parseLiteral(a[0], error) : std::nullopt;
        float s;
        if (!v || !v->toFloat(s) || s < 0 || s > 36000) return c.failure("it is: step SECONDS");
        // Only whole frames are stepped: 0.25 s at 50 frames a second is 12.5 and becomes 13,
        // while 0.001 s becomes 0. The product is a double because 36000 s at 1000 frames a second
        // is 36,000,000, past the 16,777,216 up to which a float holds every whole number.
        const int64_t frames = std::llround(static_cast<double>(s) * c.session().fps());
        c.session().stepFrames(frames);
        return CommandResult::ok("time " + formatFloat(static_cast<float>(c.world().time().time)));
    });
    addCommand("frames", [](Console& c, std::span<const std::string> a) {
        int64_t n;
        // Zero is allowed; it steps nothing and just reports the time.
        if (a.size() != 1 || !parseInt64(a[0], n) || n < 0 || n > 10'000'000)
            return c.failure("it is: frames N");
        c.session().stepFrames(n);
        return CommandResult::ok("time " + formatFloat(static_cast<float>(c.world().time().time)));
    });
    addCommand("load", [](Console& c, std::span<const std::string> a) {
        if (a.size() != 1) return c.failure("it is: load SCENE");
        std::string error;
        std::string name = a[0];
        if (!name.empty() && name[0] == '"') {
            auto lit = parseLiteral(name, error);
            if (!lit) return c.failure(error);
            name = lit->asString();
        }
        // Marks the end of the log before loading, so only errors written by this load are added
        // to the reason.
        const uint64_t before = c.world().log().written();
        if (!c.world().loadSceneNow(name)) {
            std::string why = "scene '" + name + "' could not be loaded";
            c.world().log().forEachSince(before, [&](const LogLine& l) {
                if (l.level == LogLevel::Error) why += "; " + l.text;
            });
            return c.failure(why);
        }
        return CommandResult::ok("loaded " + c.world().sceneName());
    });
    addCommand("pref", [](Console& c, std::span<const std::string> a) {
        if (a.size() < 2) return c.failure("it is: pref set KEY VALUE | pref get KEY | pref del KEY");
        std::string error;
        std::string key = a[1];
        if (!key.empty() && key[0] == '"') {
            auto lit = parseLiteral(key, error);
            if (!lit) return c.failure(error);
            key = lit->asString();
        }
        Preferences& prefs = c.world().prefs();
        // A device that has quit writes nothing more, so a change would be lost without a word.
        if ((a[0] == "set" || a[0] == "del") && c.world().hasQuit())
            return c.failure("device " + c.world().deviceName() +
                             " has quit: its stored preferences are no longer written and cannot change");
        if (a[0] == "set" && a.size() == 3) {
            auto v = parseLiteral(a[2], error);
            if (!v) return c.failure(error);
            if (!prefs.set(key, *v)) return c.failure("a preference holds an int, a float or a string");
            return CommandResult::ok("ok");
        }
        // Still answered after the device has quit; only set and del are refused then.
        if (a[0] == "get" && a.size() == 2) return CommandResult::ok(prefs.get(key).toLiteral());
        if (a[0] == "del" && a.size() == 2) {
            prefs.deleteKey(key);
            return CommandResult::ok("ok");
        }
        return c.failure("it is: pref set KEY VALUE | pref get KEY | pref del KEY");
    });
    addCommand("get", [](Console& c, std::span<const std::string> a) {
        if (a.size() != 1) return c.failure("it is: get PATH");
        PathResolver r = c.resolver();
        Place p;
        std::string error;
        if (!r.resolve(a[0], p, error)) return c.failure(error);
        if (p.kind == Place::Kind::Method) return c.failure("'" + p.method + "' is a method; use call");
        return CommandResult::ok(r.describe(p));
    });
    addCommand("set", [](Console& c, std::span<const std::string> a) {
        if (a.size() != 2) return c.failure("it is: set PATH VALUE");
        PathResolver r = c.resolver();
        Place p;
        std::string error;
        // The destination is resolved before the value, because its field's type decides how a
        // reference to an object is converted.
        if (!r.resolve(a[0], p, error)) return c.failure(error);
        Value v;
        if (!a[1].empty() && a[1][0] == '$') {
            // A reference to an object: the field decides whether it wants the object or a component.
            Place target;
            if (!r.resolve(a[1], target, error)) return c.failure(error);
            if (!r.read(target, v, error)) return c.failure(error);
            if (p.field && p.field->refType && p.field->refType->isComponent() &&
                target.kind == Place::Kind::Object) {
                // A field that refers to a component needs that component's id, not the object's:
                // setting a Text field to $Label stores the id of the Text on Label. Only a bare
                // object is converted like this; a longer path keeps the value it reads.
                Component* comp = target.object->getComponent(p.field->refType);
                if (!comp) return c.failure("that object has no " + p.field->refType->name() + " component");
                v = Value(comp->id());
            }
        } else {
            auto lit = parseLiteral(a[1], error);
            if (!lit) return c.failure(error);
            v = *lit;
        }
        if (!r.write(p, v, error)) return c.failure(error);
        return CommandResult::ok("ok");
    });
    addCommand("call", [](Console& c, std::span<const std::string> a) {
        if (a.empty()) return c.failure("it is: call PATH ARGS...");
        PathResolver r = c.resolver();
        Place p;
        std::string error;
        if (!r.resolve(a[0], p, error)) return c.failure(error);
        if (p.kind != Place::Kind::Method) return c.failure("'" + a[0] + "' is not a method");
        std::vector<Value> args;
        for (size_t i = 1; i < a.size(); ++i) {
            // A '$' argument passes the value found at that path now, so a method can be given
            // another object's field.
            if (!a[i].empty() && a[i][0] == '$') {
                Place t;
                Value v;
                if (!r.resolve(a[i], t, error) || !r.read(t, v, error)) return c.failure(error);
                args.push_back(v);
                continue;
            }
            auto v = parseLiteral(a[i], error);
            if (!v) return c.failure(error);
            args.push_back(*v);
        }
        // The arguments take part in the choice, since one name may be registered more than once:
        // PlayOneShot exists with and without a volume.
        const MethodInfo* m = p.type->findMethod(p.method, args);
        if (!m) {
            std::string sig;
            for (auto& v : args)
                sig += (sig.empty() ? "" : ", ") + std::string(valueTypeName(v.type()));
            return c.failure(p.type->name() + "." + p.method + " takes no arguments (" + sig + ")");
        }
        // A routine is only started here and the command does not wait for its end, so a script
        // has to step frames before it checks the outcome.
        if (m->returnsRoutine) {
            auto* b = dynamic_cast<Behaviour*>(static_cast<Object*>(p.instance));
            if (!b) return c.failure("a routine can only be started on a behaviour");
            RoutineHandle h = b->startCoroutine(m->invokeRoutine(p.instance, args));
            return CommandResult::ok(h ? "started" : "not started");
        }
        // Methods take widened ints for floats; convert before the call.
        std::vector<Value> conv = args;
        // Relies on the chosen method having a parameter for each argument, so params[i] exists;
        // an int 3 for a float parameter becomes 3.0.
        for (size_t i = 0; i < conv.size(); ++i)
            if (m->params[i] == ValueType::Float && conv[i].is(ValueType::Int))
                conv[i] = Value(static_cast<float>(conv[i].asInt()));
        Value ret = m->invoke(p.instance, conv);
        // This exact text is what expect call reads as "no result", so the two must change
        // together.
        if (m->returnsVoid) return CommandResult::ok("ok");
        return CommandResult::ok(r.describeValue(ret));
    });
    addCommand("count", [](Console& c, std::span<const std::string> a) {
        if (a.size() != 1 || a[0].empty() || a[0][0] != '$') return c.failure("it is: count $SEL");
        std::string sel = a[0].substr(1), error;
        if (!sel.empty() && sel[0] == '"') {
            size_t pos = 0;
            std::string name;
            if (!readQuoted(sel, pos, name, error)) return c.failure(error);
            sel = name;
        }
        std::vector<GameObject*> objs;
        // No match is a success that prints 0, unlike in destroy, where it is a failure.
        if (!c.resolver().select(sel, objs, error)) return c.failure(error);
        return CommandResult::ok(std::to_string(objs.size()));
    });
    addCommand("destroy", [](Console& c, std::span<const std::string> a) {
        if (a.size() != 1 || a[0].empty() || a[0][0] != '$') return c.failure("it is: destroy $SEL");
        std::vector<GameObject*> objs;
        std::string error;
        if (!c.selectObjects(a[0], objs, error)) return c.failure(error);
        if (objs.empty()) return c.failure("no object matches " + a[0]);
        // The whole list is checked before anything is destroyed, so one template among the
        // matches leaves the other objects alone.
        for (GameObject* o : objs)
            if (o->isTemplate())
                return c.failure(a[0] + " is a template; only scene objects can be destroyed");
        // As game code destroys: the objects go at the end of the next frame.
        for (GameObject* o : objs)
            c.world().destroy(o);
        return CommandResult::ok("destroying " + std::to_string(objs.size()) +
                                 (objs.size() == 1 ? " object" : " objects") + " at the end of the frame");
    });
    addCommand("log", [](Console& c, std::span<const std::string> a) {
        if (!a.empty()) return c.failure("log takes no arguments");
        World& w = c.world();
        // Each world has its own mark, created as 0 at first use. The first log therefore shows
        // all lines still held, and lines of one device stay unread while another's are shown.
        uint64_t& since = c.logRead_[&w];
        std::string out;
        w.log().forEachSince(since, [&](const LogLine& l) {
            if (!out.empty()) out += '\n';
            out += l.text;
        });
        since = w.log().written();
        return CommandResult::ok(out.empty() ? "(no new log lines)" : out);
    });
    addCommand("expect", [](Console& c, std::span<const std::string> a) { return c.expect(a); });
    addCommand("wait", [](Console& c, std::span<const std::string> a) { return c.wait(a); });
    addCommand("quit", [](Console& c, std::span<const std::string> a) {
        if (!a.empty()) return c.failure("quit takes no arguments");
        // Ends the device, not the console: the script goes on, and its stored preferences can
        // still be read with pref get.
        c.world().quit();
        return CommandResult::ok("quit " + c.world().deviceName());
    });

    // Commands of systems that are not part of this build yet.
    for (const char* name : {"press", "toggle", "slider", "dropdown", "type", "axis", "savefile"}) {
        // Registering these names makes a script that uses one fail with this reason instead of
        // "unknown command".
        std::string n = name;
        addCommand(n,
                   [n](Console& c, std::span<const std::string>) { return notAvailable(c, "'" + n + "'"); });
    }
    for (const char* name : {"Save"}) {
        std::string n = name;
        // Refuses whatever member is asked for, so any path under this prefix fails to resolve
        // with that reason.
        addGlobal(n, {[n](World&, std::string_view, Place&, std::string& error) {
                      error = n + " is not available in this build yet";
                      return false;
                  }});
    }

    // Hands out a place that reads the clock each time it is asked, so one resolved before a step
    // shows the time after it. Only timeScale gets a setter; the other members have just a getter.
    addGlobal("Time", {[](World& w, std::string_view m, Place& out, std::string& error) {
                  out = Place();
                  out.kind = Place::Kind::Global;
                  // The functions stored in the place outlive this call and carry this pointer, so
                  // the place must not be used after its world is gone.
                  World* wp = &w;
                  if (m == "timeScale") {
                      out.get = [wp] { return Value(wp->time().timeScale); };
                      out.set = [wp](const Value& v, std::string& err) {
                          float f;
                          // isfinite is needed for NaN, for which both range tests are false.
                          // Nothing has been changed at this point, so the message can quote the
                          // scale that stays.
                          if (!v.toFloat(f) || !std::isfinite(f) || f < 0 || f > Time::kMaxTimeScale) {
                              err = "Time.timeScale takes a finite number from 0 to " +
                                    formatFloat(Time::kMaxTimeScale) + ", not " + v.toLiteral() +
                                    "; it stays " + formatFloat(wp->time().timeScale);
                              return false;
                          }
                          return wp->setTimeScale(f);
                      };
                  } else if (m == "time") {
                      // Narrowed to float, whose steps widen as time goes on: near 100000 s they
                      // are about 0.008 s apart, too coarse for exact checks.
                      out.get = [wp] { return Value(static_cast<float>(wp->time().time)); };
                  } else if (m == "unscaledTime") {
                      out.get = [wp] { return Value(static_cast<float>(wp->time().unscaledTime)); };
                  } else if (m == "deltaTime") {
                      out.get = [wp] { return Value(wp->time().deltaTime); };
                  } else if (m == "frameCount") {
                      out.get = [wp] { return Value(static_cast<int32_t>(wp->time().frameCount)); };
                  } else {
                      error = "Time has timeScale, time, unscaledTime, deltaTime and frameCount";
                      return false;
                  }
                  return true;
              }});
    addGlobal("Scene", {[](World& w, std::string_view m, Place& out, std::string& error) {
                  if (m != "name") {
                      error = "Scene has name";
                      return false;
                  }
                  out = Place();
                  out.kind = Place::Kind::Global;
                  World* wp = &w;
                  // Asks the world at each read, so the name follows a later load; without a
                  // setter, the scene is changed through the load command.
                  out.get = [wp] { return Value(wp->sceneName()); };
                  return true;
              }});
}

}  // namespace hv::console
