/*
 * Describes an audio port by name and identifier, and finds the matching session port again on
 * request. A chosen data source is not stored separately: its name is appended to the identifier
 * after a space, and dataSource() recovers it by searching the identifier for the names the port
 * offers.
 */
#include "Sonorix/Internals/SXDevice.hpp"

SXDevice::SXDevice(std::string name, std::string deviceID, const std::string &dataSource)
    : name_(std::move(name)), deviceID_(std::move(deviceID))
{
    if (!dataSource.empty()) {
        deviceID_ += " " + dataSource;
    }
}

std::shared_ptr<SXDevice> SXDevice::make(const std::string &name, const std::string &deviceID,
                                         const std::string &dataSource)
{
    return std::shared_ptr<SXDevice>(new SXDevice(name, deviceID, dataSource));
}

std::shared_ptr<SXDevice> SXDevice::make(const AVAudioSessionPortDescription &port)
{
    // The source name is joined here, and make() gets an empty one so that the constructor does
    // not append it twice.
    std::string identifier = port.uid;
    if (port.selectedDataSource) {
        identifier += " " + port.selectedDataSource->dataSourceName;
    }
    return make(port.portName, identifier, "");
}

std::optional<AVAudioSessionPortDescription> SXDevice::portDescription() const
{
    const auto inputs = AVAudioSession::sharedInstance().availableInputs();
    if (!inputs) {
        return std::nullopt;
    }
    for (const auto &port : *inputs) {
        // The name alone decides, and the first port that bears it wins; the identifier plays no
        // part.
        if (port.portName == name_) {
            return port;
        }
    }
    return std::nullopt;
}

std::optional<AVAudioSessionDataSourceDescription> SXDevice::dataSource() const
{
    const auto port = portDescription();
    if (!port || !port->dataSources) {
        return std::nullopt;
    }
    // The first match alone would let "Front" pick the "Front Left" device's microphone.
    std::optional<AVAudioSessionDataSourceDescription> best;
    for (const auto &source : *port->dataSources) {
        if (deviceID_.find(source.dataSourceName) == std::string::npos) {
            continue;
        }
        // The comparison is strict, so among matches of equal length the first one stays.
        if (!best || source.dataSourceName.size() > best->dataSourceName.size()) {
            best = source;
        }
    }
    return best;
}

std::string SXDevice::description() const
{
    return "<Device: " + name_ + " (" + deviceID_ + ")>";
}
