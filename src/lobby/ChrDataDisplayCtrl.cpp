/*
 * Drives four sliders from the text of four labels, polled each frame, so whatever writes a label
 * needs no link to its bar. Each pair goes through follow() on its own, which moves the slider
 * only when parseDecimal() yields a number.
 */
#include "lobby/ChrDataDisplayCtrl.h"

#include <charconv>

#include "platform/reflect/Registry.h"

namespace game {

std::optional<int32_t> ChrDataDisplayCtrl::parseDecimal(std::string_view text) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so the plus is dropped by hand. The second
    // test then rejects "+-5", which would otherwise read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Both tests are needed: "12a" gives 12 without an error but stops at the 'a', while
    // "3000000000" is read to its end and reported as out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {

void follow(const hv::Ref<hv::Slider>& slider, const hv::Ref<hv::Text>& text) {
    if (!slider || !text) return;
    if (auto v = ChrDataDisplayCtrl::parseDecimal(text->text())) slider->setValue(static_cast<float>(*v));
}

}  // namespace

void ChrDataDisplayCtrl::update() {
    follow(slider_attack, attack_text);
    follow(slider_health, health_text);
    follow(slider_magic, magic_text);
    follow(slider_speed, speed_text);
}

void ChrDataDisplayCtrl::reflect(hv::ClassBuilder<ChrDataDisplayCtrl>& c) {
    c.field("slider_attack", &ChrDataDisplayCtrl::slider_attack)
        .field("slider_health", &ChrDataDisplayCtrl::slider_health)
        .field("slider_magic", &ChrDataDisplayCtrl::slider_magic)
        .field("slider_speed", &ChrDataDisplayCtrl::slider_speed)
        .field("attack_text", &ChrDataDisplayCtrl::attack_text)
        .field("health_text", &ChrDataDisplayCtrl::health_text)
        .field("magic_text", &ChrDataDisplayCtrl::magic_text)
        .field("speed_text", &ChrDataDisplayCtrl::speed_text);
}

}  // namespace game
