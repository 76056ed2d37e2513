// Registers the reflected classes of the feedback effects.
#include "feedback/FeedbackTypes.h"
#include "feedback/AnotherController.h"
#include "feedback/AutoActiveFalse.h"
#include "feedback/BiggerEffect.h"
#include "feedback/BlinkingCtrl.h"
#include "feedback/BounceEffect.h"
#include "feedback/CountDownCtrl.h"
#include "feedback/DutorialCtrl.h"
#include "feedback/FadeOutEffect.h"
#include "feedback/HpMove.h"
#include "feedback/ImageTextCtrl.h"
#include "feedback/LoadingSpinner.h"
#include "feedback/LocalizedText.h"
#include "feedback/Rotator.h"
#include "feedback/Shake.h"
#include "feedback/SinglePlayShowNum.h"
#include "feedback/SlidingTextEffect.h"
#include "platform/reflect/Registry.h"

namespace game {

// Each line pairs a class with hv::Behaviour as its base and a string that repeats the class name.
// No class here is the base of another, so no line relies on an earlier one for its base. A new
// effect needs both its include above and a line here. The string is separate from the type beside
// it, so check both when copying a line.
void registerFeedbackTypes(hv::Registry& registry) {
    registry.add<Shake, hv::Behaviour>("Shake");
    registry.add<BlinkingCtrl, hv::Behaviour>("BlinkingCtrl");
    registry.add<BounceEffect, hv::Behaviour>("BounceEffect");
    registry.add<BiggerEffect, hv::Behaviour>("BiggerEffect");
    registry.add<FadeOutEffect, hv::Behaviour>("FadeOutEffect");
    registry.add<SlidingTextEffect, hv::Behaviour>("SlidingTextEffect");
    registry.add<HpMove, hv::Behaviour>("HpMove");
    registry.add<CountDownCtrl, hv::Behaviour>("CountDownCtrl");
    // The spelling with a D is the same in the class and the string; keep the two alike.
    registry.add<DutorialCtrl, hv::Behaviour>("DutorialCtrl");
    registry.add<ImageTextCtrl, hv::Behaviour>("ImageTextCtrl");
    registry.add<AutoActiveFalse, hv::Behaviour>("AutoActiveFalse");
    registry.add<AnotherController, hv::Behaviour>("AnotherController");
    registry.add<Rotator, hv::Behaviour>("Rotator");
    registry.add<SinglePlayShowNum, hv::Behaviour>("SinglePlayShowNum");
    registry.add<LocalizedText, hv::Behaviour>("LocalizedText");
    registry.add<LoadingSpinner, hv::Behaviour>("LoadingSpinner");
}

}  // namespace game
