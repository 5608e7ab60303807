#pragma once

#include "Platform/AVFoundation/AVAudioSession.hpp"

#include <memory>
#include <optional>
#include <string>

/// One audio input or output of the audio session: a port, optionally narrowed to one of
/// its data sources (one microphone of several), whose name then ends the identifier.
class SXDevice {
  public:
    /// With a data-source name, the identifier becomes deviceID + " " + that name.
    static std::shared_ptr<SXDevice> make(const std::string &name, const std::string &deviceID,
                                          const std::string &dataSource = "");
    /// The port's name; its UID, and the selected data source's name when it has one.
    static std::shared_ptr<SXDevice> make(const AVAudioSessionPortDescription &port);
    virtual ~SXDevice() = default;

    const std::string &name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::optional<int> nInputChannels() const { return nInputChannels_; }
    void setNInputChannels(std::optional<int> count) { nInputChannels_ = count; }
    std::optional<int> nOutputChannels() const { return nOutputChannels_; }
    void setNOutputChannels(std::optional<int> count) { nOutputChannels_ = count; }
    const std::string &deviceID() const { return deviceID_; }

    /// The first available input of the session with the device's name.
    virtual std::optional<AVAudioSessionPortDescription> portDescription() const;
    /// The data source of that port whose name the identifier holds; when several names
    /// occur in it (Front inside "Front Left") the longest wins.
    virtual std::optional<AVAudioSessionDataSourceDescription> dataSource() const;

    /// "<Device: name (deviceID)>".
    std::string description() const;

    /// Same name and identifier; channel counts are not compared.
    friend bool operator==(const SXDevice &a, const SXDevice &b)
    {
        return a.name_ == b.name_ && a.deviceID_ == b.deviceID_;
    }

  protected:
    SXDevice(std::string name, std::string deviceID, const std::string &dataSource);

  private:
    std::string name_;
    std::optional<int> nInputChannels_;
    std::optional<int> nOutputChannels_;
    std::string deviceID_;
};
