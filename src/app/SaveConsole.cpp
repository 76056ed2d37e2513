/*
 * Gives the console a view of the saved progress, as a command that prints the whole record and as
 * a global that yields the record or one of its fields. Both read the save file again on every
 * use, from the data folder of the world they are given, and rely on the reflected type of the
 * record to produce JSON or single values. Nothing is cached between uses.
 */
#include "app/SaveConsole.h"

#include "data/DataTypes.h"
#include "data/SaveFile.h"
#include "platform/core/World.h"
#include "platform/reflect/FieldJson.h"
#include "platform/reflect/Registry.h"

namespace hv::app {

namespace {

using console::CommandResult;
using console::Console;
using console::Place;

}  // namespace

void installSaveConsole(Console& console) {
    console.addCommand("savefile", [](Console& c, std::span<const std::string> a) {
        if (!a.empty()) return c.failure("savefile takes no arguments");
        World& w = c.world();
        std::string error;
        // No data with an empty error is not a failure and prints null; only a filled error is
        // reported as one.
        std::optional<game::GameData> data = game::readSaveFile(w.registry(), w.dataDir(), error);
        if (!data) {
            if (error.empty()) return CommandResult::ok("null");
            return c.failure("the save file cannot be read: " + error);
        }
        const TypeInfo* t = w.registry().find(game::kGameDataClass);
        if (!t) return c.failure("the progress record is not registered");
        return CommandResult::ok(instanceToJson(*t, &*data).dump());
    });

    // Resolving checks the name alone, and the file is read later, when get is called.
    console.addGlobal("Save", {[](World& w, std::string_view member, Place& out, std::string& error) {
                          const TypeInfo* t = w.registry().find(game::kGameDataClass);
                          if (!t) {
                              error = "the progress record is not registered";
                              return false;
                          }
                          std::string_view field = member;
                          bool count = false;
                          if (field.ends_with(".count")) {
                              field.remove_suffix(6);
                              count = true;
                          }
                          const FieldInfo* f = field.empty() ? nullptr : t->findField(field);
                          // A list is reachable only through its count and a plain field only
                          // without it: for a list "x", "x.count" passes and "x" is refused.
                          // Nested records are refused, and an empty name means the whole record.
                          if (!field.empty() && (!f || (count != f->isList()) || f->isRecord())) {
                              error = "the save file has no field '" + std::string(member) + "'";
                              return false;
                          }
                          out = Place();
                          out.kind = Place::Kind::Global;
                          World* wp = &w;
                          // Captures pointers to the world and its type data, so the place must
                          // not be used after that world is gone.
                          out.get = [wp, t, f, count] {
                              std::string err;
                              std::optional<game::GameData> data =
                                  game::readSaveFile(wp->registry(), wp->dataDir(), err);
                              // The getter has no error to fill, so it gives an empty Value
                              // whenever there is no data.
                              if (!data) return Value();
                              if (!f) return Value(instanceToJson(*t, &*data).dump());
                              if (count) return Value(static_cast<int32_t>(f->size(&*data)));
                              return f->get(&*data);
                          };
                          return true;
                      }});
}

}  // namespace hv::app
