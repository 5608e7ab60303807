#pragma once

// A lock-free byte ring for one producer and one consumer. Its memory is mapped twice back to
// back, so the free bytes after the head and the used bytes after the tail are always one
// contiguous run: whatever is written or read whole never wraps. Only the fill count is
// shared, and it changes atomically.

#include "Platform/AudioToolbox/AudioBufferList.hpp"
#include "Platform/AudioToolbox/AudioStreamBasicDescription.hpp"
#include "Platform/AudioToolbox/AudioTimeStamp.hpp"

#include <atomic>
#include <cstdint>

struct TPCircularBuffer {
    void *buffer = nullptr;
    std::uint32_t length = 0; // bytes, whole memory pages
    std::uint32_t tail = 0;   // the consumer's
    std::uint32_t head = 0;   // the producer's
    std::atomic<std::int32_t> fillCount{0};
};

/// Rounds the size up to whole pages; false (and no memory) when the mapping fails.
bool TPCircularBufferInit(TPCircularBuffer *ring, std::uint32_t length);
void TPCircularBufferCleanup(TPCircularBuffer *ring);
/// Consumer side: drops everything queued.
void TPCircularBufferClear(TPCircularBuffer *ring);

/// The oldest queued byte and how many follow it; null when empty.
void *TPCircularBufferTail(TPCircularBuffer *ring, std::uint32_t *availableBytes);
void TPCircularBufferConsume(TPCircularBuffer *ring, std::uint32_t amount);
/// Where the next byte goes and how many are free; null when full.
void *TPCircularBufferHead(TPCircularBuffer *ring, std::uint32_t *availableBytes);
void TPCircularBufferProduce(TPCircularBuffer *ring, std::uint32_t amount);
/// Copies the bytes in whole; false when they do not fit.
bool TPCircularBufferProduceBytes(TPCircularBuffer *ring, const void *source, std::uint32_t length);

// Units: an 8-byte header (the payload length, then a tag, both 32-bit) and the payload,
// written and read whole and in place.
inline constexpr std::uint32_t kTPCircularBufferUnitHeaderSize = 8;

/// Writes the header at the head when length + 8 bytes are free and returns the payload's place.
void *TPCircularBufferUnitHead(TPCircularBuffer *ring, const std::uint32_t *tag, std::uint32_t length);
/// Commits the unit whose header lies at the head.
void TPCircularBufferUnitProduce(TPCircularBuffer *ring);
/// The oldest unit's payload, with its tag and length where asked; null when empty.
void *TPCircularBufferUnitTail(TPCircularBuffer *ring, std::uint32_t *tag, std::uint32_t *length);
void TPCircularBufferUnitConsume(TPCircularBuffer *ring);

// Buffer lists: one unit per list, holding its time stamp, the list and its bytes; the
// list's buffers point at the bytes in the ring. One producer, one consumer.

/// Frames of the format that one more list of `format`'s channels would find room for.
std::uint32_t TPCircularBufferGetAvailableSpace(TPCircularBuffer *ring, const AudioStreamBasicDescription *format);
/// Queues the first `frames` frames of every buffer of the list (never more than a buffer
/// holds) with the time stamp (a zero one when absent); false, and nothing queued, when they
/// do not fit. Never allocates: safe on a render thread.
bool TPCircularBufferCopyAudioBufferList(TPCircularBuffer *ring, const AudioBufferList *list,
                                         const AudioTimeStamp *timeStamp, std::uint32_t frames,
                                         const AudioStreamBasicDescription *format);
/// The oldest queued list, its time stamp copied out where asked; null when none.
AudioBufferList *TPCircularBufferNextBufferList(TPCircularBuffer *ring, AudioTimeStamp *outTimeStamp);
void TPCircularBufferConsumeNextBufferList(TPCircularBuffer *ring);
/// Removes the first frames of the oldest list, moving its time stamp on by as many; the
/// whole list once none remain.
void TPCircularBufferConsumeNextBufferListPartial(TPCircularBuffer *ring, std::uint32_t frames,
                                                  const AudioStreamBasicDescription *format);
