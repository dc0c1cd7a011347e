// The machine's RAM: a block that reads as zero at power-on. It is taken
// from calloc, which for a block this large maps fresh pages that the
// kernel zeroes as they are first touched, so memory a program never uses
// (the extended memory of a real-mode program) costs neither start-up
// time nor resident memory.
//
// The block keeps a note of the 64 KB pieces written since power-on, so
// that switching off and on again (clear) zeroes only those: what was never
// written still reads as zero and is left untouched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pc {

class Ram {
public:
    static constexpr std::size_t piece_size = 0x10000;

    explicit Ram(std::size_t size)
        : size_(size),
          bytes_(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))),
          written_((size + piece_size - 1) / piece_size, 0) {
        if (!bytes_) throw std::bad_alloc();
    }

    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    void write(std::size_t i, std::uint8_t value) {
        written_[i / piece_size] = 1;
        bytes_[i] = value;
    }
    // Bytes [i, i + length) for a bulk transfer, counted as written.
    std::uint8_t* bytes(std::size_t i, std::size_t length) {
        if (length > 0)
            std::fill(written_.begin() + static_cast<std::ptrdiff_t>(i / piece_size),
                      written_.begin() + static_cast<std::ptrdiff_t>((i + length - 1) / piece_size + 1),
                      std::uint8_t{1});
        return bytes_.get() + i;
    }
    const std::uint8_t* data() const { return bytes_.get(); }

    // Power lost: every byte reads as zero again.
    void clear() {
        for (std::size_t piece = 0; piece < written_.size(); ++piece) {
            if (!written_[piece]) continue;
            const std::size_t at = piece * piece_size;
            std::memset(bytes_.get() + at, 0, std::min(piece_size, size_ - at));
            written_[piece] = 0;
        }
    }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::size_t size_;
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::vector<std::uint8_t> written_;  // 1 for each piece of piece_size bytes written
};

}  // namespace pc
