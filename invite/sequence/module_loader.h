// Reads the music module "KALV.MTM" whole into a block of high memory. DOS
// reads only into conventional memory, so the data comes through a 16 KB
// transfer buffer in low memory. Every failure takes the error exit with
// its message in Portuguese.
#pragma once

#include <cstdint>
#include <functional>

namespace invite {

class Extender;

class ModuleLoader {
public:
    static constexpr std::uint16_t transfer_buffer_size = 0x4000;

    // `error_exit` ends the program with the "$"-ended message at a program offset.
    ModuleLoader(Extender& extender, std::function<void(std::uint32_t)> error_exit);

    // Returns only with the module buffer filled.
    void read_the_module_file();

    std::uint32_t module_buffer() const { return module_buffer_; }  // program offset
    std::uint32_t module_size() const { return module_size_; }

    // The read operation: `count` bytes of the file whose handle is in the
    // register block, to program offset `destination`. Returns the bytes
    // read; `carry` is set on a DOS error (with the count read so far).
    std::uint32_t read(std::uint32_t destination, std::uint32_t count, bool& carry);

private:
    [[noreturn]] void fail(std::uint32_t message);
    bool find_file_size(std::uint32_t& size);

    Extender& extender_;
    std::function<void(std::uint32_t)> error_exit_;
    std::uint32_t file_name_ = 0;
    std::uint32_t not_enough_memory_ = 0, cannot_open_ = 0, cannot_size_ = 0, cannot_read_ = 0;
    std::uint32_t transfer_buffer_ = 0;
    std::uint32_t module_buffer_ = 0;
    std::uint32_t module_size_ = 0;
};

}  // namespace invite
