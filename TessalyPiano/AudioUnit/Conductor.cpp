/*
 * Joins the piano's audio nodes to its automatable parameters, presets and notifications. Off the
 * render thread, a change goes to the parameter object, whose tree observer writes it to the nodes
 * with applyToNodes and posts it; valueFromNodes does the reverse. On the render thread the nodes
 * are written directly, and the slower work is queued until deliverRenderThreadWork runs it
 * elsewhere. Instances come from make, which wires the tree's callbacks before it sets the first
 * values. Normalized 0 to 1 values are used throughout, with engine units appearing only at the
 * nodes.
 */
#include "TessalyPiano/AudioUnit/Conductor.hpp"

#include "Sonorix/Nodes/Effects/Dynamics/SXCompressor.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXDCBlock.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilter.hpp"
#include "Sonorix/Nodes/Effects/SXBitCrusher.hpp"
#include "Sonorix/Nodes/Effects/SXCostelloReverb.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessor.hpp"
#include "Sonorix/Nodes/Effects/SXTremolo.hpp"
#include "Sonorix/Nodes/Mixing/SXMixer.hpp"
#include "Sonorix/Nodes/Playback/Samplers/Sampler/SXSampler.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sonorix/Internals/SXHelpers.hpp"
#include "TessalyPiano/AudioUnit/LocalNotificationCenter.hpp"
#include "TessalyPiano/AudioUnit/TessalyPiano_AudioUnit.hpp"
#include "TessalyPiano/DataModel/DebugPrint.hpp"

#include <cmath>
#include <cstdio>

namespace {

// The framework's taper mapping over the node ranges, which are constants of this file.
double denorm(double x, double lo, double hi, double taper) noexcept
{
    return denormalized(x, SXClosedRange<double>(lo, hi), taper);
}

// Inverse of denorm. A parameter survives the round trip only if applyToNodes and valueFromNodes
// pass the same bounds and taper.
double norm(double v, double lo, double hi, double taper) noexcept
{
    return normalized(v, SXClosedRange<double>(lo, hi), taper);
}

std::string formatted(const char *format, double value)
{
    char text[64];
    // The format must take exactly one double; output beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::shared_ptr<Conductor> Conductor::make(std::shared_ptr<PresetsManager> presets,
                                           const TessalyPianoInstrument::Assets &assets)
{
    auto conductor = std::make_shared<Conductor>(Key{}, std::move(presets), assets);
    // The callbacks need a reference to a conductor that is already shared, so they are installed
    // here and not in the constructor. It is weak because the conductor owns the tree and the tree
    // owns the callbacks; a strong capture would keep all of them alive forever.
    std::weak_ptr<Conductor> weak = conductor;
    auto &tree = *conductor->parameterTree_;
    tree.setImplementorValueObserver([weak](AUParameter &parameter, AUValue value) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const auto base = BaseParameters::fromRawValue(int(parameter.address()));
        // The nodes change only if address and identifier both belong to the same piano parameter.
        // The notification below needs just a known address.
        if (base && parameter.identifier() == identifier(*base)) {
            self->applyToNodes(*base, double(value));
        }
        if (base) {
            self->postParameterNotification(*base, value);
        }
    });
    tree.setImplementorValueProvider([weak](AUParameter &parameter) -> AUValue {
        auto self = weak.lock();
        // Reads are answered from the nodes, so a value written directly while rendering is
        // visible before the parameter object has been updated.
        return self ? self->valueFromNodes(parameter) : 0.0f;
    });
    tree.setImplementorStringFromValueCallback([weak](AUParameter &parameter, std::optional<AUValue> value) {
        if (!weak.lock()) {
            return std::string();
        }
        // Without a value the text is "0.000"; the parameter's current value is not looked up.
        if (!value) {
            return formatted("%.3f", 0.0);
        }
        if (const auto base = BaseParameters::fromRawValue(int(parameter.address()))) {
            // Known parameters are shown in engine units: a normalized tuning of 0.5 reads "0.00".
            // An unknown address shows the raw value with three decimals.
            return formatted("%.2f", denormalizedValue(*base, *value));
        }
        return formatted("%.3f", double(*value));
    });
    // Comes after the observer is installed, so each starting value also reaches the nodes. A
    // control's own override takes precedence over the built-in default.
    for (TessalyPianoParameter *control : conductor->controls_) {
        control->param->setValue(control->defaultOverride.value_or(builtInDefault(control->baseParameter)));
    }
    return conductor;
}

Conductor::Conductor(Key, std::shared_ptr<PresetsManager> presets, const TessalyPianoInstrument::Assets &assets)
    : uid(UUID().uuidString()), tessalyPiano(std::make_unique<TessalyPianoInstrument>(assets)),
      testOsc(SXOscillator::make(std::make_shared<SXTable>(SXTableType::square, 0.0f, 4096), 440.0, 1.0, 0.0, 1.0)),
      presetsList(std::move(presets)),
      controls_{&volumeMasterControl, &tremoloRateControl, &tremoloDepthControl, &driftRateControl,
                &driftDepthControl,   &releaseControl,     &tuningControl,       &reverbEnableControl,
                &reverbSizeControl,   &reverbMixControl,   &cs80VolumeControl,   &pianoVolumeControl,
                &noiseVolumeControl,  &toneControl,        &crushEnableControl,  &crushRateControl,
                &distortAmountControl}
{
    // Parameters must exist before the loop below collects them for the tree. The order differs
    // from controls_, but the same controls are covered, and the tree follows the order of
    // controls_.
    for (TessalyPianoParameter *control : {&volumeMasterControl, &tremoloRateControl, &tremoloDepthControl,
                                           &driftRateControl, &driftDepthControl, &pianoVolumeControl,
                                           &cs80VolumeControl, &noiseVolumeControl, &toneControl, &releaseControl,
                                           &tuningControl, &reverbEnableControl, &reverbSizeControl,
                                           &reverbMixControl, &crushEnableControl, &crushRateControl,
                                           &distortAmountControl}) {
        control->createParameter(builtInDefault(control->baseParameter));
    }
    // The sender of most notifications posted here. It holds the piano's uid, the same one each
    // control receives as instrumentID, and not the conductor's own uid.
    announcer_ = std::make_shared<std::string>(tessalyPiano->uid);
    debugPrint("inited conductor " + uid);
    std::vector<std::shared_ptr<AUParameterNode>> parameters;
    for (TessalyPianoParameter *control : controls_) {
        control->instrumentID = tessalyPiano->uid;
        parameters.push_back(control->param);
    }
    parameterTree_ = AUParameterTree::createTree(std::move(parameters));
}

Conductor::~Conductor() = default;

void Conductor::installAsPianoSoundEngine(std::optional<PlayedNotes> playedNotes,
                                          std::optional<std::string> presetName)
{
    // Only stores two factories: one supplies the presets, the other builds an engine from them.
    // The note set and the preset name are captured by copy, so they outlive this call.
    TessalyPiano_AudioUnit::setDependencies(
        {[] { return PresetsManager::shared(); },
         [playedNotes, presetName](
             const std::shared_ptr<PresetsManager> &presets) -> std::shared_ptr<TessalyPianoSoundEngine> {
             auto assets = TessalyPianoInstrument::Assets::fromAssetBundle();
             assets.playedNotes = playedNotes;
             // Worked out when an engine is built, so it uses the presets available at that
             // moment.
             assets.controlsReach = voiceReach(*presets, presetName);
             return Conductor::make(presets, assets);
         }});
}

// Finds the longest release and the largest upward pitch shift the starting controls can produce.
// Without a preset name, the built-in defaults give a release of 0.1 s and a shift of 0 + 0.1 =
// 0.1 semitones.
VoiceReach Conductor::voiceReach(const PresetsManager &presets, const std::optional<std::string> &presetName)
{
    // What loadPreset gives each control: the preset's value, or else the built-in one.
    const auto value = [](const TessalyPianoPreset *preset, BaseParameter parameter) {
        const double upper = range(parameter).second;
        float normalized = builtInDefault(parameter);
        if (preset) {
            const std::string id = identifier(parameter);
            for (const ParameterValuePair &pair : preset->parameterValues) {
                if (pair.identifier() == id) {
                    normalized = pair.value();
                    break;
                }
            }
        }
        // A stored value outside 0 to 1, or one that is not a number, counts as the top of the
        // range, so the reach is not underestimated.
        return normalized >= 0 && normalized <= 1 ? denormalizedValue(parameter, normalized) : upper;
    };
    const auto reach = [&](const TessalyPianoPreset *preset) {
        // The drift swings its depth either way.
        return VoiceReach{value(preset, BaseParameter::release),
                          std::max(value(preset, BaseParameter::tuningSemi), 0.0) +
                              value(preset, BaseParameter::driftDepth)};
    };
    if (!presetName) {
        return reach(nullptr);
    }
    const auto all = presets.allPresets();
    for (const TessalyPianoPreset &preset : all) {
        if (preset.name == *presetName) {
            return reach(&preset);
        }
    }
    // No such preset: whatever any control can reach.
    return {range(BaseParameter::release).second,
            range(BaseParameter::tuningSemi).second + range(BaseParameter::driftDepth).second};
}

float Conductor::builtInDefault(BaseParameter parameter)
{
    // Normalized values, used by make, loadPreset and voiceReach alike. The 0.5 for tuning is the
    // middle of -1 to 1, meaning no detune, and the release fraction works out to 0.1 s. Cases not
    // listed start at 0.
    switch (parameter) {
    case BaseParameter::volume:
        return 0.777f;
    case BaseParameter::tremoloRate:
    case BaseParameter::noiseVolume:
        return 1.0f / 3.0f;
    case BaseParameter::driftRate:
        return 0.3f;
    case BaseParameter::driftDepth:
    case BaseParameter::cs80Volume:
        return 0.1f;
    case BaseParameter::release:
        return float((0.1 - 0.01) / (6 - 0.01));
    case BaseParameter::tuningSemi:
    case BaseParameter::reverbSize:
        return 0.5f;
    case BaseParameter::pianoVolume:
        return 0.9f;
    default:
        return 0.0f;
    }
}

TessalyPianoParameter *Conductor::control(BaseParameter parameter) const
{
    // Returns null when no control carries the parameter.
    for (TessalyPianoParameter *c : controls_) {
        if (c->baseParameter == parameter) {
            return c;
        }
    }
    return nullptr;
}

std::shared_ptr<SXNode> Conductor::outputNode() const
{
    return tessalyPiano->finalDCBlock;
}

// Takes a normalized value and writes it to the nodes without touching the parameter object or
// posting anything, which is why the render thread can call it directly. Values are not clamped
// here.
void Conductor::applyToNodes(BaseParameter parameter, double x) noexcept
{
    TessalyPianoInstrument &piano = *tessalyPiano;
    GeneratorBank &bank = *piano.core;
    switch (parameter) {
    case BaseParameter::volume:
        piano.masterAttenuator->setVolume(denorm(x, 0, 0.555, 1));
        break;
    case BaseParameter::tremoloRate:
        piano.tremolo->setFrequency(denorm(x, 0, 10, 1));
        break;
    case BaseParameter::tremoloDepth:
        piano.tremolo->setDepth(denorm(x, 0, 1, 1));
        break;
    case BaseParameter::driftRate:
        // All three samplers receive the same rate; valueFromNodes reads back just the first, so
        // they have to stay equal.
        for (auto *sampler : {bank.sampler1.get(), bank.sampler2.get(), bank.noiseSampler.get()}) {
            sampler->setVoiceVibratoFrequency(denorm(x, 0.001, 7.77, 3));
        }
        break;
    case BaseParameter::driftDepth:
        for (auto *sampler : {bank.sampler1.get(), bank.sampler2.get(), bank.noiseSampler.get()}) {
            sampler->setVoiceVibratoDepth(denorm(x, 0, 1, 1));
        }
        break;
    case BaseParameter::release:
        for (auto *sampler : {bank.sampler1.get(), bank.sampler2.get(), bank.noiseSampler.get()}) {
            sampler->setReleaseDuration(denorm(x, 0.01, 6, 1));
        }
        break;
    case BaseParameter::tuningSemi: {
        // A value of 0.75 gives 0.5 semitones; with the wheel bent by 1 and no global bend, the
        // first sampler ends up at 1.5. The detune is also stored, so handlePitchBend can add it
        // on the next wheel move.
        const double detune = denorm(x, -1, 1, 1);
        bank.sampler1Detune = detune;
        bank.sampler1->setPitchBend(detune + (bank.globalbend + bank.sampler1PitchBend));
        bank.sampler2Detune = detune;
        // The wheel's bend moves both layers, so it stays in both when the tuning changes.
        bank.sampler2->setPitchBend(detune + (bank.globalbend + bank.sampler2PitchAdjust + bank.sampler1PitchBend));
        break;
    }
    case BaseParameter::reverbEnable:
        // The switch alone opens or closes the reverb's input.
        piano.reverbInputBypass->setVolume(std::round(denorm(x, 0, 1, 1)));
        break;
    case BaseParameter::reverbSize:
        piano.reverb->setFeedback(denorm(x, 0.5, 0.98, 1));
        break;
    case BaseParameter::reverbMix:
        // Used without mapping, since the range is 0 to 1 with a linear taper; the piano and CS-80
        // volumes below do the same.
        piano.reverbOutputAmplifier->setVolume(x);
        break;
    case BaseParameter::cs80Volume:
        bank.sampler2->setMasterVolume(x);
        break;
    case BaseParameter::pianoVolume:
        bank.sampler1->setMasterVolume(x);
        break;
    case BaseParameter::noiseVolume:
        bank.noiseSampler->setMasterVolume(denorm(x, 0, 1.5, 1));
        break;
    case BaseParameter::toneFilter:
        // Flipped so that turning the control up lowers the cutoff and darkens the sound.
        piano.toneFilter->setHalfPowerPoint(denorm(1 - x, 300, 11000, 3));
        break;
    case BaseParameter::crushEnable: {
        // Any value above 0 switches the effect on. The three nodes have to move together, and
        // valueFromNodes reports the state of the first.
        const double on = x > 0 ? 1 : 0;
        piano.crushToggler->setBalance(on);
        piano.distortionMixer->setBalance(on);
        piano.masterLimiter->setDryWetMix(on);
        break;
    }
    case BaseParameter::crushRate:
        // One control drives two nodes: raising it blends in more of the crusher and lowers the
        // crusher's sample rate.
        piano.crushMixer->setBalance(x);
        piano.crusher->setSampleRate(denorm(1 - x, 8888, 44100, 6));
        break;
    case BaseParameter::distortAmount:
        piano.distortion->setPreGain(denorm(x, 0.3, 1.75, 1));
        break;
    }
}

float Conductor::valueFromNodes(const AUParameter &parameter) const
{
    const TessalyPianoInstrument &piano = *tessalyPiano;
    const GeneratorBank &bank = *piano.core;
    for (const TessalyPianoParameter *c : controls_) {
        // Matches by object identity, not by address, so a parameter from another tree finds no
        // match and yields 0.
        if (c->param.get() != &parameter) {
            continue;
        }
        switch (c->baseParameter) {
        case BaseParameter::volume:
            return float(norm(piano.masterAttenuator->volume(), 0, 0.555, 1));
        case BaseParameter::tremoloRate:
            return float(norm(piano.tremolo->frequency(), 0, 10, 1));
        case BaseParameter::tremoloDepth:
            return float(norm(piano.tremolo->depth(), 0, 1, 1));
        case BaseParameter::driftRate:
            // The first sampler speaks for all three, because applyToNodes sets them alike.
            return float(norm(bank.sampler1->voiceVibratoFrequency(), 0.001, 7.77, 3));
        case BaseParameter::driftDepth:
            return float(norm(bank.sampler1->voiceVibratoDepth(), 0, 1, 1));
        case BaseParameter::release:
            return float(norm(bank.sampler1->releaseDuration(), 0.01, 6, 1));
        case BaseParameter::tuningSemi:
            // Read from the stored detune, because the sampler's pitch bend also contains the
            // wheel and the global bend.
            return float(norm(bank.sampler1Detune, -1, 1, 1));
        case BaseParameter::reverbEnable:
            return float(norm(piano.reverbInputBypass->volume(), 0, 1, 1));
        case BaseParameter::reverbSize:
            return float(norm(piano.reverb->feedback(), 0.5, 0.98, 1));
        case BaseParameter::reverbMix:
            return float(norm(piano.reverbOutputAmplifier->volume(), 0, 1, 1));
        case BaseParameter::pianoVolume:
            return float(norm(bank.sampler1->masterVolume(), 0, 1, 1));
        case BaseParameter::cs80Volume:
            return float(norm(bank.sampler2->masterVolume(), 0, 1, 1));
        case BaseParameter::noiseVolume:
            return float(norm(bank.noiseSampler->masterVolume(), 0, 1.5, 1));
        case BaseParameter::toneFilter:
            // Undoes the flip made in applyToNodes: a position of 0.75 on the tapered range is a
            // control value of 0.25. The crush rate below is flipped back in the same way.
            return float(1 - norm(piano.toneFilter->halfPowerPoint(), 300, 11000, 3));
        case BaseParameter::crushEnable:
            return float(norm(piano.crushToggler->balance(), 0, 1, 1));
        case BaseParameter::crushRate:
            return float(1 - norm(piano.crusher->sampleRate(), 8888, 44100, 6));
        case BaseParameter::distortAmount:
            return float(norm(piano.distortion->preGain(), 0.3, 1.75, 1));
        }
    }
    return 0.0f;
}

void Conductor::setModwheelDest(ModwheelDestination destination)
{
    modwheelDest_.store(destination);
    // Once the wheel drives the tremolo, modWheel no longer writes the vibrato depth, so any
    // vibrato left from the last wheel position would stay on if it were not cleared here.
    if (destination == ModwheelDestination::tremolo) {
        tessalyPiano->core->sampler1->setVibratoDepth(0);
        tessalyPiano->core->sampler2->setVibratoDepth(0);
    }
}

void Conductor::postParameterNotification(BaseParameter parameter, float normalizedValue)
{
    // The parameter's key is the notification's name, so a listener can subscribe to a single
    // parameter, for example "release".
    LocalNotificationCenter::shared().center.post(
        key(parameter), announcer(),
        PropertyList::Dictionary{{"normalized", PropertyList(normalizedValue)},
                                 {"param", PropertyList::object(parameter)}});
}

void Conductor::loadPreset(const TessalyPianoPreset &preset, bool restoringState)
{
    debugPrint("loading preset " + preset.name);
    for (TessalyPianoParameter *c : controls_) {
        // A control missing from the preset goes back to its built-in default, so nothing carries
        // over from the previous sound. If an identifier occurs twice, the first value wins.
        float value = builtInDefault(c->baseParameter);
        const std::string id = identifier(c->baseParameter);
        for (const auto &pair : preset.parameterValues) {
            if (pair.identifier() == id) {
                value = pair.value();
                break;
            }
        }
        // Runs through the tree's observer, which updates the nodes and posts a notification for
        // each control.
        c->param->setValue(value);
    }
    setModwheelDest(preset.modWheelDestination);
    // When state is being restored, the controls and the wheel's destination change, but the
    // current preset is kept and presetLoaded is not posted.
    if (!restoringState) {
        {
            // The lock ends before the post, so a listener that asks for currentPreset() during
            // the post does not block on the same mutex.
            std::lock_guard lock(presetMutex_);
            currentPreset_ = preset;
        }
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::presetLoaded,
                                                      announcer(),
                                                      PropertyList::Dictionary{{"preset", PropertyList::object(preset)}});
    }
}

void Conductor::loadPreset(const std::string &presetUid)
{
    std::optional<TessalyPianoPreset> found;
    for (const auto &preset : presetsList->allPresets()) {
        if (preset.uid == presetUid) {
            found = preset;
            break;
        }
    }
    {
        std::lock_guard lock(presetMutex_);
        // This overload records and announces the preset but sets no controls. An unknown uid
        // clears the current preset and posts nothing.
        currentPreset_ = found;
    }
    if (found) {
        LocalNotificationCenter::shared().center.post(TessalyPianoNotification::presetLoaded,
                                                      announcer(),
                                                      PropertyList::Dictionary{{"preset", PropertyList::object(*found)}});
    }
}

std::optional<TessalyPianoPreset> Conductor::currentPreset() const
{
    std::lock_guard lock(presetMutex_);
    // Returns a copy made under the lock, so the caller can use it while another thread replaces
    // the preset.
    return currentPreset_;
}

void Conductor::setCurrentPreset(std::optional<TessalyPianoPreset> preset)
{
    std::lock_guard lock(presetMutex_);
    currentPreset_ = std::move(preset);
}

std::vector<PresetSoundSource::ControlValue> Conductor::presetControlValues() const
{
    std::vector<ControlValue> values;
    for (const TessalyPianoParameter *c : controls_) {
        // Normalized values under the same identifiers that loadPreset looks up, in the order of
        // controls_.
        values.push_back({identifier(c->baseParameter), c->param->value()});
    }
    return values;
}

void Conductor::renderParameterEvent(AUParameterAddress address, AUValue value, std::uint64_t) noexcept
{
    // Automation for an unknown address is ignored. Only the nodes change here;
    // parameterChangedWhileRendering brings the parameter object up to date.
    if (const auto base = BaseParameters::fromRawValue(int(address))) {
        applyToNodes(*base, double(value));
    }
}

void Conductor::parameterChangedWhileRendering(AUParameterAddress address, AUValue value)
{
    if (auto parameter = parameterTree_->parameterWithAddress(address)) {
        // Setting the value triggers the observer, which applies it to the nodes again and posts
        // the change. That is too much work for the render thread, so call this from elsewhere.
        parameter->setValue(value);
    }
}

void Conductor::setControlWhileRendering(TessalyPianoParameter &c, float value) noexcept
{
    // The sound changes at once; the queued entry later brings the parameter object, and whatever
    // displays it, into line.
    applyToNodes(c.baseParameter, double(value));
    defer({Deferred::Kind::controlValue, c.baseParameter, value});
}

void Conductor::deliverRenderThreadWork()
{
    // Lets one thread at a time drain the queue. Since this takes a lock and posts notifications,
    // it must not run on the render thread.
    std::lock_guard lock(deliveryMutex_);
    Deferred work{};
    while (deferred_.pop(work)) {
        switch (work.kind) {
        case Deferred::Kind::controlValue:
            // Such entries are queued by setControlWhileRendering for one of this conductor's own
            // controls, so the lookup finds it and needs no null check.
            control(work.parameter)->param->setValue(work.value);
            break;
        case Deferred::Kind::parameterNotification:
            postParameterNotification(work.parameter, work.value);
            break;
        case Deferred::Kind::modWheel:
            LocalNotificationCenter::shared().center.post(
                TessalyPianoNotification::modWheelViaMIDI, announcer(),
                PropertyList::Dictionary{{"modwheel", PropertyList(std::int64_t(work.value))}});
            break;
        case Deferred::Kind::pitchBend:
            LocalNotificationCenter::shared().center.post(TessalyPianoNotification::pitchBendViaMIDI, announcer(),
                                                          PropertyList::Dictionary{{"pitchBend", PropertyList(work.value)}});
            break;
        }
    }
}

void Conductor::announceMIDIController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value)
{
    // The sender is the conductor itself and not announcer(), so a listener that filters by sender
    // must register with the conductor for this one.
    LocalNotificationCenter::shared().center.post(
        TessalyPianoNotification::midiController, shared_from_this(),
        PropertyList::Dictionary{{"channel", PropertyList(std::int64_t(channel))},
                                 {"controller", PropertyList(std::int64_t(controller))},
                                 {"value", PropertyList(std::int64_t(value))}});
}
