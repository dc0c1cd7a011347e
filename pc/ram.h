// The machine's RAM: a block that reads as zero at power-on. It is taken
// from calloc, which for a block this large maps fresh pages that the
// kernel zeroes as they are first touched, so memory a program never uses
// (the extended memory of a real-mode program) costs neither start-up
// time nor resident memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace pc {

class Ram {
public:
    explicit Ram(std::size_t size)
        : size_(size), bytes_(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))) {
        if (!bytes_) throw std::bad_alloc();
    }

    std::size_t size() const { return size_; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::size_t size_;
    std::unique_ptr<std::uint8_t[], Free> bytes_;
};

}  // namespace pc
