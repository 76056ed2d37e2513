/*
 * Works out where the program keeps its data, where its assets are and which language the system
 * uses. Each search tries an explicit setting first, then the environment or the program's own
 * location, and reports failure as text in the result. Environment variables are read through a
 * lookup passed in by the caller, so the searches can run on made-up values. checkDataFile is the
 * gate for single files: it accepts a path only inside the data folder.
 */
#include "platform/core/DataLocations.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace hv {

namespace fs = std::filesystem;

namespace {

// The size must match the number of names: with too few, the array would end in empty strings and
// isSystemLanguageName would accept an empty name. Names used in kCodes or returned by
// languageOfLocale belong here too.
constexpr std::array<std::string_view, 44> kLanguageNames = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Hindi",
    "Unknown",
};

struct CodeName {
    std::string_view code;
    std::string_view name;
};

// ISO 639 codes as locales spell them, with the older codes some systems still use (iw, in, sh).
constexpr CodeName kCodes[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"zh", "Chinese"},       {"cs", "Czech"},
    {"da", "Danish"},        {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},
    {"fo", "Faroese"},       {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},
    {"el", "Greek"},         {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},
    {"is", "Icelandic"},     {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},
    {"ja", "Japanese"},      {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},
    {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"no", "Norwegian"},     {"pl", "Polish"},
    {"pt", "Portuguese"},    {"ro", "Romanian"},      {"ru", "Russian"},       {"sr", "SerboCroatian"},
    {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"},
    {"sl", "Slovenian"},     {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},
    {"tr", "Turkish"},       {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// True for an empty string, so callers test for emptiness or length themselves.
bool allOf(std::string_view s, int (*pred)(int)) {
    for (char c : s)
        if (!pred(static_cast<unsigned char>(c))) return false;
    return true;
}

// An empty HOME counts as unset.
std::optional<fs::path> homeFolder(const EnvironmentLookup& env) {
    if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home);
    // A service started without HOME still has an account with a home folder.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // The call can return 0 and still find no account, hence the test of `found`. pw_dir points
    // into `buf`, so it is copied into a path before returning. A record too large for the buffer
    // ends as "no home folder".
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

// The error_code form makes a missing or unreadable path answer false instead of throwing.
bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

// A variable that is set but empty comes back as an empty string, not nullopt; the callers here
// treat both as unset.
std::optional<std::string> processEnvironment(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

FolderResult resolveDataFolder(const fs::path& explicitFolder, std::string_view folderName,
                               const EnvironmentLookup& env) {
    FolderResult r;
    std::error_code ec;
    if (!explicitFolder.empty()) {
        // Made absolute so that a later change of working directory does not move the data folder.
        r.folder = fs::absolute(explicitFolder, ec);
        if (ec) r.folder = explicitFolder;
    } else if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
        // A relative XDG_DATA_HOME is to be ignored, as the base-directory convention says.
        r.folder = fs::path(*xdg) / folderName;
    } else if (auto home = homeFolder(env)) {
        r.folder = *home / ".local" / "share" / folderName;
    } else {
        r.error = "no data folder: XDG_DATA_HOME and HOME are unset and the account has no home folder";
        return r;
    }

    // Creates missing parents as well; a folder that already exists is no error. From here on a
    // failure leaves `folder` filled in, so callers must look at `error`.
    fs::create_directories(r.folder, ec);
    if (ec) {
        r.error = "cannot create the data folder " + r.folder.string() + ": " + ec.message();
        return r;
    }
    if (!isFolder(r.folder)) {
        r.error = "the data folder " + r.folder.string() + " exists but is not a folder";
        return r;
    }
    // Creating or renaming files in a folder needs both write and search permission on it.
    if (::access(r.folder.c_str(), W_OK | X_OK) != 0) {
        r.error = "the data folder " + r.folder.string() + " is not writable";
        return r;
    }
    return r;
}

IoStatus checkDataFile(const fs::path& dataFolder, const fs::path& path) {
    if (dataFolder.empty()) return {"the device has no data folder"};
    const fs::path name = path.filename();
    // A path ending in a slash, such as "saves/", has an empty filename.
    if (name.empty() || name == "." || name == "..") return {path.string() + " does not name a file"};
    std::error_code ec;
    const fs::path folder = fs::canonical(dataFolder, ec);
    if (ec) return {"the data folder " + dataFolder.string() + " cannot be found: " + ec.message()};
    // A bare "save.db" has an empty parent, which canonical cannot resolve, so the path is made
    // absolute first. Only the parent is resolved: the file may not exist yet, and a symbolic link
    // at its name must reach checkRegularOrMissing unfollowed.
    fs::path parent = fs::absolute(path, ec).parent_path();
    if (!ec) parent = fs::canonical(parent, ec);
    if (ec) return {"the folder of " + path.string() + " cannot be found: " + ec.message()};
    // With the folder /d/game, the parent /d/game/sub gives "sub" and /d/game itself gives ".",
    // both accepted; /d/other gives "../other" and is refused. Both sides are canonical, so links
    // and ".." cannot disguise the place.
    const fs::path inside = parent.lexically_relative(folder);
    if (inside.empty() || *inside.begin() == "..")
        return {path.string() + " is outside the data folder " + folder.string()};
    return checkRegularOrMissing(path);
}

// Relies on Linux's /proc; on failure the path is empty, and resolveAssetsFolder then skips the
// places beside the program.
std::filesystem::path currentExecutable() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

FolderResult resolveAssetsFolder(const fs::path& explicitFolder, std::string_view folderName,
                                 const fs::path& executable, std::span<const fs::path> builtIn) {
    FolderResult r;
    // An explicit folder is final: if it is not there, the search reports an error rather than
    // quietly using other assets.
    if (!explicitFolder.empty()) {
        if (isFolder(explicitFolder)) {
            r.folder = explicitFolder;
        } else {
            r.error = "the assets folder " + explicitFolder.string() + " does not exist or is not a folder";
        }
        return r;
    }
    std::vector<fs::path> candidates;
    if (!executable.empty()) {
        fs::path dir = executable.parent_path();
        candidates.push_back(dir / "assets");
        // For a program in /usr/bin this is /usr/share/<folderName>/assets.
        candidates.push_back((dir / ".." / "share" / folderName / "assets").lexically_normal());
    }
    candidates.insert(candidates.end(), builtIn.begin(), builtIn.end());
    // Order is priority: the first existing folder wins, so built-in places serve only when none
    // beside the program exists.
    for (const fs::path& c : candidates) {
        if (!c.empty() && isFolder(c)) {
            r.folder = c;
            return r;
        }
    }
    r.error = "no assets folder found; looked in:";
    for (const fs::path& c : candidates)
        r.error += " " + c.string();
    if (candidates.empty()) r.error += " (nowhere: the program's own location is unknown)";
    return r;
}

std::span<const std::string_view> systemLanguageNames() {
    return kLanguageNames;
}

bool isSystemLanguageName(std::string_view name) {
    for (std::string_view n : kLanguageNames)
        if (n == name) return true;
    return false;
}

// Returns nullopt for text not shaped like a locale, but "Unknown" for a well-formed code missing
// from the table, such as "xx_YY".
std::optional<std::string> languageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; '-' is read like '_' so "pt-BR" works too.
    std::string_view body = locale.substr(0, locale.find_first_of(".@"));
    if (body == "C" || body == "POSIX") return std::string("English");

    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // "zh-Hant_TW.UTF-8" becomes "zh", "hant", "tw". A trailing separator leaves an empty last
        // part, which is rejected below.
        size_t sep = body.find_first_of("_-", start);
        parts.push_back(lower(body.substr(start, sep == std::string_view::npos ? sep : sep - start)));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    // Always present: even an empty locale yields one empty part, which then fails the length
    // test.
    const std::string& code = parts[0];
    if (code.size() < 2 || code.size() > 3 || !allOf(code, std::isalpha)) return std::nullopt;
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].empty() || !allOf(parts[i], std::isalnum)) return std::nullopt;

    if (code == "zh") {
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& p = parts[i];
            if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return std::string("ChineseTraditional");
            // A script named before the territory decides: "zh-Hans-HK" stops here and gives
            // "Chinese", while "zh_HK" gives "ChineseTraditional".
            if (p == "hans") break;
        }
        return std::string("Chinese");
    }
    for (const CodeName& c : kCodes)
        if (c.code == code) return std::string(c.name);
    return std::string("Unknown");
}

LanguageResult systemLanguage(std::string_view explicitValue, const EnvironmentLookup& env) {
    LanguageResult r;
    if (!explicitValue.empty()) {
        // Names go first, since one like "Korean" is too long to pass as a locale's language code.
        if (isSystemLanguageName(explicitValue)) {
            r.language = std::string(explicitValue);
            return r;
        }
        if (auto fromLocale = languageOfLocale(explicitValue)) {
            r.language = *fromLocale;
            return r;
        }
        r.error = "unknown system language \"" + std::string(explicitValue) +
                  "\": give a language name such as Korean or English, or a locale such as ko_KR.UTF-8";
    }
    r.language = "English";
    // The usual locale precedence. The first non-empty variable settles it even when malformed,
    // giving "Unknown" without trying the next; English remains only if all three are unset or
    // empty.
    for (std::string_view var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto v = env(var);
        if (!v || v->empty()) continue;
        r.language = languageOfLocale(*v).value_or("Unknown");
        break;
    }
    return r;
}

}  // namespace hv
