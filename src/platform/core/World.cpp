/*
 * Runs the life of one world's objects: building and copying trees, switching them on and off,
 * stepping them frame by frame, destroying them and replacing scenes. New trees are built outside
 * the scene, then activateTrees lists their behaviours and wakes them; tick starts and updates
 * them. Destroy requests and scene loads made during a frame are queued and carried out at its
 * end, when no loop is walking the lists. Destroyed objects first lose their ids, so references
 * read as empty, and are freed or parked for reuse by compactLists. Game code can re-enter many of
 * these methods, which is why loops use indices and flags are set before callbacks.
 */
#include "platform/core/World.h"

#include <chrono>

#include <algorithm>
#include <cmath>

#include "platform/reflect/FieldWalk.h"
#include "platform/reflect/Registry.h"
#include "platform/resources/AssetLibrary.h"

namespace hv {

// A default-built Ref has a null world, so it resolves to nothing here.
Object* resolveObject(const World* world, ObjectId id) {
    return world ? world->resolve(id) : nullptr;
}

World::World(const Registry& registry, WorldConfig config)
    : registry_(registry),
      config_(std::move(config)),
      log_(config_.deviceName, config_.echoLog),
      scheduler_(*this),
      random_(config_.seed),
      prefs_(config_.dataDir.empty() ? std::filesystem::path() : config_.dataDir / "preferences.json"),
      assets_(std::make_unique<AssetLibrary>(*this)) {
    slots_.emplace_back();  // index 0 is the null id
    log_.setCapacity(config_.logLinesKept);
    prefs_.setReporter([this](std::string_view m) { log_.error(m); });
    std::error_code ec;
    if (!config_.dataDir.empty() && std::filesystem::is_directory(config_.dataDir, ec)) {
        DataFolderLock::Result claimed = DataFolderLock::claim(config_.dataDir);
        if (claimed.ok()) {
            dataLock_ = std::move(claimed.lock);
        } else {
            // Another process keeps its preferences and progress here: this device keeps its own
            // in memory only rather than overwrite them.
            dataFolderError_ = claimed.error;
            log_.error(claimed.error + "; this device keeps nothing on disk");
            config_.dataDir.clear();
            prefs_.setFile({});
        }
    }
    // When the folder could not be claimed, dataDir was cleared above, which skips this load as
    // well as the saves in tick and quit.
    if (!config_.dataDir.empty()) prefs_.load();
}

World::~World() {
    Lock lock(*this);
    // Scheduled work goes first, so that no delayed call or routine is left for objects that are
    // about to go. unloading_ then keeps destroyNow from parking what it destroys.
    scheduler_.clear();
    unloading_ = true;
    // Tell every behaviour, then free the objects before the systems they may use.
    for (auto& o : objects_)
        if (o->inScene_ && !o->dead_ && !o->parent_) destroyNow(*o);
    clearParked();
    objects_.clear();
    assets_.reset();
    systems_.clear();
}

// ---- ids ----

void World::assignId(Object& o) {
    // The slot freed last is reused first, with the generation releaseId left in it. In a new
    // world the first object gets index 1, since slot 0 is taken by the null id.
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slots_.emplace_back();
        index = static_cast<uint32_t>(slots_.size() - 1);
    }
    slots_[index].object = &o;
    o.world_ = this;
    o.id_ = {index, slots_[index].generation};
}

void World::releaseId(Object& o) {
    if (o.id_.index == 0) return;
    Slot& s = slots_[o.id_.index];
    s.object = nullptr;
    // Raising the generation makes old ids stale: once slot 5 goes from generation 2 to 3, a kept
    // id {5, 2} no longer matches whatever object takes the slot next.
    ++s.generation;
    freeSlots_.push_back(o.id_.index);
}

// ---- building objects ----

GameObject* World::createDetached(EngineOnly, std::string name, bool asTemplate) {
    auto o = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = o.get();
    assignId(*raw);
    raw->type_ = registry_.find<GameObject>();
    raw->name_ = std::move(name);
    raw->isTemplate_ = asTemplate;
    objects_.push_back(std::move(o));
    return raw;
}

// Links the two by plain pointers; ownership stays with objects_. Neither the local transform nor
// the active state is recomputed, so callers place and activate the child afterwards.
void World::attachChild(EngineOnly, GameObject& parent, GameObject& child) {
    if (child.parent_) {
        auto& sib = child.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &child), sib.end());
    }
    child.parent_ = &parent;
    parent.children_.push_back(&child);
}

void World::registerComponent(EngineOnly, GameObject& owner, Component& c) {
    ++sceneVersion_;
    c.owner_ = &owner;
    assignId(c);
    // Looked up by the dynamic class, and null when that class is not registered. Such a behaviour
    // is then taken to have all handlers, so that none of its steps is skipped.
    c.type_ = registry_.find(typeid(c));
    if (Behaviour* b = c.asBehaviour()) {
        // Components are only ever appended, so the receivers stay in component order.
        b->handlers_ = c.type_ ? c.type_->handlers() : uint8_t{kAllHandlers};
        if (b->handlers_ & kOnTriggerAny) {
            owner.contactReceivers_.push_back(b);
            owner.contactHandlers_ |= b->handlers_ & kOnTriggerAny;
        }
    }
    // For an owner still outside the scene, activateTrees does this counting and listing later;
    // doing it here too would list the behaviour twice.
    if (owner.inScene_) {
        countInScene(c, 1);
        if (Behaviour* b = c.asBehaviour()) {
            b->listIndex_ = behaviours_.size();
            behaviours_.push_back(b);
        }
    }
}

GameObject* World::createObject(std::string name, GameObject* parent) {
    GameObject* o = createDetached({}, std::move(name), false);
    // Attached before activation, because the new object's active state depends on its parent's.
    if (parent) attachChild({}, *parent, *o);
    GameObject* roots[] = {o};
    activateTrees({}, roots);
    return o;
}

void World::activateTrees(EngineOnly, std::span<GameObject* const> roots) {
    ++sceneVersion_;
    // Every object of the new trees enters the scene before any of them comes to life, so that
    // creation steps can find each other. The walk's lists are kept between copies; trees brought
    // to life from inside a creation step get lists of their own.
    std::vector<GameObject*> ownOrder, ownStack;
    const bool shared = !activateListsInUse_;
    std::vector<GameObject*>& order = shared ? activateOrder_ : ownOrder;
    std::vector<GameObject*>& stack = shared ? activateStack_ : ownStack;
    order.clear();
    for (GameObject* r : roots) {
        stack.assign(1, r);
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            order.push_back(o);
            // Children are pushed in reverse so that they pop in order: for children A and B, the
            // list gets the parent, A, all below A, then B.
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
                stack.push_back(*it);
        }
    }
    for (GameObject* o : order) {
        // An object already in the scene has its components counted and listed, so a second pass
        // over it must add nothing.
        if (o->inScene_) continue;
        o->inScene_ = true;
        for (auto& c : o->components_) {
            countInScene(*c, 1);
            if (Behaviour* b = c->asBehaviour()) {
                b->listIndex_ = behaviours_.size();
                behaviours_.push_back(b);
            }
        }
    }
    if (shared) activateListsInUse_ = true;
    for (GameObject* r : roots)
        applyActivation(*r);
    if (shared) activateListsInUse_ = false;
}

// Two passes: the whole tree below an object that turns on (or off)
// reads its new state first, then its behaviours hear of it, parents before children. So a
// behaviour that is switched on together with its children finds them active when it starts.
void World::applyActivation(GameObject& o) {
    // The objects that changed go on one shared stack: behaviours told below may switch other
    // objects on or off, which pushes their trees above this call's part and pops them again.
    std::vector<GameObject*>& changed = activationStack_;
    // This call's part of the stack runs from `first` to `last`. A nested call works above it and
    // shrinks the stack back to where it began, so the part stays intact.
    const size_t first = changed.size();
    auto mark = [&changed](auto& self, GameObject& g) -> void {
        const bool parentActive = g.parent_ ? g.parent_->activeInHierarchy_ : true;
        const bool now = g.inScene_ && !g.dead_ && g.activeSelf_ && parentActive;
        // An object is told only when its combined state differs. With the parent off, a child
        // whose activeSelf_ is true still reads inactive, and switching that child off changes
        // nothing to report.
        if (now != g.activeInHierarchy_) {
            g.activeInHierarchy_ = now;
            changed.push_back(&g);
        }
        for (size_t i = 0; i < g.children_.size(); ++i)
            self(self, *g.children_[i]);
    };
    mark(mark, o);
    const size_t last = changed.size();
    for (size_t k = first; k < last; ++k) {
        // The pointer is copied out because a nested call may grow the stack and move its
        // elements.
        GameObject* g = changed[k];
        // Read again here rather than remembered from the marking pass: a behaviour told earlier
        // in this loop may have switched the object back in the meantime.
        const bool now = g->activeInHierarchy_;
        // Walked by index with the size read anew, since awake and onEnable may add components to
        // this very object.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Behaviour* b = g->components_[i]->asBehaviour();
            if (!b || b->destroying_) continue;
            if (now) {
                if (!b->awoken_) {
                    // Set before the call, so that a nested activation from inside awake() does
                    // not wake the behaviour a second time.
                    b->awoken_ = true;
                    b->awake();
                }
                // Tested after awake(), which may have switched off the behaviour or its object.
                if (b->enabled_ && g->activeInHierarchy_) enableBehaviour(*b);
            } else {
                if (b->enableNotified_) disableBehaviour(*b);
                // Also done for behaviours that are disabled themselves: the work they own in the
                // scheduler ends when their object turns off.
                scheduler_.stopOwned(*b, {});
            }
            if (i >= g->components_.size()) break;
        }
    }
    changed.resize(first);
}

// enableNotified_ pairs onEnable with onDisable: a repeated call in the same state does nothing.
// The flag is set before the callback, so a behaviour that disables itself in onEnable gets its
// onDisable.
void World::enableBehaviour(Behaviour& b) {
    if (b.enableNotified_) return;
    b.enableNotified_ = true;
    // Queued for start() once in its life. A behaviour disabled before it started stays in the
    // queue, and startPending holds it there until it is enabled again.
    if (!b.started_ && !b.pendingStart_) {
        b.pendingStart_ = true;
        // The place in the queue is remembered so that forgetBehaviour can blank the entry without
        // a search.
        b.pendingIndex_ = pendingStart_.size();
        pendingStart_.push_back(&b);
    }
    b.onEnable();
}

void World::disableBehaviour(Behaviour& b) {
    if (!b.enableNotified_) return;
    b.enableNotified_ = false;
    b.onDisable();
}

// Outside the scene the setting is only stored; activateTrees works out its effect when the tree
// enters.
void World::objectActiveChanged(EngineOnly, GameObject& o) {
    if (o.inScene_) applyActivation(o);
}

void World::behaviourEnabledChanged(EngineOnly, Behaviour& b, bool on) {
    GameObject& o = b.gameObject();
    // On an inactive object the behaviour's own switch has no effect yet; applyActivation reads
    // enabled_ when the object turns on.
    if (!o.inScene_ || !o.activeInHierarchy_ || b.destroying_) return;
    if (on)
        enableBehaviour(b);
    else
        disableBehaviour(b);
}

void World::componentAttached(EngineOnly, GameObject& owner, Component& c) {
    c.onAttached();
    // On an inactive owner the behaviour stays unawoken, and applyActivation wakes it when the
    // owner first turns on.
    if (!owner.inScene_ || !owner.activeInHierarchy_) return;
    if (Behaviour* b = c.asBehaviour()) {
        b->awoken_ = true;
        b->awake();
        if (b->enabled_ && owner.activeInHierarchy_ && !b->destroying_) enableBehaviour(*b);
    }
}

// ---- copies ----

GameObject* World::copyTree(const GameObject& src, GameObject* parent, CopyMapping& mapping) {
    GameObject* dst = createDetached({}, src.name_, false);
    mapping.emplace_back(src.id().index, dst);
    dst->tag_ = src.tag_;
    dst->layer_ = src.layer_;
    dst->activeSelf_ = src.activeSelf_;
    dst->localPosition_ = src.localPosition_;
    dst->localRotation_ = src.localRotation_;
    dst->localScale_ = src.localScale_;
    if (parent) attachChild({}, *parent, *dst);
    dst->components_.reserve(src.components_.size());
    dst->children_.reserve(src.children_.size());
    for (auto& c : src.components_) {
        const TypeInfo* t = c->typeInfo();
        std::unique_ptr<Component> copy = t ? t->createComponent() : nullptr;
        // A component that cannot be created is left out and the rest of the tree is still copied,
        // so the copy may have fewer components than the original.
        if (!copy) {
            log_.error("Cannot copy a component of class " + (t ? t->name() : std::string("?")) + " on '" +
                       src.name_ + "': the class cannot be created by name.");
            continue;
        }
        Component* raw = copy.get();
        dst->components_.push_back(std::move(copy));
        registerComponent({}, *dst, *raw);
        copyFields(*t, static_cast<const Object*>(c.get()), static_cast<Object*>(raw));
        mapping.emplace_back(c->id().index, raw);
        // Runs with the fields filled in but before remapReferences, so a reference to a part of
        // the original tree is not yet turned to the copy.
        raw->onAttached();
    }
    for (GameObject* ch : src.children_)
        copyTree(*ch, dst, mapping);
    return dst;
}

// A destroyed copy can be refilled only while it still has the template's shape: equal numbers of
// children and components, with the same classes in the same places. A copy that gained one
// component during play is freed instead of parked.
bool World::reusable(const GameObject& copy, const GameObject& original) const {
    if (copy.dontDestroyOnLoad_ || copy.children_.size() != original.children_.size() ||
        copy.components_.size() != original.components_.size())
        return false;
    for (size_t i = 0; i < copy.components_.size(); ++i) {
        const TypeInfo* t = original.components_[i]->typeInfo();
        if (!t || t != copy.components_[i]->typeInfo() || !t->canRecreate() || !t->canCreate()) return false;
    }
    for (size_t i = 0; i < copy.children_.size(); ++i)
        if (!reusable(*copy.children_[i], *original.children_[i])) return false;
    return true;
}

// Takes ownership of one object of a destroyed tree; its descendants come in calls of their own.
// parkSlot_ records where the object lies, so that reviveTree can take it out without a search.
void World::park(std::unique_ptr<GameObject> object) {
    GameObject* o = object.get();
    if (!freeParkSlots_.empty()) {
        o->parkSlot_ = freeParkSlots_.back();
        freeParkSlots_.pop_back();
        parkedObjects_[o->parkSlot_] = std::move(object);
    } else {
        o->parkSlot_ = static_cast<uint32_t>(parkedObjects_.size());
        parkedObjects_.push_back(std::move(object));
    }
    // Only the root of a parked tree names its template.
    if (o->copiedFrom_.isNull()) return;
    for (TemplatePool& pool : pools_)
        if (pool.original == o->copiedFrom_) {
            pool.roots.push_back(o);
            return;
        }
    pools_.push_back({o->copiedFrom_, {o}});
}

void World::reviveTree(const GameObject& src, GameObject& dst, CopyMapping& mapping) {
    // The same steps in the same order as copyTree, so the copy gets the ids a new one would.
    objects_.push_back(std::move(parkedObjects_[dst.parkSlot_]));
    // The move above left this place empty, so park can fill it again before growing the list.
    freeParkSlots_.push_back(dst.parkSlot_);
    assignId(dst);
    mapping.emplace_back(src.id().index, &dst);
    // assign writes into the string's existing storage, so a name or tag that fits needs no
    // allocation.
    dst.name_.assign(src.name_);
    dst.tag_.assign(src.tag_);
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.activeInHierarchy_ = false;
    dst.isTemplate_ = false;
    dst.dontDestroyOnLoad_ = false;
    dst.destroying_ = false;
    dst.inScene_ = false;
    dst.dead_ = false;
    dst.parked_ = false;
    // Cleared throughout the tree; copyOf then names the template on the root alone.
    dst.copiedFrom_ = {};
    dst.parent_ = nullptr;
    dst.localPosition_ = src.localPosition_;
    dst.localRotation_ = src.localRotation_;
    dst.localScale_ = src.localScale_;
    // registerComponent adds the receivers again below. Without this, the entries from the
    // previous life would stay and be doubled.
    dst.contactReceivers_.clear();
    dst.contactHandlers_ = 0;
    for (size_t i = 0; i < dst.components_.size(); ++i) {
        const Component& from = *src.components_[i];
        Component& c = *dst.components_[i];
        const TypeInfo& t = *from.typeInfo();
        // The component is renewed where it stands, keeping its place in components_, and then
        // goes through the same registering, field copying and attaching as a new one.
        t.recreateComponent(c);
        registerComponent({}, dst, c);
        copyFields(t, static_cast<const Object*>(&from), static_cast<Object*>(&c));
        mapping.emplace_back(from.id().index, &c);
        c.onAttached();
    }
    for (size_t i = 0; i < dst.children_.size(); ++i) {
        GameObject& child = *dst.children_[i];
        reviveTree(*src.children_[i], child, mapping);
        child.parent_ = &dst;
    }
}

size_t World::parkedCopies(const GameObject& original) const {
    for (const TemplatePool& pool : pools_)
        if (pool.original == original.id()) return pool.roots.size();
    return 0;
}

// `count` is the total that should lie parked, without copies in use: with 3 parked and a count of
// 5, two more are made. Comparing the template with itself leaves just the test that its classes
// can be created and renewed.
void World::reserveCopies(const GameObject& original, size_t count) {
    if (!original.isTemplate_ || unloading_ || !reusable(original, original)) return;
    const size_t parked = parkedCopies(original);
    if (parked >= count) return;
    CopyMapping mapping;
    for (size_t made = parked; made < count; ++made) {
        mapping.clear();
        const size_t first = objects_.size();
        // References are not remapped here, since reviveTree copies the fields again before the
        // tree is used. It also matters that remapReferences would sort the mapping, losing the
        // order in which ids were taken.
        GameObject* root = copyTree(original, nullptr, mapping);
        root->copiedFrom_ = original.id();
        root->name_.reserve(original.name_.size() + kCloneSuffix.size());
        for (size_t i = first; i < objects_.size(); ++i) {
            GameObject& o = *objects_[i];
            // Undoes the onAttached made by copyTree. These copies were never awake, so no
            // onDisable or onDestroy is due.
            for (auto& c : o.components_)
                c->onDetached();
            o.dead_ = true;
            o.parked_ = true;
        }
        // Ids go back in the reverse order they were taken, which leaves the free list as it was:
        // the objects made next get the same slots as without the reserve.
        for (auto it = mapping.rbegin(); it != mapping.rend(); ++it)
            releaseId(*it->second);
        for (size_t i = first; i < objects_.size(); ++i)
            park(std::move(objects_[i]));
        // Drops the empty pointers left by the moves into park, giving objects_ its former length.
        objects_.resize(first);
    }
    // The lists that hold parked copies and their places while they are in use, grown now.
    freeParkSlots_.reserve(parkedObjects_.size());
    // Parked places minus empty ones is the number of objects held, so reviving them all fits
    // without growing objects_.
    objects_.reserve(objects_.size() + parkedObjects_.size() - freeParkSlots_.size());
}

// The pools hold plain pointers into parkedObjects_, so both must be emptied together.
void World::clearParked() {
    for (TemplatePool& pool : pools_)
        pool.roots.clear();
    parkedObjects_.clear();
    freeParkSlots_.clear();
}

// Turns references within the original tree into references within the copy. If the original's
// child {7, 1} was copied as {20, 1}, a field holding {7, 1} becomes {20, 1}, while a reference to
// an object outside the tree stays as it is.
void World::remapReferences(GameObject& copy, CopyMapping& mapping) {
    // Sorted by the original's slot index for the binary search below.
    std::sort(mapping.begin(), mapping.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto remap = [&](ObjectId id) -> ObjectId {
        auto it = std::lower_bound(mapping.begin(), mapping.end(), id.index,
                                   [](const auto& entry, uint32_t index) { return entry.first < index; });
        if (it == mapping.end() || it->first != id.index) return id;
        // Only references to the very object that was copied (same generation) are remapped.
        Object* original = resolve(id);
        if (!original) return id;
        return it->second->id();
    };
    // Remapping runs no game code, so the walk's list is never in use twice.
    std::vector<GameObject*>& stack = remapStack_;
    stack.assign(1, &copy);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_)
            if (c->typeInfo()) remapObjectFields(*c->typeInfo(), static_cast<Object*>(c.get()), remap);
        for (GameObject* ch : o->children_)
            stack.push_back(ch);
    }
}

GameObject* World::copyDetached(EngineOnly, const GameObject& original, bool asTemplate) {
    CopyMapping mapping;
    GameObject* root = copyTree(original, nullptr, mapping);
    remapReferences(*root, mapping);
    if (asTemplate) {
        // The mark goes on the whole tree, not just the root, because destroy tests it on the very
        // object it is given.
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->isTemplate_ = true;
            for (GameObject* c : o->children_)
                stack.push_back(c);
        }
    }
    return root;
}

GameObject* World::copyOf(const GameObject& original, CopyMapping& mapping) {
    GameObject* root = nullptr;
    if (original.isTemplate_)
        for (TemplatePool& pool : pools_)
            if (pool.original == original.id() && !pool.roots.empty()) {
                root = pool.roots.back();
                // Taken out of the pool before it is revived: an attach step may copy the same
                // template, and must not be handed this tree again.
                pool.roots.pop_back();
                reviveTree(original, *root, mapping);
                ++reusedCopies_;
                break;
            }
    if (!root) root = copyTree(original, nullptr, mapping);
    remapReferences(*root, mapping);
    // This is what later lets destroyNow park the tree. Copies of ordinary scene objects carry no
    // such mark and are freed.
    if (original.isTemplate_) root->copiedFrom_ = original.id();
    root->name_.reserve(original.name_.size() + kCloneSuffix.size());
    root->name_.assign(original.name_).append(kCloneSuffix);
    return root;
}

GameObject* World::mappedCopyOf(const GameObject& original) {
    // The mapping's buckets are kept between copies so that a copy allocates only what it makes;
    // a copy made while another is being mapped (from a component's attach step) gets its own.
    CopyMapping own;
    CopyMapping& mapping = copyMappingInUse_ ? own : copyMapping_;
    mapping.clear();
    const bool shared = &mapping == &copyMapping_;
    copyMappingInUse_ = true;
    GameObject* root = copyOf(original, mapping);
    // Only the call that took the shared mapping lowers the flag; a nested copy leaves it up for
    // the outer one.
    if (shared) copyMappingInUse_ = false;
    return root;
}

GameObject* World::instantiate(const GameObject& original, GameObject* parent) {
    GameObject* root = mappedCopyOf(original);
    if (parent) {
        // The original's local position is read as a world position and converted for the parent.
        // With the original at (5,0,0) under a plain parent at (2,0,0), the copy gets local
        // (3,0,0) and still stands at (5,0,0).
        root->localPosition_ = parent->inverseTransformPoint(original.localPosition_);
        attachChild({}, *parent, *root);
    }
    GameObject* roots[] = {root};
    activateTrees({}, roots);
    return root;
}

GameObject* World::instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    return instantiate(original, position, rotation, parent, {});
}

GameObject* World::instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent,
                               const std::function<void(GameObject&)>& prepare) {
    GameObject* root = mappedCopyOf(original);
    if (parent) attachChild({}, *parent, *root);
    // Set after attaching, because the parent's transform decides which local values give this
    // position and rotation.
    root->setPosition(position);
    root->setRotation(rotation);
    // Runs while the copy is placed but still outside the scene, so awake and onEnable already see
    // what it changed.
    if (prepare) prepare(*root);
    GameObject* roots[] = {root};
    activateTrees({}, roots);
    return root;
}

GameObject* World::findTemplate(std::string_view name) {
    return assets_->templateNamed(name);
}

// ---- destroying ----

void World::destroy(Object* target, float delay) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target); go && go->isTemplate_) {
        log_.error("Destroying a template is not allowed ('" + go->name_ + "').");
        return;
    }
    if (delay > 0) {
        // Due times use the scaled clock: a delay of 2 asked for at time 10 falls due at 12, and
        // does not come nearer while the time scale is 0. The target is not marked, so an
        // immediate destroy can still overtake it.
        delayedDestroy_.push_back({target->id(), time_.time + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (go->destroying_) return;
        go->destroying_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->destroyRequested_) return;
        c->destroyRequested_ = true;
    }
    // Queued by id, so a target that goes in the meantime, for example with its parent, simply no
    // longer resolves.
    pendingDestroy_.push_back(target->id());
}

void World::dontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root because unloadScene looks at roots only and destroys whole trees.
    GameObject* r = object.root();
    r->dontDestroyOnLoad_ = true;
}

// Works in three passes over the tree: disable all behaviours, call onDestroy, then detach and
// release ids. Since ids go last, an onDestroy can still reach the other objects of the tree. The
// memory stays until compactLists, so pointers held by a running loop remain valid.
void World::destroyNow(GameObject& root) {
    ++sceneVersion_;
    // Parking needs a template that still exists, and is pointless during an unload, which ends by
    // emptying the pools.
    const GameObject* original = root.copiedFrom_.isNull() || unloading_
                                     ? nullptr
                                     : static_cast<GameObject*>(resolve(root.copiedFrom_));
    const bool park = original && reusable(root, *original);
    // The walk's lists are kept between destroys; a destroy from inside one (an object destroyed
    // outside a frame whose destroy step destroys another) gets lists of its own.
    std::vector<GameObject*> ownOrder, ownStack;
    const bool shared = !destroyListsInUse_;
    std::vector<GameObject*>& order = shared ? destroyOrder_ : ownOrder;
    std::vector<GameObject*>& stack = shared ? destroyStack_ : ownStack;
    destroyListsInUse_ = true;
    order.clear();
    stack.assign(1, &root);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Part of the tree may have been destroyed already, and must not be told or released
        // twice.
        if (o->dead_) continue;
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(*it);
    }
    for (GameObject* o : order) {
        o->destroying_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (Behaviour* b = o->components_[i]->asBehaviour()) {
                b->destroying_ = true;
                if (b->enableNotified_) disableBehaviour(*b);
                scheduler_.stopOwned(*b, {});
            }
    }
    // A behaviour that never woke gets no onDestroy.
    for (GameObject* o : order)
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (Behaviour* b = o->components_[i]->asBehaviour(); b && b->awoken_) b->onDestroy();
    for (GameObject* o : order) {
        for (auto& c : o->components_) {
            // Counted out before the id and type go out of use, and only if activateTrees had
            // counted it in.
            if (o->inScene_) countInScene(*c, -1);
            c->onDetached();
            if (Behaviour* b = c->asBehaviour()) forgetBehaviour(*b);
            releaseId(*c);
        }
        o->activeInHierarchy_ = false;
        o->dead_ = true;
        o->parked_ = park;
        // Only the root names its template, because park makes a pool entry for any object that
        // does.
        if (o != &root) o->copiedFrom_ = {};
        releaseId(*o);
    }
    if (!park) root.copiedFrom_ = {};
    if (root.parent_ && !root.parent_->dead_) {
        auto& sib = root.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root), sib.end());
    }
    listsDirty_ = true;
    if (shared) destroyListsInUse_ = false;
}

// Entries are blanked, not erased: tick may be walking these lists by index, and erasing would
// make it skip a behaviour. The entry is first checked to be this behaviour's own; compactLists
// closes the gaps.
void World::forgetBehaviour(Behaviour& b) {
    if (b.listIndex_ < behaviours_.size() && behaviours_[b.listIndex_] == &b)
        behaviours_[b.listIndex_] = nullptr;
    if (b.pendingStart_) {
        if (b.pendingIndex_ < pendingStart_.size() && pendingStart_[b.pendingIndex_] == &b)
            pendingStart_[b.pendingIndex_] = nullptr;
        b.pendingStart_ = false;
    }
    listsDirty_ = true;
}

void World::destroyComponentNow(Component& c) {
    ++sceneVersion_;
    GameObject& o = c.gameObject();
    if (Behaviour* b = c.asBehaviour()) {
        b->destroying_ = true;
        if (b->enableNotified_) disableBehaviour(*b);
        scheduler_.stopOwned(*b, {});
        if (b->awoken_) b->onDestroy();
        forgetBehaviour(*b);
        auto& receivers = o.contactReceivers_;
        receivers.erase(std::remove(receivers.begin(), receivers.end(), b), receivers.end());
        // Other receivers may share a handler bit with the one removed, so the mask is built again
        // from those that remain.
        o.contactHandlers_ = 0;
        for (Behaviour* r : receivers)
            o.contactHandlers_ |= r->handlers_ & kOnTriggerAny;
    }
    if (o.inScene_) countInScene(c, -1);
    c.onDetached();
    releaseId(c);
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    // Unlike an object, a component is freed at once, so `c` must not be used after this line.
    if (it != o.components_.end()) o.components_.erase(it);
}

void World::flushDestroys() {
    if (!delayedDestroy_.empty()) {
        for (size_t i = 0; i < delayedDestroy_.size();) {
            if (delayedDestroy_[i].due <= time_.time + 1e-6) {  // rounding of summed frame times
                // This puts the target in pendingDestroy_, which the loop below empties in the
                // same call.
                if (Object* o = resolve(delayedDestroy_[i].target)) destroy(o);
                // The last entry takes this place and `i` stays, so the moved entry is tested
                // next. The order of the list is not kept.
                delayedDestroy_[i] = delayedDestroy_.back();
                delayedDestroy_.pop_back();
            } else {
                ++i;
            }
        }
    }
    // Destroy steps may ask for more destroys; those go in the same pass.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        Object* o = resolve(pendingDestroy_[i]);
        if (!o) continue;
        if (auto* go = dynamic_cast<GameObject*>(o))
            destroyNow(*go);
        else if (auto* c = dynamic_cast<Component*>(o))
            destroyComponentNow(*c);
    }
    pendingDestroy_.clear();
}

// Closes the gaps that destroys leave in the lists while keeping their order, so behaviours go on
// being updated in the same sequence. It moves entries, so it must not run while a loop walks
// them.
void World::compactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    size_t out = 0;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        if (!behaviours_[i]) continue;
        behaviours_[i]->listIndex_ = out;
        behaviours_[out++] = behaviours_[i];
    }
    behaviours_.resize(out);
    compactPendingStart();
    size_t kept = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        std::unique_ptr<GameObject>& o = objects_[i];
        if (!o->dead_) {
            // An object already in its place is left alone; others move down over the gaps.
            if (kept != i) objects_[kept] = std::move(o);
            ++kept;
        } else if (o->parked_) {
            park(std::move(o));
        }
    }
    objects_.resize(kept);  // the dead that were not parked go here
}

// ---- finding ----

void World::countInScene(const Component& c, int delta) {
    const TypeInfo* t = c.typeInfo();
    size_t& n = t ? sceneComponents_[t] : unregisteredInScene_;
    if (delta > 0)
        ++n;
    else if (n > 0)
        --n;
    // Classes with no component left are removed, so sceneMayHold can answer from the presence of
    // an entry.
    if (t && n == 0) sceneComponents_.erase(t);
}

bool World::sceneMayHold(std::type_index type) const {
    const TypeInfo* wanted = registry_.find(type);
    // Without type information the answer cannot be ruled out, so it is yes: a false yes costs a
    // search, a false no would hide a component.
    if (!wanted || unregisteredInScene_ > 0) return true;
    for (const auto& [t, n] : sceneComponents_)
        if (t->isA(wanted)) return true;
    return false;
}

size_t World::sceneCountOf(std::type_index type) const {
    const TypeInfo* wanted = registry_.find(type);
    // SIZE_MAX stands for "not known" and must not be taken as a real count.
    if (!wanted || unregisteredInScene_ > 0) return SIZE_MAX;
    size_t n = 0;
    for (const auto& [t, count] : sceneComponents_)
        if (t->isA(wanted)) n += count;
    return n;
}

GameObject* World::find(std::string_view name) const {
    // A path with '/' names a child below a root.
    if (name.find('/') != std::string_view::npos) {
        auto slash = name.find('/');
        std::string_view rootName = name.substr(0, slash);
        for (auto& o : objects_) {
            if (!o->inScene_ || o->dead_ || o->parent_ || o->name_ != rootName) continue;
            // For "A/B/C" the root is "A" and "B/C" goes to findChild. If that root has no active
            // match, the next root of the same name is tried.
            GameObject* c = o->findChild(name.substr(slash + 1));
            if (c && c->activeInHierarchy_) return c;
        }
        return nullptr;
    }
    for (auto& o : objects_)
        if (o->inScene_ && !o->dead_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->inScene_ && !o->dead_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

void World::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (auto& o : objects_)
        if (o->inScene_ && !o->dead_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
}

// ---- scenes ----

void World::loadScene(std::string_view nameOrPath) {
    // Only noted here; runPendingLoad reads the scene at the end of the frame. The latest request
    // wins, so a scene already read and waiting is dropped.
    pendingScene_ = std::string(nameOrPath);
    pendingSceneData_.reset();
    for (auto& s : systems_)
        s->sceneLoadRequested();
}

void World::unloadScene() {
    unloading_ = true;
    for (auto& s : systems_)
        s->sceneUnloading();
    // The roots are gathered first because destroyNow runs game code, which may add to objects_
    // while it would be walked.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (o->inScene_ && !o->dead_ && !o->parent_ && !o->dontDestroyOnLoad_) roots.push_back(o.get());
    for (GameObject* r : roots)
        destroyNow(*r);
    pendingDestroy_.clear();
    // Delayed destroys of objects that outlive the scene keep their entries.
    delayedDestroy_.erase(std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                                         [this](const DelayedDestroy& d) { return !resolve(d.target); }),
                          delayedDestroy_.end());
    // Must come before clearParked: it moves earlier destroyed copies from objects_ into the park,
    // and clearParked then frees them too.
    compactLists();
    clearParked();
    unloading_ = false;
}

bool World::loadSceneNow(std::string_view nameOrPath) {
    std::vector<std::string> errors;
    auto scene = assets_->readScene(nameOrPath, errors);
    for (const std::string& e : errors)
        log_.error(e);
    // The scene is read before anything is unloaded, so a failed read leaves the current one
    // running.
    if (!scene) return false;
    if (isLocked()) {
        // Unloading now would pull the objects and behaviours out from under the loop that is
        // stepping them: the scene replaces the current one at the end of the frame instead.
        pendingScene_.clear();
        pendingSceneData_ = std::make_unique<SceneData>(std::move(*scene));
        for (auto& s : systems_)
            s->sceneLoadRequested();
        // True here means the scene was read and is waiting; the old one stays in place until the
        // frame ends.
        return true;
    }
    replaceScene(*scene);
    return true;
}

void World::replaceScene(const SceneData& scene) {
    // Held so that a loadSceneNow from a destroy or creation step is queued instead of replacing
    // the scene in the middle of this replacement.
    Lock lock(*this);
    unloadScene();
    sceneName_ = scene.name;
    std::vector<std::string> errors;
    std::vector<GameObject*> roots = assets_->buildScene(scene, errors);
    for (const std::string& e : errors)
        log_.error(e);
    // Runs after the whole scene is built, so that waking behaviours find all its objects.
    activateTrees({}, roots);
    for (auto& s : systems_)
        s->sceneLoaded();
}

void World::runPendingLoad() {
    // A load asked for by the scene being built here waits for the end of the next frame.
    if (pendingSceneData_) {
        // Moved out first, so that a load requested while this scene is being built has an empty
        // place to wait in and does not free the data in use.
        std::unique_ptr<SceneData> scene = std::move(pendingSceneData_);
        replaceScene(*scene);
    } else if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        // A moved-from string may hold anything, so it is emptied explicitly; otherwise the same
        // load could run again next frame.
        pendingScene_.clear();
        std::vector<std::string> errors;
        auto scene = assets_->readScene(name, errors);
        for (const std::string& e : errors)
            log_.error(e);
        if (scene) replaceScene(*scene);
    }
}

bool World::setTimeScale(float s) {
    if (!std::isfinite(s) || s < 0 || s > Time::kMaxTimeScale) {
        log_.error("Time scale " + formatFloat(s) + " refused: it takes a finite number from 0 to " +
                   formatFloat(Time::kMaxTimeScale) + "; it stays " + formatFloat(time_.timeScale) + ".");
        return false;
    }
    time_.timeScale = s;
    return true;
}

// ---- frame ----

void World::fixedStepAll() {
    const float fixed = Time::kFixedDeltaTime;
    const float frameDelta = time_.deltaTime;
    // An infinite value would keep the loop below from ending, and NaN would never recover.
    if (!std::isfinite(fixedAccumulator_)) fixedAccumulator_ = 0;
    const double due = std::floor((fixedAccumulator_ + 1e-9) / fixed);
    if (due > Time::kMaxFixedStepsPerFrame) {
        const double dropped = due - Time::kMaxFixedStepsPerFrame;
        // Dropped steps leave the accumulator but still advance fixedTime, so that clock keeps up.
        // If 12 were due and the limit were 5, 7 would be dropped and 5 run.
        fixedAccumulator_ -= dropped * fixed;
        time_.fixedTime += dropped * fixed;
        log_.warning("The fixed steps fell behind: " + std::to_string(static_cast<int64_t>(dropped)) +
                     " of " + std::to_string(static_cast<int64_t>(due)) +
                     " due this frame were dropped (at most " + std::to_string(Time::kMaxFixedStepsPerFrame) +
                     " run in one frame).");
    }
    while (fixedAccumulator_ + 1e-9 >= fixed) {
        fixedAccumulator_ -= fixed;
        time_.fixedTime += fixed;
        time_.inFixedStep = true;
        // Code that reads deltaTime during a fixed step gets the step's length; the frame's own
        // value is put back after each step.
        time_.deltaTime = fixed;
        // `n` is taken before the loop, so behaviours added by a step wait for the next one. Blank
        // entries belong to behaviours destroyed since the last compactLists.
        for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (b && (b->handlers_ & kFixedUpdate) && b->started_ && b->enabled_ &&
                b->owner_->activeInHierarchy_)
                b->fixedUpdate();
        }
        for (auto& s : systems_)
            s->fixedStep(fixed);
        scheduler_.resumeFixedStep();
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
}

void World::startPending() {
    // Only entries present now may start in this call. One queued by a start() waits for the next
    // frame, so a chain of objects creating objects cannot hold up this one.
    const size_t n = pendingStart_.size();
    size_t out = 0;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i];
        if (!b) continue;
        if (i < n && b->enabled_ && b->owner_->activeInHierarchy_ && !b->destroying_) {
            // Cleared before start(), so that forgetBehaviour does not look for an entry that is
            // already used up.
            b->pendingStart_ = false;
            b->started_ = true;
            b->start();
            // start() may have appended to the list; `b` is done either way.
            continue;
        }
        // Behaviours that are disabled or on inactive objects stay queued, moved down over the
        // started ones with their remembered index kept in step.
        b->pendingIndex_ = out;
        pendingStart_[out++] = b;
    }
    // Entries appended during the loop were copied down by the loop itself.
    pendingStart_.resize(out);
}

void World::compactPendingStart() {
    size_t out = 0;
    for (Behaviour* b : pendingStart_) {
        if (!b) continue;
        b->pendingIndex_ = out;
        pendingStart_[out++] = b;
    }
    pendingStart_.resize(out);
}

void World::tick(float realDelta) {
    if (quit_) return;
    // While this is held, loadSceneNow queues its scene instead of unloading objects under the
    // loops below.
    Lock lock(*this);
    // The negated test also catches NaN; such a frame still runs, with no time passing.
    if (!(realDelta > 0) || !std::isfinite(realDelta)) realDelta = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = timing_ ? Clock::now() : Clock::time_point{};
    const Clock::time_point begin = mark;
    // Adds the time since the last mark to `into` when timing is on.
    auto lap = [&](double& into) {
        if (!timing_) return;
        const Clock::time_point t = Clock::now();
        into += std::chrono::duration<double>(t - mark).count();
        mark = t;
    };
    double untimed = 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = realDelta;
    time_.unscaledTime += realDelta;
    // The cap is applied before the scale, so a long stall advances game time by a limited amount,
    // while unscaledTime above takes the full delta.
    const float scaled = std::min(realDelta, Time::kMaximumDeltaTime) * time_.timeScale;
    time_.deltaTime = scaled;
    time_.time += scaled;

    for (auto& s : systems_)
        s->beginFrame();
    // Moves the mark past the work just done, so that it is not counted in the next timing.
    lap(untimed);

    fixedAccumulator_ += scaled;
    fixedStepAll();
    lap(timings_.fixedSteps);

    // After the fixed steps and before the updates: a behaviour started here gets its first update
    // in this frame and its first fixedUpdate in a later one.
    startPending();
    lap(untimed);

    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && (b->handlers_ & kUpdate) && b->started_ && b->enabled_ && b->owner_->activeInHierarchy_)
            b->update();
    }
    lap(timings_.updates);

    scheduler_.runDueCalls();
    scheduler_.resumeRoutines();
    lap(timings_.scheduled);
    for (auto& s : systems_)
        s->afterUpdate();
    lap(timings_.systems);

    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && (b->handlers_ & kLateUpdate) && b->started_ && b->enabled_ && b->owner_->activeInHierarchy_)
            b->lateUpdate();
    }
    lap(timings_.lateUpdates);

    // No loop is walking the lists any more, so objects can be freed. Destroys come first, since
    // they leave the gaps that compactLists closes.
    flushDestroys();
    compactLists();

    // Runs late in the frame so that the new scene's behaviours get their start and first update
    // together in the next tick.
    runPendingLoad();

    // However many preferences changed during the frame, they are written once.
    if (prefs_.dirty() && !config_.dataDir.empty()) savePreferences();
    for (auto& s : systems_)
        s->endFrame();
    if (timing_) {
        timings_.total += std::chrono::duration<double>(Clock::now() - begin).count();
        ++timings_.frames;
    }
}

double World::namedTiming(std::string_view name) const {
    for (const auto& t : namedTimings_)
        if (t.name == name) return t.seconds;
    return 0;
}

size_t World::namedTimingIndex(std::string_view name) {
    for (size_t i = 0; i < namedTimings_.size(); ++i)
        if (namedTimings_[i].name == name) return i;
    // The first use of a name adds its entry at zero. The index returned lets ScopedTiming add its
    // time later without a second search.
    namedTimings_.push_back({std::string(name), 0, 0});
    return namedTimings_.size() - 1;
}

void World::savePreferences() {
    IoStatus st = prefs_.save();
    // A failed save is logged and the world goes on.
    if (!st.ok()) log_.error("The stored preferences could not be saved: " + st.error);
}

void World::quit() {
    if (quit_) return;
    Lock lock(*this);
    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
        Behaviour* b = behaviours_[i];
        // enabled_ is not tested, so disabled behaviours on active objects hear of the quit too.
        if (b && b->owner_->activeInHierarchy_) b->onApplicationQuit();
    }
    for (auto& s : systems_)
        s->quitting();
    // Saved after the callbacks, so that preferences set while quitting are kept. From the next
    // line on, tick does nothing.
    if (!config_.dataDir.empty()) savePreferences();
    quit_ = true;
}

}  // namespace hv
