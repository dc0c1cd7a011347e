/*
 * Loads the module in one pass: low transfer buffer, open, size by seeking, a high memory block of
 * that size, read, close. The DOS calls share the extender's register block, and the file handle
 * stays in its BX, so the helpers set the other registers and leave BX alone. A failed step goes
 * to fail(), which does not return, so later steps can count on the earlier ones. The buffer and
 * size members are set last, once the whole file is in memory.
 */
#include "invite/sequence/module_loader.h"

#include <algorithm>
#include <cstring>

#include "invite/extender/extender.h"

namespace invite {

ModuleLoader::ModuleLoader(Extender& extender, std::function<void(std::uint32_t)> error_exit)
    : extender_(extender), error_exit_(std::move(error_exit)) {
    // The explicit length of 9 keeps the zero after the 8 characters, which DOS needs as the end
    // of a file name.
    file_name_ = extender.place_static(std::string_view("KALV.MTM\0", 9));
    not_enough_memory_ = extender.place_static("Memoria insuficiente\r\n$");
    cannot_open_ = extender.place_static("Nao consegui abrir o arquivo\r\n$");
    cannot_size_ = extender.place_static("Nao consegui verificar tamanho do arquivo\r\n$");
    cannot_read_ = extender.place_static("Nao consegui ler o arquivo\r\n$");
}

void ModuleLoader::fail(std::uint32_t message) {
    error_exit_(message);
    throw pc::ProgramExit{0};  // the error exit does not come back
}

void ModuleLoader::read_the_module_file() {
    const auto transfer = extender_.allocate_low(transfer_buffer_size);
    if (!transfer) fail(not_enough_memory_);
    transfer_buffer_ = *transfer;

    RegisterBlock regs = extender_.register_block();
    const pc::FarPointer name = extender_.real_mode_pointer(file_name_);
    regs.set_ax(0x3D02);  // open for reading and writing
    regs.set_ds(name.segment);
    regs.set_dx(name.offset);
    if (extender_.real_mode_interrupt(0x21, regs.offset())) fail(cannot_open_);
    regs.set_bx(regs.ax());  // the handle stays in BX from here on

    std::uint32_t size = 0;
    if (!find_file_size(size)) fail(cannot_size_);

    const auto buffer = extender_.allocate_high(size);
    if (!buffer) fail(not_enough_memory_);

    bool carry = false;
    const std::uint32_t got = read(*buffer, size, carry);
    // DOS reports the end of the file as a short count without carry, so both are tested.
    if (carry || got < size) fail(cannot_read_);

    regs.set_ax(0x3E00);
    extender_.real_mode_interrupt(0x21, regs.offset());
    module_buffer_ = *buffer;
    module_size_ = size;
}

bool ModuleLoader::find_file_size(std::uint32_t& size) {
    RegisterBlock regs = extender_.register_block();
    // Where the file pointer is, where the end is, and back: only the last
    // seek's carry counts.
    regs.set_ax(0x4201);
    regs.set_cx(0);
    regs.set_dx(0);
    extender_.real_mode_interrupt(0x21, regs.offset());
    const std::uint16_t position_high = regs.dx(), position_low = regs.ax();
    regs.set_ax(0x4202);
    regs.set_cx(0);
    regs.set_dx(0);
    extender_.real_mode_interrupt(0x21, regs.offset());
    // DX:AX is the distance from the start of the file to its end, hence the size: DX = 2 and AX =
    // 1234h give 21234h bytes.
    size = (std::uint32_t{regs.dx()} << 16) | regs.ax();
    regs.set_ax(0x4200);
    regs.set_cx(position_high);
    regs.set_dx(position_low);
    return !extender_.real_mode_interrupt(0x21, regs.offset());
}

std::uint32_t ModuleLoader::read(std::uint32_t destination, std::uint32_t count, bool& carry) {
    RegisterBlock regs = extender_.register_block();
    std::uint32_t total = 0;
    std::uint32_t wanted = count;
    carry = false;
    const std::uint32_t linear = extender_.linear(destination);
    // The sum is taken in 64 bits, since in 32 bits it could wrap round to a small value and pass
    // the test.
    if (std::uint64_t{linear} + count <= 0x100000) {
        // The whole destination is below 1 MB: DOS reads straight into it.
        std::uint16_t segment = static_cast<std::uint16_t>(linear >> 4);
        // Linear 12345h becomes 1234:0005. With the offset at most 15, a chunk of FFF0h bytes ends
        // by FFFFh and stays inside its segment.
        const std::uint16_t offset = static_cast<std::uint16_t>(linear & 0x0F);
        while (wanted > 0) {
            regs.set_ax(0x3F00);
            regs.set_cx(static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFF0, wanted)));
            regs.set_ds(segment);
            regs.set_dx(offset);
            if (extender_.real_mode_interrupt(0x21, regs.offset())) {
                carry = true;
                return total;
            }
            const std::uint16_t got = regs.ax();
            total += got;
            wanted -= std::min<std::uint32_t>(got, wanted);
            if (got == 0) break;
            // 0FFFh paragraphs are FFF0h bytes, one full chunk, so the offset can stay as it is.
            segment = static_cast<std::uint16_t>(segment + 0x0FFF);
        }
        return total;
    }
    // Otherwise through the transfer buffer, 16384 bytes at a time.
    const pc::FarPointer transfer = extender_.real_mode_pointer(transfer_buffer_);
    std::uint32_t to = destination;
    while (wanted > 0) {
        regs.set_ax(0x3F00);
        // A request for 40000 bytes is read as 16384, 16384 and 7232.
        regs.set_cx(static_cast<std::uint16_t>(std::min<std::uint32_t>(transfer_buffer_size, wanted)));
        regs.set_ds(transfer.segment);
        regs.set_dx(transfer.offset);
        if (extender_.real_mode_interrupt(0x21, regs.offset())) {
            carry = true;
            return total;
        }
        const std::uint32_t got = std::min<std::uint32_t>(regs.ax(), wanted);
        total += got;
        // At the end of the file the loop stops with carry clear; only the smaller total tells the
        // caller.
        if (got == 0) break;
        std::memcpy(extender_.ram(to, got), extender_.ram(transfer_buffer_, got), got);
        to += got;
        wanted -= got;
    }
    return total;
}

}  // namespace invite
