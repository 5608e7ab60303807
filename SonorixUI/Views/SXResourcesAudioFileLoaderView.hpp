#pragma once

#include "Platform/UIKit/UIBezierPath.hpp"
#include "Sonorix/Nodes/Playback/Players/FilePlayer/SXPlayer.hpp"
#include "SonorixUI/Views/SXLoaderView.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SXAudioFile;

/// Steps through audio files among the main bundle's resources and plays them: a stop area,
/// a play area, the file's name and up and down arrows that move, wrap and load the file.
class SXResourcesAudioFileLoaderView : public SXLoaderView {
  public:
    /// Plays the chosen file.
    using Player = SXPlayer;

    static std::shared_ptr<SXResourcesAudioFileLoaderView> make(std::shared_ptr<Player> player,
                                                                std::vector<std::string> filenames,
                                                                const CGRect &frame);

    /// Without a player: touches are ignored.
    void initWithFrame(const CGRect &frame) override;
    void initWithCoder(const NSCoder &coder) override;
    void draw(const CGRect &rect) override;
    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;

    /// Draws the whole view and rebuilds the four touch areas.
    virtual void drawFileLoader(const UIColor &stopColor, const std::optional<std::string> &fileName);

    std::int64_t currentIndex() const { return currentIndex_; }
    const std::vector<std::string> &titles() const { return titles_; }
    const std::shared_ptr<Player> &player() const { return player_; }

  private:
    /// The file at the current index into the player; on failure logged and undone.
    void loadCurrent(std::int64_t previousIndex);

    std::shared_ptr<Player> player_;
    UIBezierPath stopOuterPath_;
    UIBezierPath playOuterPath_;
    std::int64_t currentIndex_ = 0;
    std::vector<std::string> titles_;
};
