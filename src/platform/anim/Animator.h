// The parameters of an object's animation controller: triggers, flags, numbers and whole numbers
// by name. There is no animation graph behind them yet, so a trigger stays set until it is reset;
// every trigger fired is counted by name, which is what tests and the console read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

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

    void setBool(const std::string& name, bool v) { bools_[name] = v; }
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float v) { floats_[name] = v; }
    float getFloat(const std::string& name) const;
    void setInteger(const std::string& name, int32_t v) { ints_[name] = v; }
    int32_t getInteger(const std::string& name) const;

    static void reflect(ClassBuilder<Animator>& c);

private:
    std::map<std::string, bool, std::less<>> triggersSet_;
    std::map<std::string, int32_t, std::less<>> triggerCounts_;
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int32_t, std::less<>> ints_;
    int32_t triggersFired_ = 0;
    std::string lastTrigger_;
};

}  // namespace hv
