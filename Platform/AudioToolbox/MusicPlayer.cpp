// The music player: the position follows the host clock through the sequence's tempo map;
// each pump sends what fell due since the last one to each track's destination.

#include "Platform/AudioToolbox/MusicDevice.hpp"
#include "Platform/AudioToolbox/MusicSequenceInternal.hpp"
#include "Platform/Foundation/HostClock.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <thread>

// Shared between API callers and the player's own thread, with `mutex` guarding the playing state.
// The lock order is the player's mutex first, then the sequence's, which now(), pump() and
// flushOffs() take inside.
struct OpaqueMusicPlayer {
    MusicSequence sequence = nullptr;
    double rate = 1;
    bool playing = false;
    MusicTimeStamp time = 0;      // the position while stopped, or at `anchorHost`
    std::uint64_t anchorHost = 0; // host time of the last start or rebase
    // In player beats, and kept apart from `time` so that a change of rate can move the anchor
    // without losing or repeating events.
    MusicTimeStamp sentUpTo = 0;  // events before this have been sent
    struct PendingOff {
        MusicTimeStamp at;
        MusicTrack track;
        std::uint8_t bytes[3];
    };
    // Note-offs owed for notes already queued, in player beats. They wait here across pumps and
    // loop passes until a pump goes past them or flushOffs() sends them early.
    std::vector<PendingOff> pendingOffs;
    /// What one pump sends, put in time order (note-offs first at equal times) before sending.
    struct Outgoing {
        MusicTimeStamp at;
        // 0 for note-offs and 1 for the rest, so a key that ends at beat 2 and is struck again at
        // beat 2 is released before the new strike.
        int rank;
        MusicTrack track;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Outgoing> outgoing;
    MIDIClientRef client = 0;
    MIDIPortRef port = 0;

    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    std::thread thread;

    // Adds the host time since the anchor, scaled by the rate, in seconds, then goes back to
    // beats. At 120 bpm, anchored at beat 4 (2 s), one host second at rate 2 gives 4 s, so beat 8.
    // It locks the sequence itself, which is why pump() calls it before taking that lock.
    MusicTimeStamp now() const
    {
        if (!playing || sequence == nullptr)
            return time;
        std::lock_guard lock(sequence->mutex);
        const double elapsed = HostClock::secondsForHostTime(HostClock::now() - anchorHost) * rate;
        return sequence->beatsForSeconds(sequence->secondsForBeats(time) + elapsed);
    }
    // Moves position, anchor and send mark together: events before `beats` are skipped, and one
    // exactly at `beats` is still sent.
    void rebase(MusicTimeStamp beats)
    {
        time = beats;
        anchorHost = HostClock::now();
        sentUpTo = beats;
    }
    /// A disposed track's notes are dropped, not ended.
    bool owns(MusicTrack track) const
    {
        // Compares addresses without reading through `track`, which may point to a track already
        // deleted. The caller holds the sequence's mutex.
        for (const auto &owned : sequence->tracks)
            if (owned.get() == track)
                return true;
        return false;
    }
    void send(MusicTrack track, const std::uint8_t *bytes, std::size_t count);
    void sendRange(MusicTrack track, MusicTimeStamp trackFrom, MusicTimeStamp trackTo, MusicTimeStamp playerFrom);
    void pump();
    void flushOffs();
    void run();
};

void OpaqueMusicPlayer::send(MusicTrack track, const std::uint8_t *bytes, std::size_t count)
{
    if (track->destNode != 0) {
        // A unit takes messages of one to three bytes, with missing data bytes sent as 0. If the
        // node has left the registry the message is dropped.
        const auto unit = AUNodeRegistryUnit(track->destNode);
        if (unit && count >= 1 && count <= 3)
            MusicDeviceMIDIEvent(unit.get(), bytes[0], count > 1 ? bytes[1] : 0, count > 2 ? bytes[2] : 0, 0);
        return;
    }
    if (track->destEndpoint == 0)
        return;
    // The client and port are made on the first message to an endpoint and kept until the player
    // is disposed.
    if (port == 0 && (MIDIClientCreateWithBlock("MusicPlayer", &client, nullptr) != noErr ||
                      MIDIOutputPortCreate(client, "MusicPlayer", &port) != noErr))
        return;
    // The extra 64 bytes leave room for the packet list's own header fields around the message.
    std::vector<std::uint8_t> buffer(count + 64);
    auto *list = reinterpret_cast<MIDIPacketList *>(buffer.data());
    auto *packet = MIDIPacketListInit(list);
    if (MIDIPacketListAdd(list, buffer.size(), packet, 0, count, bytes) != nullptr)
        MIDISend(port, track->destEndpoint, list);
}

// Queues the track's events in [trackFrom, trackTo) instead of sending them, since pump() must
// first order them across tracks. Times are shifted to player beats: with trackFrom 4 and
// playerFrom 12, an event at track beat 5 goes out at 13.
void OpaqueMusicPlayer::sendRange(MusicTrack track, MusicTimeStamp trackFrom, MusicTimeStamp trackTo,
                                  MusicTimeStamp playerFrom)
{
    for (const auto &event : track->events) {
        if (event.time < trackFrom)
            continue;
        // Events are kept in time order, so nothing later can fall in the range.
        if (event.time >= trackTo)
            break;
        const auto *data = event.data.data();
        const MusicTimeStamp at = playerFrom + (event.time - trackFrom);
        if (event.type == kMusicEventType_MIDINoteMessage) {
            MIDINoteMessage note;
            std::memcpy(&note, data, sizeof note);
            const std::uint8_t channel = note.channel & 0x0F;
            outgoing.push_back({at, 1, track, {std::uint8_t(0x90 | channel), note.note, note.velocity}});
            // The note-off is booked with its note, in player beats, so it comes due even after
            // the track has looped back. A negative duration counts as 0.
            pendingOffs.push_back({at + std::max(0.0, double(note.duration)), track,
                                   {std::uint8_t(0x80 | channel), note.note, note.releaseVelocity}});
        } else if (event.type == kMusicEventType_MIDIChannelMessage) {
            // Program change (0xC0) and channel pressure (0xD0) have one data byte, the other
            // channel messages two.
            const auto kind = data[0] & 0xF0;
            outgoing.push_back({at, 1, track, {data, data + ((kind == 0xC0 || kind == 0xD0) ? 2 : 3)}});
        } else if (event.type == kMusicEventType_MIDIRawData && track->destNode == 0) {
            // Raw data goes to endpoints only, as send() gives a unit no more than three bytes.
            // Tempo and meta events match no branch and are not sent.
            std::uint32_t length = 0;
            std::memcpy(&length, data, sizeof length);
            const auto *raw = data + offsetof(MIDIRawData, data);
            outgoing.push_back({at, 1, track, {raw, raw + length}});
        }
    }
}

void OpaqueMusicPlayer::pump()
{
    if (!playing || sequence == nullptr)
        return;
    const MusicTimeStamp to = now();
    std::lock_guard lock(sequence->mutex);
    for (const auto &owned : sequence->tracks) {
        const auto track = owned.get();
        const double length = track->length;
        // A loop longer than the track is cut to the whole track.
        const double loop = std::min(track->loopInfo.loopDuration, length);
        // Player beats map to track beats one to one up to the length, then round the loop,
        // which is the last `loop` beats of the track.
        for (double from = sentUpTo; from < to;) {
            // The first run through the track, or a track without a loop. Without a loop the range
            // carries on past the length, so events placed there still play.
            if (from < length || loop <= 0) {
                const double end = loop > 0 ? std::min(to, length) : to;
                sendRange(track, from, end, from);
                from = end;
                continue;
            }
            // With length 8, loop 4, from 13 and to 17, pass is 1, passStart 12 and end 16, so
            // track beats 5 to 8 are queued; the next turn starts at 16 in pass 2.
            const double pass = std::floor((from - length) / loop);
            // A count of 2 plays the loop region twice more after the first run; 0 repeats it
            // without end.
            if (track->loopInfo.numberOfLoops > 0 && pass >= track->loopInfo.numberOfLoops)
                break;
            const double passStart = length + pass * loop;
            const double end = std::min(to, passStart + loop);
            const double loopStart = length - loop;
            sendRange(track, loopStart + (from - passStart), loopStart + (end - passStart), from);
            from = end;
        }
    }
    // The mark never moves back here, so if a tempo edit puts the position behind it, nothing is
    // sent twice.
    sentUpTo = std::max(sentUpTo, to);
    // Runs after the tracks are collected, so a note that starts and ends within this pump gets
    // its note-off too. The bound is strict, as for events: an off exactly at `to` waits for the
    // next pump.
    std::erase_if(pendingOffs, [&](const PendingOff &off) {
        if (off.at >= to)
            return false;
        if (owns(off.track))
            outgoing.push_back({off.at, 0, off.track, {off.bytes, off.bytes + 3}});
        return true;
    });
    // Stable, so messages of equal time and rank keep their track order and their order within the
    // track.
    std::stable_sort(outgoing.begin(), outgoing.end(), [](const Outgoing &a, const Outgoing &b) {
        return a.at != b.at ? a.at < b.at : a.rank < b.rank;
    });
    for (const auto &message : outgoing)
        send(message.track, message.bytes.data(), message.bytes.size());
    outgoing.clear();
}

// Ends sounding notes now, whatever time they were due. It must run while their sequence is still
// set, because owns() looks the tracks up there.
void OpaqueMusicPlayer::flushOffs()
{
    if (sequence == nullptr) {
        pendingOffs.clear();
        return;
    }
    std::lock_guard lock(sequence->mutex);
    for (const auto &off : pendingOffs)
        if (owns(off.track))
            send(off.track, off.bytes, 3);
    pendingOffs.clear();
}

void OpaqueMusicPlayer::run()
{
    std::unique_lock lock(mutex);
    while (!quit) {
        if (!playing) {
            // Waiting releases the mutex, which lets API calls in; the loop then checks `quit` and
            // `playing` again, so a spurious wake does no harm.
            wake.wait(lock);
            continue;
        }
        wake.wait_for(lock, std::chrono::milliseconds(1));
        // With a manual host clock this thread sends nothing, and MusicPlayerPump() decides when
        // events go out.
        if (!quit && !HostClock::isManual())
            pump();
    }
}

OSStatus NewMusicPlayer(MusicPlayer *outPlayer)
{
    if (outPlayer == nullptr)
        return kAudio_ParamError;
    auto *player = new OpaqueMusicPlayer;
    player->thread = std::thread([player] { player->run(); });
    *outPlayer = player;
    return noErr;
}

OSStatus DisposeMusicPlayer(MusicPlayer player)
{
    if (player == nullptr)
        return kAudio_ParamError;
    {
        // Setting `quit` under the mutex keeps the thread from testing it and then sleeping
        // through the notify.
        std::lock_guard lock(player->mutex);
        player->quit = true;
    }
    player->wake.notify_all();
    // The thread uses the player until run() returns, so it must be joined before the delete.
    player->thread.join();
    if (player->client != 0)
        MIDIClientDispose(player->client);
    delete player;
    return noErr;
}

OSStatus MusicPlayerSetSequence(MusicPlayer player, MusicSequence sequence)
{
    if (player == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    // Must come before the swap: the pending notes belong to the old sequence's tracks.
    player->flushOffs();
    player->sequence = sequence;
    player->playing = false;
    player->rebase(0);
    return noErr;
}

OSStatus MusicPlayerPreroll(MusicPlayer player)
{
    if (player == nullptr)
        return kAudio_ParamError;
    return player->sequence == nullptr ? kAudioToolboxErr_NoSequence : noErr;
}

OSStatus MusicPlayerStart(MusicPlayer player)
{
    if (player == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    if (player->sequence == nullptr)
        return kAudioToolboxErr_NoSequence;
    if (!player->playing) {
        // Anchors the stored position to the present, so time spent stopped does not count. A
        // start while already playing leaves the position alone.
        player->rebase(player->time);
        player->playing = true;
    }
    player->wake.notify_all();
    return noErr;
}

OSStatus MusicPlayerStop(MusicPlayer player)
{
    if (player == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    if (player->playing) {
        // Sends what is due, then reads the position while `playing` is still true, since now()
        // returns the old anchor position once it is false. Notes still sounding are ended last.
        player->pump();
        player->time = player->now();
        player->playing = false;
        player->flushOffs();
    }
    return noErr;
}

OSStatus MusicPlayerIsPlaying(MusicPlayer player, bool *outIsPlaying)
{
    if (player == nullptr || outIsPlaying == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    *outIsPlaying = player->playing;
    return noErr;
}

OSStatus MusicPlayerSetTime(MusicPlayer player, MusicTimeStamp time)
{
    // Written as a negation so that NaN is refused too.
    if (player == nullptr || !(time >= 0))
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    player->rebase(time);
    return noErr;
}

OSStatus MusicPlayerGetTime(MusicPlayer player, MusicTimeStamp *outTime)
{
    if (player == nullptr || outTime == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    *outTime = player->now();
    return noErr;
}

OSStatus MusicPlayerSetPlayRateScalar(MusicPlayer player, double scalar)
{
    if (player == nullptr || !(scalar > 0) || !std::isfinite(scalar))
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    // The position so far is worked out at the old rate before the new one applies. The send mark
    // is put back because rebase() would move it to the position: sent up to 3.9 and now at 4.0,
    // an event at 3.95 would be lost.
    const auto position = player->now();
    const auto sent = player->sentUpTo;
    player->rebase(position);
    player->sentUpTo = sent;
    player->rate = scalar;
    return noErr;
}

OSStatus MusicPlayerGetPlayRateScalar(MusicPlayer player, double *outScalar)
{
    if (player == nullptr || outScalar == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    *outScalar = player->rate;
    return noErr;
}

OSStatus MusicPlayerPump(MusicPlayer player)
{
    if (player == nullptr)
        return kAudio_ParamError;
    std::lock_guard lock(player->mutex);
    // Does nothing while stopped or without a sequence.
    player->pump();
    return noErr;
}
