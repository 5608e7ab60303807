/*
 * Lists the audio session's inputs and outputs as SXDevice objects and selects among them. Inputs
 * are drawn from the ports available to the session, outputs from its current route alone. No list
 * is kept between calls; the shared session is asked again each time.
 */
#include "Platform/AVFoundation/AVAudioSession.hpp"
#include "Sonorix/Internals/SXDevice.hpp"
#include "Sonorix/Internals/SXError.hpp"
#include "Sonorix/Internals/SXManager.hpp"

std::optional<std::vector<std::shared_ptr<SXDevice>>> SXManager::inputDevices()
{
    const auto inputs = AVAudioSession::sharedInstance().availableInputs();
    if (!inputs) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<SXDevice>> devices;
    for (const auto &port : *inputs) {
        // A port with data sources yields one device per source and none for the port itself, so a
        // port with three microphones gives three entries.
        if (port.dataSources && !port.dataSources->empty()) {
            for (const auto &source : *port.dataSources) {
                devices.push_back(SXDevice::make(port.portName, port.uid, source.dataSourceName));
            }
        } else {
            devices.push_back(SXDevice::make(port));
        }
    }
    return devices;
}

std::optional<std::vector<std::shared_ptr<SXDevice>>> SXManager::outputDevices()
{
    const auto outputs = AVAudioSession::sharedInstance().currentRoute().outputs;
    if (outputs.empty()) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<SXDevice>> devices;
    for (const auto &port : outputs) {
        devices.push_back(SXDevice::make(port.portName, port.uid));
    }
    return devices;
}

// A preferred input wins over the one in the current route; null means that there is neither.
std::shared_ptr<SXDevice> SXManager::inputDevice()
{
    auto &session = AVAudioSession::sharedInstance();
    if (const auto preferred = session.preferredInput()) {
        return SXDevice::make(*preferred);
    }
    const auto inputs = session.currentRoute().inputs;
    return inputs.empty() ? nullptr : SXDevice::make(inputs.front());
}

std::shared_ptr<SXDevice> SXManager::outputDevice()
{
    const auto outputs = AVAudioSession::sharedInstance().currentRoute().outputs;
    return outputs.empty() ? nullptr : SXDevice::make(outputs.front().portName, outputs.front().uid);
}

void SXManager::setInputDevice(const SXDevice &device)
{
    // The device is only a description, so its port is looked up among the session's inputs at
    // this moment, and one that has been unplugged since ends in DeviceNotFound.
    const auto port = device.portDescription();
    if (!port) {
        throw makeError(SXError::DeviceNotFound);
    }
    auto &session = AVAudioSession::sharedInstance();
    session.setPreferredInput(*port);
    // The data source belongs to the port, so the port is made preferred first.
    if (const auto source = device.dataSource()) {
        session.setInputDataSource(*source);
    }
}

// Switches nothing: the call succeeds when the name and identifier match an output already in the
// current route and throws otherwise.
void SXManager::setOutputDevice(const SXDevice &device)
{
    for (const auto &port : AVAudioSession::sharedInstance().currentRoute().outputs) {
        if (port.portName == device.name() && port.uid == device.deviceID()) {
            return;
        }
    }
    throw makeError(SXError::DeviceNotFound);
}
