#pragma once

// Hosting audio units: lists of the installed effects, instruments and MIDI processors, each
// behind a serial queue of its own; notifications of registration changes and of units that
// stopped working; creation of units, or of the framework's own effects, by name; and an
// insert chain of effect slots between an input node and an output node.

#include "Platform/AVFoundation/AVAudioUnitComponent.hpp"
#include "Platform/AVFoundation/AVAudioUnitEffect.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sonorix/Nodes/SXNode.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class SXAudioUnitManager;

class SXAudioUnitManagerDelegate;

class SXAudioUnitManager : public std::enable_shared_from_this<SXAudioUnitManager> {
    struct Key {
        explicit Key() = default;
    };

  public:
    using Components = std::vector<AVAudioUnitComponent>;
    using ComponentsHandler = std::function<void(const Components &)>;
    using EffectHandler = std::function<void(std::shared_ptr<AVAudioUnit>)>;
    using InstrumentHandler = std::function<void(std::shared_ptr<AVAudioUnitMIDIInstrument>)>;

    // The cases of a notification, in order.
    struct EffectsAvailable {
        Components effects;
    };
    struct InstrumentsAvailable {
        Components instruments;
    };
    struct MIDIProcessorsAvailable {
        Components midiProcessors;
    };
    struct Crashed {
        std::shared_ptr<AUAudioUnit> audioUnit;
    };
    struct Changed {};
    using Notification = std::variant<EffectsAvailable, InstrumentsAvailable, MIDIProcessorsAvailable, Crashed, Changed>;

    /// Six slots.
    static std::shared_ptr<SXAudioUnitManager> make();
    /// `inserts` slots (0: a chain without slots).
    static std::shared_ptr<SXAudioUnitManager> make(std::size_t inserts);
    SXAudioUnitManager(Key, std::size_t inserts);
    /// Logs "* { SXAudioUnitManager }"; its notification registrations go with it.
    ~SXAudioUnitManager();
    SXAudioUnitManager(const SXAudioUnitManager &) = delete;
    SXAudioUnitManager &operator=(const SXAudioUnitManager &) = delete;

    /// Held weakly. Setting one (again) registers for the component notifications (again);
    /// setting none removes every registration.
    std::shared_ptr<SXAudioUnitManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SXAudioUnitManagerDelegate> &delegate);
    std::shared_ptr<SXNode> input() const { return input_; }
    void setInput(std::shared_ptr<SXNode> node) { input_ = std::move(node); }
    std::shared_ptr<SXNode> output() const { return output_; }
    void setOutput(std::shared_ptr<SXNode> node) { output_ = std::move(node); }
    /// The chain's format: the framework's audio format when true, else the input's.
    bool useSystemAVFormat() const { return useSystemAVFormat_; }
    void setUseSystemAVFormat(bool value) { useSystemAVFormat_ = value; }

    // The lists, each read and written through its own queue.
    Components availableEffects() const;
    void setAvailableEffects(Components components);
    Components availableInstruments() const;
    void setAvailableInstruments(Components components);
    Components availableMIDIProcessors() const;
    void setAvailableMIDIProcessors(Components components);

    /// Refreshes the list from the installed components: on the main queue it stores the list,
    /// then tells the delegate, then calls the handler. Returns at once.
    void requestEffects(ComponentsHandler completionHandler = {});
    void requestInstruments(ComponentsHandler completionHandler = {});
    void requestMIDIProcessors(ComponentsHandler completionHandler = {});
    /// The installed components of a kind sorted by name, handed to the handler on the main queue.
    static void effectComponents(ComponentsHandler completionHandler = {});
    static void instrumentComponents(ComponentsHandler completionHandler = {});
    static void midiProcessorComponents(ComponentsHandler completionHandler = {});

    void componentRegistrationObservor(const ::Notification &notification);
    void componentInstanceObservor(const ::Notification &notification);

    // Creation by name.
    /// A listed effect of that name, else a framework effect; the handler is called exactly once.
    void createEffect(const std::string &name, EffectHandler completionHandler);
    /// A listed instrument of that name; an unlisted name logs and calls the handler with none.
    void createInstrument(const std::string &name, InstrumentHandler completionHandler);
    void createMIDIProcessor(const std::string &name, EffectHandler completionHandler);
    static void createEffectAudioUnit(const AudioComponentDescription &description, EffectHandler completionHandler);
    static void createInstrumentAudioUnit(const AudioComponentDescription &description,
                                          InstrumentHandler completionHandler);
    static void createMIDIProcessorAudioUnit(const AudioComponentDescription &description,
                                             EffectHandler completionHandler);
    /// The unit of a framework effect made by its class name ("Local SX…" is read as "SX…"),
    /// started; none for an unknown name or a node without a unit of its own.
    static std::shared_ptr<AVAudioUnit> createInternalEffect(std::string name);
    /// The framework effects a host may offer by name, sorted.
    static const std::vector<std::string> &internalAudioUnits();
    static bool canLoadInProcess(const AudioComponentDescription &componentDescription);

    // The insert chain.
    const std::vector<std::shared_ptr<AVAudioUnit>> &effectsChain() const { return effectsChain_; }
    /// Same length only; each changed slot takes a fresh unit of the entry's component, and the
    /// chain is rewired once every slot has settled.
    void setEffectsChain(const std::vector<std::shared_ptr<AVAudioUnit>> &newValue);
    std::size_t effectsCount() const;
    /// The largest tail time of the occupied slots' units; 0 with none.
    double tailTime() const;
    void insertAudioUnit(const std::string &name, std::size_t index);
    /// An index outside the slots is logged and changes nothing.
    void removeEffect(std::size_t index, bool reconnectChain = true);
    void removeEffects();
    void resetEffects() {}
    void connectEffects(const std::shared_ptr<SXNode> &firstNode = nullptr,
                        const std::shared_ptr<SXNode> &lastNode = nullptr);
    void reset();
    void dispose();

  private:
    std::vector<std::shared_ptr<AVAudioUnit>> linkedEffects() const;
    void addObservers();
    void removeObservers();
    void notify(const Notification &notification);
    void request(Components SXAudioUnitManager::*list, DispatchQueue SXAudioUnitManager::*queue,
                 void (*query)(ComponentsHandler), std::function<Notification(Components)> makeCase,
                 ComponentsHandler completionHandler);
    Components read(const Components SXAudioUnitManager::*list, const DispatchQueue &queue) const;
    void write(Components SXAudioUnitManager::*list, DispatchQueue &queue, Components components);
    /// Stores a unit in a slot whose unit (if another) leaves the engine; false for a slot
    /// that no longer exists, whose unit then leaves the engine instead.
    bool store(std::size_t index, const std::shared_ptr<AVAudioUnit> &unit);
    static void detachFromEngine(const std::shared_ptr<AVAudioUnit> &unit);
    void didAddEffect(std::size_t index);

    std::weak_ptr<SXAudioUnitManagerDelegate> delegate_;
    std::shared_ptr<SXNode> input_;
    std::shared_ptr<SXNode> output_;
    bool useSystemAVFormat_ = false;
    mutable DispatchQueue availableEffectsAccessQueue_{"SXAudioUnitManager.availableEffectsAccessQueue"};
    Components availableEffects_;
    mutable DispatchQueue availableInstrumentsAccessQueue_{"SXAudioUnitManager.availableInstrumentsAccessQueue"};
    Components availableInstruments_;
    mutable DispatchQueue availableMIDIProcessorsAccessQueue_{"SXAudioUnitManager.availableMIDIProcessorsAccessQueue"};
    Components availableMIDIProcessors_;
    std::vector<std::shared_ptr<AVAudioUnit>> effectsChain_;
};

/// What an application hears from its manager.
class SXAudioUnitManagerDelegate {
  public:
    virtual ~SXAudioUnitManagerDelegate() = default;
    virtual void handleAudioUnitManagerNotification(const SXAudioUnitManager::Notification &notification,
                                                    SXAudioUnitManager &audioUnitManager) = 0;
    /// On the main queue, after the slot was stored and the chain rewired.
    virtual void audioUnitManagerDidAddEffectAtIndex(SXAudioUnitManager &audioUnitManager, std::size_t index) = 0;
    /// On the caller's thread.
    virtual void audioUnitManagerDidRemoveEffectAtIndex(SXAudioUnitManager &audioUnitManager,
                                                        std::size_t index) = 0;
};
