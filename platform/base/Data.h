#pragma once
// Bytes as a property list holds them (artwork, archived values): immutable
// once made, so a copy shares the bytes instead of duplicating them. A record
// passed by value from the media app to every caller that asks for it, and
// kept by each to see whether its cover changed, costs the bytes once.
//
// Equality compares the bytes (at once when both share them). An empty Data
// has no bytes and a null data().
//
// Thread safety: the bytes never change, so copies may be read and dropped on
// any thread.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace base {

class Data {
  public:
    Data() = default;
    // Takes the bytes over without copying them.
    explicit Data(std::vector<uint8_t> bytes);
    Data(std::initializer_list<uint8_t> bytes) : Data(std::vector<uint8_t>(bytes)) {}
    template <std::input_iterator It> Data(It first, It last) : Data(std::vector<uint8_t>(first, last)) {}

    const uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
    size_t size() const { return bytes_ ? bytes_->size() : 0; }
    bool empty() const { return size() == 0; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return bytes_ ? bytes_->data() + bytes_->size() : nullptr; }
    uint8_t operator[](size_t i) const { return (*bytes_)[i]; }

    friend bool operator==(const Data& a, const Data& b);

    // Names the buffer without keeping its bytes alive: a holder that only needs to notice
    // other bytes (a screen showing them decoded) keeps this instead of the Data, so the bytes
    // go when their last Data does. Only a copy of that very Data is recognised: equal bytes
    // in another buffer are not.
    class Identity {
      public:
        bool names(const Data& data) const {
            auto buffer = buffer_.lock();
            return buffer && buffer == data.bytes_;
        }

      private:
        friend class Data;
        std::weak_ptr<const std::vector<uint8_t>> buffer_;
    };
    Identity identity() const {
        Identity identity;
        identity.buffer_ = bytes_;
        return identity;
    }

  private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

} // namespace base
