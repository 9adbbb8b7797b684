#pragma once

// Reading a fuzzer's input as a small stream of choices and byte runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    uint8_t Byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }
    // Up to `count` further bytes.
    std::span<const uint8_t> Take(size_t count)
    {
        const size_t n = std::min(count, size_ - std::min(at_, size_));
        std::span<const uint8_t> run(data_ + at_, n);
        at_ += n;
        return run;
    }
    std::span<const uint8_t> Rest() { return Take(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
