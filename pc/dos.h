// The DOS services the programs use (INT 21h).
//
//   AH=02h  print the character in DL
//   AH=09h  print the string at DS:DX up to "$"
//   AH=3Dh  open the file named at DS:DX (ASCIIZ) with access mode AL; AX = handle
//   AH=3Eh  close handle BX
//   AH=3Fh  read CX bytes from handle BX to DS:DX; AX = bytes read
//   AH=42h  move the file pointer of BX by CX:DX from AL (0 start, 1 current,
//           2 end); DX:AX = new position
//   AH=4Ch  terminate with the return code in AL
//
// Failures set the carry flag with the DOS error code in AX; success clears
// it. Like DOS, the dispatcher enables interrupts while a call runs (the
// caller's flag comes back on return), so IRQs are taken during long reads.
//
// Files live in the DOS current directory, a host folder. Names:
//   - "NAME.EXT" with the name 1..8 and the extension 0..3 characters of
//     letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~; longer parts are
//     cut to 8 and 3, as DOS does; letters match without regard to case;
//   - an optional "C:" (the current drive) in front; any other drive, and
//     any directory part, is error 3 (path not found);
//   - a host file whose name is not such an 8.3 name cannot be opened; when
//     two host names differ only in case, the one that sorts first wins.
// Handles 0..4 are the standard devices: reading them gives end of input
// (0 bytes), seeking them gives position 0, closing one succeeds once.
// Files take handles 5..19 (20 per process, as DOS's default table).
// Access mode AL & 7: 0 read, 1 write, 2 read/write; the sharing bits are
// ignored. A file with no write permission bit at all is read-only and
// opens only with mode 0; a file that the host will not let this user write
// for another reason (another owner, a read-only mount) opens in every mode,
// as DOS knows no owners, and is opened for reading on the host (there is
// no write service to refuse later). Opening never creates or
// truncates a file. A host file of 4 GB or more, which no DOS file can be,
// does not open (access denied).
// Seeks may go past the end of the file (reads there give 0 bytes); a seek
// whose result would lie before the start, or beyond 4 GB, fails with error
// 19h (seek error) and leaves the position where it was.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/registers.h"

namespace pc {

class Machine;

class Dos {
public:
    // DOS error codes
    static constexpr std::uint16_t error_invalid_function = 0x01;
    static constexpr std::uint16_t error_file_not_found = 0x02;
    static constexpr std::uint16_t error_path_not_found = 0x03;
    static constexpr std::uint16_t error_too_many_open_files = 0x04;
    static constexpr std::uint16_t error_access_denied = 0x05;
    static constexpr std::uint16_t error_invalid_handle = 0x06;
    static constexpr std::uint16_t error_invalid_access_mode = 0x0C;
    static constexpr std::uint16_t error_seek = 0x19;

    // What a call costs: a fixed part, and a part for each byte it moves.
    static constexpr Picoseconds call_cost = 50 * ps_per_us;
    static constexpr Picoseconds byte_cost = ps_per_us;

    static constexpr std::uint16_t first_file_handle = 5;
    static constexpr std::uint16_t handle_count = 20;
    // Reads move a sector at a time: the time of each is spent before the
    // next, so that interrupts come in the middle of a long read.
    static constexpr std::uint32_t sector_size = 512;

    // Boots.
    explicit Dos(Machine& machine);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    void service(Registers& regs);  // INT 21h

    // What booting DOS leaves (at power-on, and at the machine's reset):
    // INT 21h hooked, no file open, every standard handle open.
    void boot();

    // The canonical upper-case form of an 8.3 name ("KALV.MTM", "README"),
    // or nullopt when it is not one. `cut_long_parts` is DOS's treatment of
    // a requested name; host names must fit as they are.
    static std::optional<std::string> dos_name(std::string_view name, bool cut_long_parts);

private:
    void dispatch(Registers& regs);
    void print_char(Registers& regs);
    void print_string(Registers& regs);
    void open_file(Registers& regs);
    void close_file(Registers& regs);
    void read_file(Registers& regs);
    void seek_file(Registers& regs);
    // Bytes into memory at segment:offset, the offset wrapping in the segment.
    void copy_to_memory(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes, std::uint32_t count);
    void fail(Registers& regs, std::uint16_t error);
    void succeed(Registers& regs) { regs.set_carry(false); }

    struct OpenFile {
        std::FILE* file = nullptr;
        std::uint32_t position = 0;
        bool readable = false;
    };
    OpenFile* file_of(std::uint16_t handle);

    Machine& machine_;
    std::array<OpenFile, handle_count> files_{};
    std::uint8_t standard_closed_ = 0;  // bit n: standard handle n was closed
};

}  // namespace pc
