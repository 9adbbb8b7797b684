/*
 * Keeps answers in a hash map by requester key, beside a list of the same keys ordered by last
 * use. Each map entry holds an iterator to its list node, so both containers must change together.
 */
#include "shell/antipassback/ReplyCache.h"

#include "shell/antipassback/AntiPassbackWire.h"

ReplyCache::ReplyCache(std::size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

void ReplyCache::NoteDatagram(int64_t nowMs)
{
    if (m_lastDatagramMs && nowMs - *m_lastDatagramMs > kForgetAfterMs) {
        m_entries.clear();
        m_ages.clear();
    }
    m_lastDatagramMs = nowMs;
}

std::optional<uint8_t> ReplyCache::Find(uint32_t requesterKey, uint32_t tagBits)
{
    auto it = m_entries.find(requesterKey);
    if (it == m_entries.end() || (it->second.value & AntiPassbackWire::kTagMask) != tagBits)
        return std::nullopt;
    Touch(it->second);
    return uint8_t(it->second.value & 0xFF);
}

void ReplyCache::Store(uint32_t requesterKey, uint32_t tagBits, uint8_t answer)
{
    auto it = m_entries.find(requesterKey);
    if (it != m_entries.end()) {
        it->second.value = (tagBits & AntiPassbackWire::kTagMask) | answer;
        Touch(it->second);
        return;
    }
    if (m_entries.size() >= m_capacity) {
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys.
        m_entries.erase(m_ages.back());
        m_ages.pop_back();
    }
    m_ages.push_front(requesterKey);
    m_entries.emplace(requesterKey, Entry{(tagBits & AntiPassbackWire::kTagMask) | answer, m_ages.begin()});
}

void ReplyCache::Touch(Entry& entry)
{
    // splice relinks the node without invalidating iterators, so entry.age stays usable.
    m_ages.splice(m_ages.begin(), m_ages, entry.age);
}
