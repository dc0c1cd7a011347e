#include "pc/dos.h"

#include <vector>

#include "pc/machine.h"

namespace pc {

Dos::Dos(Machine& m) : machine_(m) {
    m.set_real_mode_vector(0x21, m.place_rom_routine([this](Registers& r) { service(r); }));
}

Dos::~Dos() {
    for (auto& [handle, f] : files_)
        if (f.file) std::fclose(f.file);
}

void Dos::fail(Registers& r, std::uint16_t error) {
    r.set_ax(error);
    r.set_carry(true);
}

void Dos::service(Registers& r) {
    switch (r.ah()) {
    case 0x02: print_char(r); break;
    case 0x09: print_string(r); break;
    case 0x3D: open_file(r); break;
    case 0x3E: close_file(r); break;
    case 0x3F: read_file(r); break;
    case 0x42: seek_file(r); break;
    case 0x4C: throw ProgramExit{r.al()};
    default: fail(r, error_invalid_function); break;
    }
}

void Dos::print_char(Registers& r) {
    const std::uint8_t c = r.dl();
    machine_.console().write({&c, 1});
    r.set_al(c);
    machine_.spend(call_cost + byte_cost);
}

void Dos::print_string(Registers& r) {
    std::vector<std::uint8_t> text;
    std::uint32_t a = (std::uint32_t{r.ds} << 4) + r.dx();
    // DOS prints until "$"; a string without one would run through memory,
    // so stop at the end of the segment.
    for (std::uint32_t n = 0; n < 0x10000; ++n) {
        const std::uint8_t c = machine_.read8(a + n);
        if (c == '$') break;
        text.push_back(c);
    }
    machine_.console().write(text);
    r.set_al('$');
    machine_.spend(call_cost + byte_cost * text.size());
}

void Dos::open_file(Registers& r) { fail(r, error_file_not_found); }
void Dos::close_file(Registers& r) { fail(r, error_invalid_handle); }
void Dos::read_file(Registers& r) { fail(r, error_invalid_handle); }
void Dos::seek_file(Registers& r) { fail(r, error_invalid_handle); }

}  // namespace pc
