/*
 * Finds the follow camera on demand and writes its noise gains. awake looks the camera up, start
 * applies the idle values, and ShakeCamera starts a coroutine that sets the shake gains, waits and
 * calls CameraReset. The gains are reached through camera(), which may return null.
 */
#include "feedback/Shake.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

hv::FollowCamera* Shake::camera() {
    if (!_virtualCamera) {
        // The active camera is preferred; the world is searched only when there is none.
        hv::FollowCamera* found = hv::FollowCamera::active(world());
        if (!found) found = world().findObjectOfType<hv::FollowCamera>(true);
        _virtualCamera = found;
    }
    // A _perlin that is already set is kept and returned, even if _virtualCamera names another
    // camera.
    if (!_perlin) _perlin = _virtualCamera;
    return _perlin.get();
}

void Shake::awake() {
    camera();
}

void Shake::start() {
    CameraReset();
}

void Shake::CameraReset() {
    if (hv::FollowCamera* cam = camera()) {
        cam->setAmplitudeGain(IdleAmplitude);
        cam->setFrequencyGain(IdleFrequency);
    }
}

void Shake::ShakeCamera(float duration) {
    ShakeCamera(duration, DefaultShakeAmplitude, DefaultShakeFrequency);
}

void Shake::ShakeCamera(float duration, float amplitude, float frequency) {
    startCoroutine(ShakeRoutine(duration, amplitude, frequency));
}

hv::Routine Shake::ShakeRoutine(float duration, float amplitude, float frequency) {
    if (hv::FollowCamera* cam = camera()) {
        cam->setAmplitudeGain(amplitude);
        cam->setFrequencyGain(frequency);
    }
    // The wait runs even without a camera. CameraReset looks again afterwards, so a camera that
    // appears meanwhile still gets the idle gains.
    co_await hv::wait::seconds(duration);
    CameraReset();
}

void Shake::reflect(hv::ClassBuilder<Shake>& c) {
    c.field("IdleAmplitude", &Shake::IdleAmplitude)
        .field("IdleFrequency", &Shake::IdleFrequency)
        .field("DefaultShakeAmplitude", &Shake::DefaultShakeAmplitude)
        .field("DefaultShakeFrequency", &Shake::DefaultShakeFrequency)
        .field("_initialPosition", &Shake::_initialPosition)
        .field("_perlin", &Shake::_perlin)
        .field("_virtualCamera", &Shake::_virtualCamera)
        .method("CameraReset", &Shake::CameraReset)
        .method("ShakeCamera", static_cast<void (Shake::*)(float)>(&Shake::ShakeCamera))
        .method("ShakeCamera", static_cast<void (Shake::*)(float, float, float)>(&Shake::ShakeCamera));
}

}  // namespace game
