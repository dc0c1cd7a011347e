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
// Failures set the carry flag with the DOS error code in AX. Files live in
// the DOS current directory, a host folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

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

    // What a call costs: a fixed part, and a part for each byte it moves.
    static constexpr Picoseconds call_cost = 50 * ps_per_us;
    static constexpr Picoseconds byte_cost = ps_per_us;

    explicit Dos(Machine& machine);
    ~Dos();

    void service(Registers& regs);  // INT 21h

private:
    void print_char(Registers& regs);
    void print_string(Registers& regs);
    void open_file(Registers& regs);
    void close_file(Registers& regs);
    void read_file(Registers& regs);
    void seek_file(Registers& regs);
    void fail(Registers& regs, std::uint16_t error);

    Machine& machine_;
    struct OpenFile {
        std::FILE* file = nullptr;
        std::uint32_t position = 0;
    };
    std::map<std::uint16_t, OpenFile> files_;
};

}  // namespace pc
