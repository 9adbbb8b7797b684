#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

// The last answer given to each requester, so that a repeated request (a lost reply) gets the
// same answer without a second decision. A pause of more than kForgetAfterMs between datagrams
// forgets everything; beyond the capacity the requester heard from longest ago is dropped, so a
// flood of distinct requesters cannot grow it without end.
class ReplyCache {
public:
    static constexpr int64_t kForgetAfterMs = 180000;
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit ReplyCache(std::size_t capacity = kDefaultCapacity);

    // Every datagram received, valid or not, at monotonic time nowMs.
    void NoteDatagram(int64_t nowMs);
    // The cached answer (0 or 1) when the requester's last request carried these tag bits.
    std::optional<uint8_t> Find(uint32_t requesterKey, uint32_t tagBits);
    void Store(uint32_t requesterKey, uint32_t tagBits, uint8_t answer);

    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        uint32_t value = 0; // tag bits | answer byte
        std::list<uint32_t>::iterator age;
    };
    void Touch(Entry& entry);

    std::size_t m_capacity;
    std::optional<int64_t> m_lastDatagramMs;
    std::unordered_map<uint32_t, Entry> m_entries;
    std::list<uint32_t> m_ages; // requester keys, most recent first
};
