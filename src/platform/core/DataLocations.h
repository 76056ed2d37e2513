// Where a device keeps its files and finds the game's assets, and which language the system speaks:
// each taken from an explicit choice (command line, scenario script) when there is one, else from
// the environment the game was started in.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/AtomicFile.h"

namespace hv {

// Reads an environment variable; the default reads the process environment. Tests pass their own.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> processEnvironment(std::string_view name);

struct FolderResult : IoStatus {
    std::filesystem::path folder;
};

// The data folder: `explicitFolder` when given, else $XDG_DATA_HOME/<folderName> (when absolute),
// else $HOME/.local/share/<folderName> (the account's home folder when HOME is unset). Created
// with its parents when missing; an error names the folder and the reason when that is impossible.
// `folderName` is the product's (ProductInfo::folderName).
FolderResult resolveDataFolder(const std::filesystem::path& explicitFolder, std::string_view folderName,
                               const EnvironmentLookup& env = processEnvironment);

// Whether `path` may be read, moved aside or replaced as a file of the data folder `dataFolder`: its
// folder must be the data folder or a folder inside it once every link is followed, and nothing
// but a regular file (or nothing at all) may stand at the path itself; see checkRegularOrMissing.
// The error says what was wrong, naming the path or the data folder.
IoStatus checkDataFile(const std::filesystem::path& dataFolder, const std::filesystem::path& path);

// The assets folder: `explicitFolder` when given (it must exist), else "<exe dir>/assets", else
// "<exe dir>/../share/<folderName>/assets", else the first existing folder of `builtIn` (paths the
// build knows: the source tree, the install prefix). An error lists every place tried.
FolderResult resolveAssetsFolder(const std::filesystem::path& explicitFolder, std::string_view folderName,
                                 const std::filesystem::path& executable,
                                 std::span<const std::filesystem::path> builtIn = {});
// The running program's own path (empty when the system does not say).
std::filesystem::path currentExecutable();

// The names of system languages. `systemLanguage` gives one of them; "ChineseSimplified" is only
// ever given explicitly (a locale of simplified Chinese gives "Chinese").
std::span<const std::string_view> systemLanguageNames();
bool isSystemLanguageName(std::string_view name);

// The language of a POSIX locale string such as "ko_KR.UTF-8", "pt_BR", "zh_TW", "sr@latin".
// "C" and "POSIX" (with or without a code set) are English; a well-formed locale of a language
// without a name is "Unknown"; nullopt when `locale` is not a locale string at all.
std::optional<std::string> languageOfLocale(std::string_view locale);

struct LanguageResult {
    std::string language;  // always one of systemLanguageNames()
    std::string error;     // set when an explicit value was refused (language is then from the environment)
    bool ok() const { return error.empty(); }
};

// The system language. An explicit value may be a language name (exactly as listed, "Korean") or a
// locale string ("ko_KR.UTF-8"); anything else is refused with a message. Without one, the first
// non-empty of LC_ALL, LC_MESSAGES and LANG is read as a locale; none at all means English.
LanguageResult systemLanguage(std::string_view explicitValue,
                              const EnvironmentLookup& env = processEnvironment);

}  // namespace hv
