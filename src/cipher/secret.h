// A string that holds a secret (a pass phrase, a key, text to encrypt).
//
// Its characters live in one heap buffer that it owns alone: it cannot be
// copied, a move hands the buffer over (there is no inline buffer whose copy
// a move would leave behind), growing moves the characters to a larger
// buffer and wipes the old one, and every buffer is wiped before it is freed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "cipher/wipe.h"

template <class C>
class TBasicSecret final {
public:
    TBasicSecret() = default;
    TBasicSecret(const C* text, std::size_t n) { Append(text, n); }
    explicit TBasicSecret(std::basic_string_view<C> text) { Append(text.data(), text.size()); }
    ~TBasicSecret() { Release(); }

    TBasicSecret(TBasicSecret&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    TBasicSecret& operator=(TBasicSecret&& other) noexcept
    {
        if (this != &other) {
            Release();
            data_ = std::move(other.data_);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    TBasicSecret(const TBasicSecret&) = delete;
    TBasicSecret& operator=(const TBasicSecret&) = delete;

    const C* data() const { return data_.get(); }
    C* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::basic_string_view<C> View() const { return {data_.get(), size_}; }
    C back() const { return data_[size_ - 1]; }

    // Room for n characters in all, so that appending up to there moves nothing.
    void Reserve(std::size_t n)
    {
        if (n <= capacity_)
            return;
        auto larger = std::make_unique<C[]>(n);
        if (size_ > 0)
            std::memcpy(larger.get(), data_.get(), size_ * sizeof(C));
        const std::size_t size = size_;
        Release();
        data_ = std::move(larger);
        size_ = size;
        capacity_ = n;
    }
    void Append(const C* text, std::size_t n)
    {
        if (size_ + n > capacity_)
            Reserve(std::max({2 * capacity_, size_ + n, std::size_t(32)}));
        if (n > 0)
            std::memcpy(data_.get() + size_, text, n * sizeof(C));
        size_ += n;
    }
    void Append(std::basic_string_view<C> text) { Append(text.data(), text.size()); }
    void Append(C c) { Append(&c, 1); }
    // Shortens to n characters, wiping what is cut off.
    void Truncate(std::size_t n)
    {
        if (n < size_) {
            SecureZero(data_.get() + n, (size_ - n) * sizeof(C));
            size_ = n;
        }
    }
    void Clear() { Truncate(0); }
    // n characters, those added zero, for code that writes into data().
    void Resize(std::size_t n)
    {
        if (n <= size_)
            return Truncate(n);
        Reserve(n);
        std::memset(data_.get() + size_, 0, (n - size_) * sizeof(C));
        size_ = n;
    }

    // Not in constant time: two secrets of the same user are compared.
    bool operator==(const TBasicSecret& other) const { return View() == other.View(); }

private:
    void Release() noexcept
    {
        if (data_)
            SecureZero(data_.get(), capacity_ * sizeof(C));
        data_.reset();
        size_ = capacity_ = 0;
    }

    std::unique_ptr<C[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

using TSecret = TBasicSecret<char>;
using TWideSecret = TBasicSecret<wchar_t>;
