/*
 * Finds installed audio units, creates them by name or description, and keeps a fixed number of
 * insert slots wired between an input and an output node. The request calls fill the component
 * lists and lookups by name read them, so a request must have finished before a component can be
 * found. Components load out of process and arrive in a completion, which for the chain stores the
 * unit in its slot and then has the connections made again. Such a completion may find the manager
 * gone or its slots cleared by dispose, and then detaches the unit. A delegate hears of lists,
 * slots and crashes.
 */
#include "Sonorix/Internals/AudioUnitHost/SXAudioUnitManager.hpp"

#include "Platform/AVFoundation/AVAudioEngine.hpp"
#include "Sonorix/Core/SXCoreSupport.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "Sonorix/Internals/SXManager.hpp"
#include "Sonorix/Internals/SXSettings.hpp"

#include <algorithm>

std::shared_ptr<SXAudioUnitManager> SXAudioUnitManager::make()
{
    return make(6);
}

// Shared ownership is required, not just convenient: request calls shared_from_this, and the
// observers and completions start from weak_from_this, which work only on an object held by a
// shared_ptr.
std::shared_ptr<SXAudioUnitManager> SXAudioUnitManager::make(std::size_t inserts)
{
    return std::make_shared<SXAudioUnitManager>(Key{}, inserts);
}

// All slots start out null. The result of the call in the body is dropped on purpose: it only has
// the sorted name list built now.
SXAudioUnitManager::SXAudioUnitManager(Key, std::size_t inserts) : effectsChain_(inserts)
{
    internalAudioUnits();
}

SXAudioUnitManager::~SXAudioUnitManager()
{
    SXLog({"* { SXAudioUnitManager }"});
    // Registrations name this object; none may outlive it.
    removeObservers();
}

// MARK: - Lists

SXAudioUnitManager::Components SXAudioUnitManager::read(const Components SXAudioUnitManager::*list,
                                                        const DispatchQueue &queue) const
{
    // The lambda returns by value, so the copy is made while on the queue and the caller can walk
    // it without holding anything. The caller must pass the queue that belongs to the list, or the
    // access is not ordered with the writes. The cast is needed because sync is called from a
    // const method.
    return const_cast<DispatchQueue &>(queue).sync([&] { return this->*list; });
}

// Waits until the new list is in place, so a read that follows on the same thread sees it.
void SXAudioUnitManager::write(Components SXAudioUnitManager::*list, DispatchQueue &queue, Components components)
{
    queue.sync([&] { this->*list = std::move(components); });
}

SXAudioUnitManager::Components SXAudioUnitManager::availableEffects() const
{
    return read(&SXAudioUnitManager::availableEffects_, availableEffectsAccessQueue_);
}

void SXAudioUnitManager::setAvailableEffects(Components components)
{
    write(&SXAudioUnitManager::availableEffects_, availableEffectsAccessQueue_, std::move(components));
}

SXAudioUnitManager::Components SXAudioUnitManager::availableInstruments() const
{
    return read(&SXAudioUnitManager::availableInstruments_, availableInstrumentsAccessQueue_);
}

void SXAudioUnitManager::setAvailableInstruments(Components components)
{
    write(&SXAudioUnitManager::availableInstruments_, availableInstrumentsAccessQueue_, std::move(components));
}

SXAudioUnitManager::Components SXAudioUnitManager::availableMIDIProcessors() const
{
    return read(&SXAudioUnitManager::availableMIDIProcessors_, availableMIDIProcessorsAccessQueue_);
}

void SXAudioUnitManager::setAvailableMIDIProcessors(Components components)
{
    write(&SXAudioUnitManager::availableMIDIProcessors_, availableMIDIProcessorsAccessQueue_, std::move(components));
}

// MARK: - Component queries

namespace {

// Searches and sorts on a global queue, since going through the installed components may take
// time, then calls the handler on the main queue. An empty handler is allowed. It returns at once,
// before there is any result.
void queryComponents(std::string format, SXAudioUnitManager::ComponentsHandler completionHandler)
{
    DispatchQueue::global().async([format = std::move(format), completionHandler = std::move(completionHandler)] {
        auto found = AVAudioUnitComponentManager::shared().componentsMatchingPredicate(
            NSPredicate::predicateWithFormat(format));
        // The sort is stable, so components with equal names keep the order the system gave them.
        // That matters to findComponent, which takes the first one with a given name.
        std::stable_sort(found.begin(), found.end(),
                         [](const AVAudioUnitComponent &a, const AVAudioUnitComponent &b) { return a.name() < b.name(); });
        DispatchQueue::main().async([found = std::move(found), completionHandler] {
            if (completionHandler) {
                completionHandler(found);
            }
        });
    });
}

} // namespace

void SXAudioUnitManager::effectComponents(ComponentsHandler completionHandler)
{
    // CONTAINS also lets in longer type names such as "Music Effect", whereas the two queries
    // below compare the whole type name.
    queryComponents("typeName CONTAINS 'Effect'", std::move(completionHandler));
}

void SXAudioUnitManager::instrumentComponents(ComponentsHandler completionHandler)
{
    queryComponents("typeName == '" + AVAudioUnitTypeMusicDevice + "'", std::move(completionHandler));
}

void SXAudioUnitManager::midiProcessorComponents(ComponentsHandler completionHandler)
{
    queryComponents("typeName == '" + AVAudioUnitTypeMIDIProcessor + "'", std::move(completionHandler));
}

// Shared body of the three request calls; member pointers choose the list and its queue, and the
// two must belong together. The strong self keeps the manager alive until the query and both
// main-queue steps have run.
void SXAudioUnitManager::request(Components SXAudioUnitManager::*list, DispatchQueue SXAudioUnitManager::*queue,
                                 void (*query)(ComponentsHandler), std::function<Notification(Components)> makeCase,
                                 ComponentsHandler completionHandler)
{
    // The query's main-queue step stores the list; the delegate and the handler hear of it
    // in a later main-queue block, each reading the list afresh.
    auto self = shared_from_this();
    query([self, list, queue, makeCase = std::move(makeCase),
           completionHandler = std::move(completionHandler)](const Components &found) {
        self->write(list, self.get()->*queue, found);
        DispatchQueue::main().async([self, list, queue, makeCase, completionHandler] {
            // Skips copying the list when nobody listens. The completion handler does not depend
            // on the delegate and is called after it.
            if (self->delegate()) {
                self->notify(makeCase(self->read(list, self.get()->*queue)));
            }
            if (completionHandler) {
                completionHandler(self->read(list, self.get()->*queue));
            }
        });
    });
}

void SXAudioUnitManager::requestEffects(ComponentsHandler completionHandler)
{
    request(&SXAudioUnitManager::availableEffects_, &SXAudioUnitManager::availableEffectsAccessQueue_,
            &effectComponents, [](Components c) -> Notification { return EffectsAvailable{std::move(c)}; },
            std::move(completionHandler));
}

void SXAudioUnitManager::requestInstruments(ComponentsHandler completionHandler)
{
    request(&SXAudioUnitManager::availableInstruments_, &SXAudioUnitManager::availableInstrumentsAccessQueue_,
            &instrumentComponents, [](Components c) -> Notification { return InstrumentsAvailable{std::move(c)}; },
            std::move(completionHandler));
}

void SXAudioUnitManager::requestMIDIProcessors(ComponentsHandler completionHandler)
{
    request(&SXAudioUnitManager::availableMIDIProcessors_, &SXAudioUnitManager::availableMIDIProcessorsAccessQueue_,
            &midiProcessorComponents,
            [](Components c) -> Notification { return MIDIProcessorsAvailable{std::move(c)}; },
            std::move(completionHandler));
}

// MARK: - Delegate and notifications

void SXAudioUnitManager::notify(const Notification &notification)
{
    // The delegate is fetched once into a local, so the test and the call concern the same object.
    if (auto delegate = this->delegate()) {
        delegate->handleAudioUnitManagerNotification(notification, *this);
    }
}

// Observation follows the delegate: setting one registers for the system's notifications, setting
// null unregisters. dispose relies on the null case.
void SXAudioUnitManager::setDelegate(const std::shared_ptr<SXAudioUnitManagerDelegate> &delegate)
{
    delegate_ = delegate;
    if (delegate) {
        addObservers();
    } else {
        removeObservers();
    }
}

// Registers for changes in the installed components and for units that became invalid. this serves
// as the key by which removeObservers finds the registrations, while the callbacks go through the
// weak pointer and do nothing once the manager is gone. Within the class, Notification is the type
// sent to the delegate, so the system's type needs the leading ::.
void SXAudioUnitManager::addObservers()
{
    // The registrations hold the manager weakly: they never keep it alive.
    std::weak_ptr<SXAudioUnitManager> weak = weak_from_this();
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(this, kAudioComponentRegistrationsChangedNotification, nullptr,
                       [weak](const ::Notification &notification) {
                           if (auto self = weak.lock()) {
                               self->componentRegistrationObservor(notification);
                           }
                       });
    center.addObserver(this, kAudioComponentInstanceInvalidationNotification, nullptr,
                       [weak](const ::Notification &notification) {
                           if (auto self = weak.lock()) {
                               self->componentInstanceObservor(notification);
                           }
                       });
}

void SXAudioUnitManager::removeObservers()
{
    auto &center = NotificationCenter::defaultCenter();
    center.removeObserver(this, kAudioComponentRegistrationsChangedNotification);
    center.removeObserver(this, kAudioComponentInstanceInvalidationNotification);
}

void SXAudioUnitManager::componentRegistrationObservor(const ::Notification &)
{
    SXLog({"* Audio Units available changed *"});
    notify(Changed{});
}

void SXAudioUnitManager::componentInstanceObservor(const ::Notification &notification)
{
    // The notification may carry no AUAudioUnit. The log then describes the notification itself,
    // and the delegate receives Crashed with a null unit, which it has to expect.
    const auto unit = notification.objectAs<AUAudioUnit>();
    const std::string description = unit ? unit->description() : notification.description();
    SXLog({"* Audio Unit Crashed: " + description});
    notify(Crashed{unit});
}

// MARK: - Creation by name

namespace {

// Returns the first component with exactly this name, or null. The pointer points into list, so
// the list must outlive it; the callers therefore keep their copy in a local instead of passing
// the temporary from the getter.
const AVAudioUnitComponent *findComponent(const SXAudioUnitManager::Components &list, const std::string &name)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const AVAudioUnitComponent &c) { return c.name() == name; });
    return found == list.end() ? nullptr : &*found;
}

const std::string kRequestEffectsFirst =
    "You must call requestEffects before using this function. availableEffects is empty";

} // namespace

namespace {

/// Instantiates out of process and hands the handler the unit as a `Unit`, or none; a listed
/// component that gives none is logged.
template <class Unit>
void instantiateAs(const AudioComponentDescription &description, std::function<void(std::shared_ptr<Unit>)> handler,
                   bool logFailure)
{
    AVAudioUnit::instantiate(description, kAudioComponentInstantiation_LoadOutOfProcess,
                             [handler = std::move(handler), logFailure](std::shared_ptr<AVAudioUnit> unit,
                                                                        std::optional<NSError>) {
                                 // A failed load and a unit of another class both end as null
                                 // here, so the handler cannot tell them apart.
                                 auto typed = std::dynamic_pointer_cast<Unit>(unit);
                                 if (!typed && logFailure) {
                                     SXLog({"Unable to create audioUnit"});
                                 }
                                 // Called on failure too, so a caller is not left waiting. Unlike
                                 // the request calls, this does not check for an empty handler:
                                 // calling an empty std::function throws.
                                 handler(std::move(typed));
                             });
}

} // namespace

// Looks among the listed components first and among the internal effects second, so a component of
// the same name wins. The handler is called in every branch: before this returns for an internal
// effect or an error, and from the load's completion for a component.
void SXAudioUnitManager::createEffect(const std::string &name, EffectHandler completionHandler)
{
    const Components effects = availableEffects();
    // This test comes before the internal effects are tried, so they too need a filled list.
    if (effects.empty()) {
        SXLog({kRequestEffectsFirst});
        completionHandler(nullptr);
        return;
    }
    if (const auto *component = findComponent(effects, name)) {
        instantiateAs<AVAudioUnit>(component->audioComponentDescription(), std::move(completionHandler), true);
        return;
    }
    if (auto unit = createInternalEffect(name)) {
        completionHandler(std::move(unit));
        return;
    }
    SXLog({"Error: Unable to find " + name + " in availableEffects."});
    completionHandler(nullptr);
}

// There is no internal fallback here, and an empty list gets no message of its own: it ends in the
// same not-found branch. A component that loads but is not an AVAudioUnitMIDIInstrument reaches
// the handler as null.
void SXAudioUnitManager::createInstrument(const std::string &name, InstrumentHandler completionHandler)
{
    const Components instruments = availableInstruments();
    if (const auto *component = findComponent(instruments, name)) {
        instantiateAs<AVAudioUnitMIDIInstrument>(component->audioComponentDescription(), std::move(completionHandler),
                                                 true);
        return;
    }
    // A caller waiting on the handler hears that there is nothing.
    SXLog({"Error: Unable to find " + name + " in availableInstruments."});
    completionHandler(nullptr);
}

void SXAudioUnitManager::createMIDIProcessor(const std::string &name, EffectHandler completionHandler)
{
    const Components processors = availableMIDIProcessors();
    if (const auto *component = findComponent(processors, name)) {
        instantiateAs<AVAudioUnit>(component->audioComponentDescription(), std::move(completionHandler), true);
        return;
    }
    SXLog({"Error: Unable to find " + name + " in availableMIDIProcessors."});
    completionHandler(nullptr);
}

void SXAudioUnitManager::createEffectAudioUnit(const AudioComponentDescription &description,
                                               EffectHandler completionHandler)
{
    // The handler takes any AVAudioUnit, yet the cast to AVAudioUnitEffect means that a
    // description of an instrument, say, yields null. createEffect makes no such demand on a
    // listed component.
    instantiateAs<AVAudioUnitEffect>(
        description, [completionHandler](std::shared_ptr<AVAudioUnitEffect> unit) { completionHandler(unit); }, false);
}

void SXAudioUnitManager::createInstrumentAudioUnit(const AudioComponentDescription &description,
                                                   InstrumentHandler completionHandler)
{
    instantiateAs<AVAudioUnitMIDIInstrument>(description, std::move(completionHandler), false);
}

void SXAudioUnitManager::createMIDIProcessorAudioUnit(const AudioComponentDescription &description,
                                                      EffectHandler completionHandler)
{
    instantiateAs<AVAudioUnit>(description, std::move(completionHandler), false);
}

bool SXAudioUnitManager::canLoadInProcess(const AudioComponentDescription &componentDescription)
{
    // Reports the flag and changes nothing: the loads in this class ask for out of process
    // whatever the answer.
    return (componentDescription.componentFlags & kAudioComponentFlag_CanLoadInProcess) != 0;
}

// MARK: - Insert chain

std::vector<std::shared_ptr<AVAudioUnit>> SXAudioUnitManager::linkedEffects() const
{
    // Closes the gaps: slots {A, null, B} give {A, B}. Positions in the result are therefore not
    // slot indices and must not be passed to removeEffect.
    std::vector<std::shared_ptr<AVAudioUnit>> links;
    for (const auto &unit : effectsChain_) {
        if (unit) {
            links.push_back(unit);
        }
    }
    return links;
}

std::size_t SXAudioUnitManager::effectsCount() const
{
    // Counts filled slots, not slots: {A, null, B} gives 2 although there are three inserts.
    return std::size_t(std::count_if(effectsChain_.begin(), effectsChain_.end(), [](const auto &u) { return bool(u); }));
}

// Gives the longest single tail, not the sum: tails of 0.2, 1.5 and 0 give 1.5. A unit without an
// audio unit counts as 0, and so does an empty chain.
double SXAudioUnitManager::tailTime() const
{
    std::vector<double> tails;
    for (const auto &unit : linkedEffects()) {
        const auto au = unit->audioUnit();
        tails.push_back(au ? au->tailTime() : 0.0);
    }
    std::sort(tails.begin(), tails.end());
    return tails.empty() ? 0.0 : tails.back();
}

// Does nothing for null or for a unit that is in no engine, so it can be called on one that was
// never connected. It uses no manager, which lets a completion call it after the manager has gone.
void SXAudioUnitManager::detachFromEngine(const std::shared_ptr<AVAudioUnit> &unit)
{
    if (unit && unit->engine()) {
        SXManager::engine()->disconnectNodeInput(unit);
        SXManager::engine()->detach(unit);
    }
}

// Puts a unit, or null, into a slot but connects nothing; the caller does that. False means that
// the slot does not exist, as when dispose cleared the chain during a load, and the unit has then
// been detached. Storing the unit that is already there leaves it attached.
bool SXAudioUnitManager::store(std::size_t index, const std::shared_ptr<AVAudioUnit> &unit)
{
    if (index >= effectsChain_.size()) {
        detachFromEngine(unit);
        return false;
    }
    // A replaced unit leaves the engine, as a removed one does.
    if (effectsChain_[index] && effectsChain_[index] != unit) {
        detachFromEngine(effectsChain_[index]);
    }
    effectsChain_[index] = unit;
    return true;
}

// Tells the delegate later, on the main queue, whichever thread the load completed on. The slot
// may have changed by then, so the index says where the unit was added, not what is there now.
void SXAudioUnitManager::didAddEffect(std::size_t index)
{
    std::weak_ptr<SXAudioUnitManager> weak = weak_from_this();
    DispatchQueue::main().async([weak, index] {
        if (auto self = weak.lock()) {
            if (auto delegate = self->delegate()) {
                delegate->audioUnitManagerDidAddEffectAtIndex(*self, index);
            }
        }
    });
}

// Changes the chain slot by slot and connects once, after the last slot has settled. A changed
// entry serves only as a description: a new unit is made from it, so the stored unit is not the
// object passed in. The list must have one entry per slot, with null for an empty one.
void SXAudioUnitManager::setEffectsChain(const std::vector<std::shared_ptr<AVAudioUnit>> &newValue)
{
    if (newValue.size() != effectsChain_.size()) {
        SXLog({"number of newValues doesn't match number of inserts"});
        return;
    }
    const std::size_t slots = effectsChain_.size();
    // Completions may come later, on another thread: they hold the manager weakly.
    const std::weak_ptr<SXAudioUnitManager> weak = weak_from_this();
    // The counter is shared because each completion holds its own copy of settle. With 6 slots, of
    // which 4 are unchanged, 1 is emptied and 1 is new, the loop counts to 5, and the load's
    // completion brings it to 6 and connects.
    auto settled = std::make_shared<std::size_t>(0);
    auto settle = [weak, settled, slots] {
        if (++*settled == slots) {
            if (auto self = weak.lock()) {
                self->connectEffects();
            }
        }
    };
    // A completion may dispose of the manager: the loop stops once the slots are gone.
    for (std::size_t i = 0; i < slots && effectsChain_.size() == slots; ++i) {
        const auto current = effectsChain_[i];
        const auto &entry = newValue[i];
        if (current == entry) {
            // Unchanged slots, including those that stay empty, must count as well, or the total
            // would not be reached.
            settle();
        } else if (!entry) {
            // Emptied before it counts, so that the rewiring never links a unit on its way out.
            removeEffect(i, false);
            settle();
        } else {
            AVAudioUnit::instantiate(entry->audioComponentDescription(), kAudioComponentInstantiation_LoadOutOfProcess,
                                     [weak, i, settle](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError>) {
                                         const auto self = weak.lock();
                                         if (!self) {
                                             detachFromEngine(unit);
                                             return;
                                         }
                                         if (unit) {
                                             // The slots are gone, so there is nothing to connect
                                             // and the count is left unfinished.
                                             if (!self->store(i, unit)) {
                                                 return;
                                             }
                                         } else if (i < self->effectsChain_.size()) {
                                             // A failed load empties the slot and detaches its
                                             // former unit. It still settles, so the remaining
                                             // effects get connected.
                                             self->store(i, nullptr);
                                         }
                                         settle();
                                     });
        }
    }
}

// Puts a named effect into one slot, replacing what is there, with the same lookup order as
// createEffect. There is no result; failures are only logged, and success is reported through the
// delegate.
void SXAudioUnitManager::insertAudioUnit(const std::string &name, std::size_t index)
{
    if (index >= effectsChain_.size()) {
        SXLog({std::to_string(index) + " index is invalid."});
        return;
    }
    const Components effects = availableEffects();
    if (effects.empty()) {
        SXLog({kRequestEffectsFirst});
        return;
    }
    if (const auto *component = findComponent(effects, name)) {
        AVAudioUnit::instantiate(
            component->audioComponentDescription(), kAudioComponentInstantiation_LoadOutOfProcess,
            [weak = weak_from_this(), index](std::shared_ptr<AVAudioUnit> unit, std::optional<NSError>) {
                // A failed load leaves the slot and its present unit as they were.
                if (!unit) {
                    SXLog({"Unable to create audioUnit"});
                    return;
                }
                const auto self = weak.lock();
                if (!self) {
                    detachFromEngine(unit);
                    return;
                }
                const auto au = unit->audioUnit();
                const auto inputs = au ? au->inputBusses() : nullptr;
                // The checks in front guard against a unit with no input busses. A mono input only
                // causes a message; the unit is inserted all the same.
                if (inputs && inputs->count() > 0 && (*inputs)[0]->format().channelCount() == 1) {
                    SXLog({unit->name() + " is a Mono effect. Please select a stereo version of it."});
                }
                SXLog({"* " + unit->name() + " : Audio Unit created at index " + std::to_string(index) +
                       ", version: " + unit->description()});
                if (!self->store(index, unit)) {
                    return;
                }
                // The chain is connected before the delegate is told, so the delegate finds the
                // new unit already linked.
                self->connectEffects();
                self->didAddEffect(index);
            });
        return;
    }
    if (auto unit = createInternalEffect(name)) {
        store(index, unit);
        connectEffects();
        didAddEffect(index);
        return;
    }
    SXLog({"Error: Unable to find " + name + " in availableEffects."});
}

// Empties one slot. A slot that is already empty is accepted: the chain is still connected again
// if asked for, and the delegate is still told.
void SXAudioUnitManager::removeEffect(std::size_t index, bool reconnectChain)
{
    if (index >= effectsChain_.size()) {
        SXLog({std::to_string(index) + " index is invalid."});
        return;
    }
    if (const auto unit = effectsChain_[index]) {
        const auto au = unit->audioUnit();
        SXLog({"removeEffect: " + (au ? au->audioUnitName() : std::string())});
        detachFromEngine(unit);
    }
    // Must come before connecting, because connectEffects links whatever the slots hold.
    effectsChain_[index] = nullptr;
    // setEffectsChain passes false, as it connects once at the end and not after each removal.
    if (reconnectChain) {
        connectEffects();
    }
    // Called directly, on the caller's thread and as the last step, since the delegate may dispose
    // of the manager.
    if (auto delegate = this->delegate()) {
        delegate->audioUnitManagerDidRemoveEffectAtIndex(*this, index);
    }
}

// Empties the slots but keeps their number. Nothing is connected again and the delegate is not
// told, unlike with removeEffect.
void SXAudioUnitManager::removeEffects()
{
    for (auto &unit : effectsChain_) {
        if (unit) {
            detachFromEngine(unit);
            unit = nullptr;
        }
    }
}

// A null argument keeps the end point from an earlier call, so after one call with both nodes the
// chain can be connected again without naming them. Until both are known it only logs.
void SXAudioUnitManager::connectEffects(const std::shared_ptr<SXNode> &firstNode,
                                        const std::shared_ptr<SXNode> &lastNode)
{
    if (firstNode) {
        input_ = firstNode;
    }
    if (lastNode) {
        output_ = lastNode;
    }
    if (!input_) {
        SXLog({"input is nil"});
        return;
    }
    if (!output_) {
        SXLog({"output is nil"});
        return;
    }
    const auto source = input_->avAudioUnitOrNode();
    const auto links = linkedEffects();
    const auto destination = output_->avAudioUnitOrNode();
    // One format is used for every connection in the chain: the system's or that of the source's
    // output 0.
    const AVAudioFormat format = useSystemAVFormat_ ? SXSettings::audioFormat() : source->outputFormat(0);
    SXLog({std::to_string(links.size()) + " to connect... chain source format: " + format.description() +
           ", pulled from " + className(*input_)});
    if (links.empty()) {
        SXManager::connect(source, destination, 0, 0, format);
        return;
    }
    SXManager::connect(source, links.front(), 0, 0, format);
    // Slots {A, null, B} give source to A, A to B, B to destination. Writing i + 1 < size avoids
    // subtracting from an unsigned size, and with a single effect the loop does not run.
    for (std::size_t i = 0; i + 1 < links.size(); ++i) {
        SXManager::connect(links[i], links[i + 1], 0, 0, format);
    }
    SXManager::connect(links.back(), destination, 0, 0, format);
}

void SXAudioUnitManager::reset()
{
    // Resets the units only; slots and connections stay as they are.
    for (const auto &unit : linkedEffects()) {
        unit->reset();
    }
}

// Releases units, nodes and observers while the object itself may live on in someone's pointer.
// The effects are removed first, because detaching needs the slots that are cleared further down.
void SXAudioUnitManager::dispose()
{
    SXLog({"disposing SXAudioUnitManager"});
    removeEffects();
    setAvailableEffects({});
    setAvailableInstruments({});
    // With no slots left, a load that is still under way fails in store and its unit is detached,
    // the loop in setEffectsChain stops, and later inserts are refused as invalid.
    effectsChain_.clear();
    input_ = nullptr;
    output_ = nullptr;
    setDelegate(nullptr);
}
