#pragma once

// A lock-free byte ring for one producer and one consumer. Its memory is mapped twice back to
// back, so the free bytes after the head and the used bytes after the tail are always one
// contiguous run: whatever is written or read whole never wraps. Only the fill count is
// shared, and it changes atomically.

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
