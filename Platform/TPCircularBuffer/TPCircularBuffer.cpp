#include "Platform/TPCircularBuffer/TPCircularBuffer.hpp"

#include "Platform/Foundation/HostClock.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::uint8_t *at(const TPCircularBuffer *ring, std::uint32_t offset)
{
    return static_cast<std::uint8_t *>(ring->buffer) + offset;
}

struct UnitHeader {
    std::uint32_t length;
    std::uint32_t tag;
};
static_assert(sizeof(UnitHeader) == kTPCircularBufferUnitHeaderSize);

} // namespace

bool TPCircularBufferInit(TPCircularBuffer *ring, std::uint32_t length)
{
    ring->buffer = nullptr;
    ring->length = ring->head = ring->tail = 0;
    ring->fillCount.store(0);
    const auto page = std::uint64_t(sysconf(_SC_PAGESIZE));
    const std::uint64_t size = (std::uint64_t(length) + page - 1) / page * page;
    if (size == 0 || size > 0x40000000)
        return false;
    const int fd = memfd_create("TPCircularBuffer", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void *reserved = MAP_FAILED;
    bool mapped = false;
    if (ftruncate(fd, off_t(size)) == 0) {
        // Reserve twice the size, then lay the same pages over both halves.
        reserved = mmap(nullptr, size * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (reserved != MAP_FAILED) {
            auto *base = static_cast<std::uint8_t *>(reserved);
            mapped = mmap(base, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED &&
                     mmap(base + size, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
        }
    }
    close(fd);
    if (!mapped) {
        if (reserved != MAP_FAILED)
            munmap(reserved, size * 2);
        return false;
    }
    ring->buffer = reserved;
    ring->length = std::uint32_t(size);
    return true;
}

void TPCircularBufferCleanup(TPCircularBuffer *ring)
{
    if (ring->buffer != nullptr)
        munmap(ring->buffer, std::size_t(ring->length) * 2);
    ring->buffer = nullptr;
    ring->length = ring->head = ring->tail = 0;
    ring->fillCount.store(0);
}

void TPCircularBufferClear(TPCircularBuffer *ring)
{
    std::uint32_t available = 0;
    if (TPCircularBufferTail(ring, &available) != nullptr)
        TPCircularBufferConsume(ring, available);
}

void *TPCircularBufferTail(TPCircularBuffer *ring, std::uint32_t *availableBytes)
{
    const auto filled = ring->buffer ? std::uint32_t(ring->fillCount.load(std::memory_order_acquire)) : 0u;
    if (availableBytes)
        *availableBytes = filled;
    return filled == 0 ? nullptr : at(ring, ring->tail);
}

void TPCircularBufferConsume(TPCircularBuffer *ring, std::uint32_t amount)
{
    if (ring->buffer == nullptr || amount == 0)
        return;
    ring->tail = (ring->tail + amount) % ring->length;
    ring->fillCount.fetch_sub(std::int32_t(amount), std::memory_order_release);
}

void *TPCircularBufferHead(TPCircularBuffer *ring, std::uint32_t *availableBytes)
{
    const auto free =
        ring->buffer ? ring->length - std::uint32_t(ring->fillCount.load(std::memory_order_acquire)) : 0u;
    if (availableBytes)
        *availableBytes = free;
    return free == 0 ? nullptr : at(ring, ring->head);
}

void TPCircularBufferProduce(TPCircularBuffer *ring, std::uint32_t amount)
{
    if (ring->buffer == nullptr || amount == 0)
        return;
    ring->head = (ring->head + amount) % ring->length;
    ring->fillCount.fetch_add(std::int32_t(amount), std::memory_order_release);
}

bool TPCircularBufferProduceBytes(TPCircularBuffer *ring, const void *source, std::uint32_t length)
{
    std::uint32_t free = 0;
    void *head = TPCircularBufferHead(ring, &free);
    if (head == nullptr || free < length)
        return false;
    std::memcpy(head, source, length);
    TPCircularBufferProduce(ring, length);
    return true;
}

void *TPCircularBufferUnitHead(TPCircularBuffer *ring, const std::uint32_t *tag, std::uint32_t length)
{
    std::uint32_t free = 0;
    auto *head = static_cast<std::uint8_t *>(TPCircularBufferHead(ring, &free));
    if (head == nullptr || std::uint64_t(free) < std::uint64_t(length) + kTPCircularBufferUnitHeaderSize)
        return nullptr;
    const UnitHeader header{length, tag ? *tag : 0};
    std::memcpy(head, &header, sizeof header);
    return head + sizeof header;
}

void TPCircularBufferUnitProduce(TPCircularBuffer *ring)
{
    std::uint32_t free = 0;
    const auto *head = static_cast<const std::uint8_t *>(TPCircularBufferHead(ring, &free));
    if (head == nullptr)
        return;
    UnitHeader header;
    std::memcpy(&header, head, sizeof header);
    TPCircularBufferProduce(ring, header.length + kTPCircularBufferUnitHeaderSize);
}

void *TPCircularBufferUnitTail(TPCircularBuffer *ring, std::uint32_t *tag, std::uint32_t *length)
{
    auto *tail = static_cast<std::uint8_t *>(TPCircularBufferTail(ring, nullptr));
    if (tail == nullptr)
        return nullptr;
    UnitHeader header;
    std::memcpy(&header, tail, sizeof header);
    if (tag)
        *tag = header.tag;
    if (length)
        *length = header.length;
    return tail + sizeof header;
}

void TPCircularBufferUnitConsume(TPCircularBuffer *ring)
{
    const auto *tail = static_cast<const std::uint8_t *>(TPCircularBufferTail(ring, nullptr));
    if (tail == nullptr)
        return;
    UnitHeader header;
    std::memcpy(&header, tail, sizeof header);
    TPCircularBufferConsume(ring, header.length + kTPCircularBufferUnitHeaderSize);
}

namespace {

constexpr std::uint32_t kBufferListTag = 0x61626c20; // 'abl '

struct BufferListEntry {
    AudioTimeStamp timeStamp;
    AudioBufferList list;
};

constexpr std::uint32_t roundUp(std::uint32_t bytes)
{
    return (bytes + 15u) & ~15u;
}

constexpr std::uint32_t kEntryBytes = roundUp(sizeof(BufferListEntry));

std::uint32_t bytesPerFrame(const AudioStreamBasicDescription *format)
{
    return format && format->mBytesPerFrame > 0 ? format->mBytesPerFrame : std::uint32_t(sizeof(float));
}

std::uint32_t buffersOf(const AudioStreamBasicDescription *format)
{
    if (format == nullptr || (format->mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0) {
        return 1;
    }
    return std::clamp<std::uint32_t>(format->mChannelsPerFrame, 1, AudioBufferList::kMaxBuffers);
}

} // namespace

std::uint32_t TPCircularBufferGetAvailableSpace(TPCircularBuffer *ring, const AudioStreamBasicDescription *format)
{
    std::uint32_t free = 0;
    if (TPCircularBufferHead(ring, &free) == nullptr) {
        return 0;
    }
    const std::uint32_t buffers = buffersOf(format);
    const std::uint32_t overhead = kTPCircularBufferUnitHeaderSize + kEntryBytes + buffers * 15u;
    if (free <= overhead) {
        return 0;
    }
    return (free - overhead) / (bytesPerFrame(format) * buffers);
}

bool TPCircularBufferCopyAudioBufferList(TPCircularBuffer *ring, const AudioBufferList *list,
                                         const AudioTimeStamp *timeStamp, std::uint32_t frames,
                                         const AudioStreamBasicDescription *format)
{
    if (list == nullptr) {
        return false;
    }
    const std::uint32_t count = std::min(list->mNumberBuffers, AudioBufferList::kMaxBuffers);
    const std::uint64_t wanted = std::uint64_t(frames) * bytesPerFrame(format);
    std::uint32_t sizes[AudioBufferList::kMaxBuffers] = {};
    std::uint64_t total = kEntryBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        sizes[i] = std::uint32_t(std::min<std::uint64_t>(wanted, list->mBuffers[i].mDataByteSize));
        total += roundUp(sizes[i]);
    }
    if (total > 0xFFFFFFF0u) {
        return false;
    }
    auto *payload = static_cast<std::uint8_t *>(TPCircularBufferUnitHead(ring, &kBufferListTag, std::uint32_t(total)));
    if (payload == nullptr) {
        return false;
    }
    auto *entry = new (payload) BufferListEntry{};
    if (timeStamp != nullptr) {
        entry->timeStamp = *timeStamp;
    }
    entry->list.mNumberBuffers = count;
    std::uint8_t *bytes = payload + kEntryBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        AudioBuffer &to = entry->list.mBuffers[i];
        to.mNumberChannels = list->mBuffers[i].mNumberChannels;
        to.mDataByteSize = sizes[i];
        to.mData = bytes;
        if (list->mBuffers[i].mData != nullptr) {
            std::memcpy(bytes, list->mBuffers[i].mData, sizes[i]);
        } else {
            std::memset(bytes, 0, sizes[i]);
        }
        bytes += roundUp(sizes[i]);
    }
    TPCircularBufferUnitProduce(ring);
    return true;
}

AudioBufferList *TPCircularBufferNextBufferList(TPCircularBuffer *ring, AudioTimeStamp *outTimeStamp)
{
    std::uint32_t tag = 0;
    auto *entry = static_cast<BufferListEntry *>(TPCircularBufferUnitTail(ring, &tag, nullptr));
    if (entry == nullptr || tag != kBufferListTag) {
        return nullptr;
    }
    if (outTimeStamp != nullptr) {
        *outTimeStamp = entry->timeStamp;
    }
    return &entry->list;
}

void TPCircularBufferConsumeNextBufferList(TPCircularBuffer *ring)
{
    TPCircularBufferUnitConsume(ring);
}

void TPCircularBufferConsumeNextBufferListPartial(TPCircularBuffer *ring, std::uint32_t frames,
                                                  const AudioStreamBasicDescription *format)
{
    std::uint32_t tag = 0;
    auto *entry = static_cast<BufferListEntry *>(TPCircularBufferUnitTail(ring, &tag, nullptr));
    if (entry == nullptr || tag != kBufferListTag) {
        return;
    }
    const std::uint64_t bytes = std::uint64_t(frames) * bytesPerFrame(format);
    bool empty = true;
    for (AudioBuffer &buffer : entry->list) {
        const auto taken = std::uint32_t(std::min<std::uint64_t>(bytes, buffer.mDataByteSize));
        buffer.mData = static_cast<std::uint8_t *>(buffer.mData) + taken;
        buffer.mDataByteSize -= taken;
        empty = empty && buffer.mDataByteSize == 0;
    }
    if (empty) {
        TPCircularBufferUnitConsume(ring);
        return;
    }
    AudioTimeStamp &stamp = entry->timeStamp;
    if (stamp.sampleTimeValid()) {
        stamp.mSampleTime += frames;
    }
    if (stamp.hostTimeValid() && format != nullptr && format->mSampleRate > 0) {
        stamp.mHostTime += HostClock::hostTimeForSeconds(frames / format->mSampleRate);
    }
}
