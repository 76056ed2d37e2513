// The parameters of an object's animation controller: triggers, flags, numbers and whole numbers
// by name. There is no animation graph behind them yet, so a trigger stays set until it is reset;
// every trigger fired is counted by name, which is what tests and the console read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"

namespace hv {

class Animator : public Behaviour {
public:
    // Name of the animation controller the renderer plays (scene data).
    std::string controller;

    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(const std::string& name) const;
    // How many times the trigger was fired since the animator was created.
    int32_t triggerCount(const std::string& name) const;
    int32_t triggersFired() const { return triggersFired_; }
    const std::string& lastTrigger() const { return lastTrigger_; }

    void setBool(const std::string& name, bool v) { param(name, Kind::Bool).flag = v; }
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float v) { param(name, Kind::Float).number = v; }
    float getFloat(const std::string& name) const;
    void setInteger(const std::string& name, int32_t v) { param(name, Kind::Integer).count = v; }
    int32_t getInteger(const std::string& name) const;

    static void reflect(ClassBuilder<Animator>& c);

private:
    // Triggers, flags, numbers and whole numbers are separate: a flag and a number may share a name.
    enum class Kind : uint8_t { Trigger, Bool, Float, Integer };
    struct Param {
        std::string name;
        Kind kind;
        bool flag = false;  // a trigger's "set", a flag's value
        int32_t count = 0;  // a trigger's times fired, a whole number's value
        float number = 0;
    };
    // A controller has a handful of parameters: a short list searched in order, whose memory a
    // soldier made again from a fallen one's keeps (so firing "Attack" the first time allocates
    // nothing in a long battle).
    Param& param(std::string_view name, Kind kind);
    const Param* find(std::string_view name, Kind kind) const;

    static constexpr size_t kParamsReserved = 8;
    std::vector<Param> params_;
    int32_t triggersFired_ = 0;
    std::string lastTrigger_;
};

}  // namespace hv
