/*
 * Implements INT 21h. boot points vector 21h at a routine that runs service, which turns
 * interrupts on, and dispatch, which picks the handler by AH. Handlers take their arguments from
 * the caller's registers and charge virtual time to the machine; the file calls report through
 * fail or succeed. They share files_, where a null file pointer marks a free handle, and
 * standard_closed_ for handles 0..4. The DOS file pointer is the position in each entry, not that
 * of the host stream.
 */
#include "pc/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/machine.h"

namespace pc {

namespace {

// A real-mode pointer's byte n: the offset wraps within the segment.
std::uint32_t real_mode_address(std::uint16_t segment, std::uint16_t offset, std::uint32_t n) {
    // With segment 1234h, offset FFFFh and n = 1 the offset wraps to 0, giving 12340h, not 22340h.
    return (std::uint32_t{segment} << 4) + ((offset + n) & 0xFFFF);
}

bool valid_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

constexpr std::size_t max_path_length = 128;  // with the terminating zero

}  // namespace

Dos::Dos(Machine& m) : machine_(m) { boot(); }

Dos::~Dos() {
    for (OpenFile& f : files_)
        if (f.file) std::fclose(f.file);
}

// Also runs from the constructor, when files_ is still empty and nothing is closed. On
// Machine::reset it must come after the routine table is cleared, since it places the INT 21h
// routine anew.
void Dos::boot() {
    for (OpenFile& f : files_) {
        if (f.file) std::fclose(f.file);
        f = {};
    }
    standard_closed_ = 0;
    machine_.set_real_mode_vector(0x21, machine_.place_rom_routine([this](Registers& r) { service(r); }));
}

// Splits at the first dot and rebuilds the name in capitals. With cutting, "kalvarium.mtmx"
// becomes "KALVARIU.MTM"; without, it gives nullopt. "README." gives "README", as an empty
// extension adds no dot.
std::optional<std::string> Dos::dos_name(std::string_view name, bool cut_long_parts) {
    const std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    // Refuses ".", ".." and ".profile" for their empty base, and "A.B.C" for its second dot. This
    // comes before the cut, which could otherwise drop a second dot unseen.
    if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
    if (base.size() > 8 || ext.size() > 3) {
        if (!cut_long_parts) return std::nullopt;
        base = base.substr(0, 8);
        ext = ext.substr(0, 3);
    }
    std::string out;
    const auto add = [&out](std::string_view part) {
        for (const char c : part) {
            if (!valid_name_char(c)) return false;
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        return true;
    };
    if (!add(base)) return std::nullopt;
    if (!ext.empty()) {
        out += '.';
        if (!add(ext)) return std::nullopt;
    }
    return out;
}

void Dos::fail(Registers& r, std::uint16_t error) {
    r.set_ax(error);
    r.set_carry(true);
}

void Dos::service(Registers& r) {
    // DOS runs its calls with interrupts enabled; IRET gives the caller's flag back.
    const bool saved_if = machine_.interrupt_flag();
    machine_.sti();
    // ProgramExit from AH=4Ch leaves through here, as may an exception from an event or interrupt
    // run while time is spent, so the flag is restored on both ways out.
    try {
        dispatch(r);
    } catch (...) {
        if (!saved_if) machine_.cli();
        throw;
    }
    if (!saved_if) machine_.cli();
}

void Dos::dispatch(Registers& r) {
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
    // DOS prints until "$"; a string without one would run through memory,
    // so stop after a whole segment.
    for (std::uint32_t n = 0; n < 0x10000; ++n) {
        const std::uint8_t c = machine_.read8(real_mode_address(r.ds, r.dx(), n));
        if (c == '$') break;
        text.push_back(c);
    }
    // The text goes out in one write before its time is spent. The "$" is neither printed nor
    // charged: "Hi$" costs 50 + 2 microseconds.
    machine_.console().write(text);
    r.set_al('$');
    machine_.spend(call_cost + byte_cost * text.size());
}

Dos::OpenFile* Dos::file_of(std::uint16_t handle) {
    if (handle < first_file_handle || handle >= handle_count) return nullptr;
    OpenFile& f = files_[handle];
    return f.file ? &f : nullptr;
}

void Dos::open_file(Registers& r) {
    machine_.spend(call_cost);
    const std::uint8_t access = r.al() & 7;
    if (access > 2) return fail(r, error_invalid_access_mode);

    std::string name;
    for (std::uint32_t n = 0;; ++n) {
        if (n == max_path_length) return fail(r, error_path_not_found);
        const char c = static_cast<char>(machine_.read8(real_mode_address(r.ds, r.dx(), n)));
        if (c == 0) break;
        name += c;
    }
    std::string_view request = name;
    // "C:" alone leaves an empty request, which dos_name refuses, so the result is error 2, not 3.
    if (request.size() >= 2 && request[1] == ':') {
        if (request[0] != 'C' && request[0] != 'c') return fail(r, error_path_not_found);
        request.remove_prefix(2);
    }
    if (request.find_first_of("\\/") != std::string_view::npos) return fail(r, error_path_not_found);
    const std::optional<std::string> wanted = dos_name(request, true);
    if (!wanted) return fail(r, error_file_not_found);

    // Find the host entry whose name, as an 8.3 name, is the one asked for.
    std::error_code ec;
    std::filesystem::directory_iterator it(machine_.config().dos_directory, ec);
    if (ec) return fail(r, error_path_not_found);
    std::optional<std::filesystem::path> found;
    // An error in increment makes the iterator equal to the end, so the loop stops and ec is
    // tested after it.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path host_name = it->path().filename();
        const std::optional<std::string> as_dos = dos_name(host_name.native(), false);
        if (as_dos != wanted) continue;
        // Directory order is unspecified, so the comparison makes the choice stable: of "kalv.mtm"
        // and "KALV.MTM" the capitals win, as K is 4Bh and k is 6Bh.
        if (!found || host_name.native() < found->filename().native()) found = it->path();
    }
    if (ec || !found) return fail(r, error_file_not_found);

    const std::filesystem::file_status status = std::filesystem::status(*found, ec);
    if (ec) return fail(r, error_file_not_found);
    if (!std::filesystem::is_regular_file(status)) return fail(r, error_access_denied);  // a directory or a device
    // No DOS file reaches 4 GB: its size and positions are 32-bit.
    const std::uintmax_t size = std::filesystem::file_size(*found, ec);
    if (ec || size > 0xFFFFFFFF) return fail(r, error_access_denied);
    // DOS's read-only attribute is a file that nobody may write.
    constexpr auto any_write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                               std::filesystem::perms::others_write;
    const bool read_only = (status.permissions() & any_write) == std::filesystem::perms::none;
    if (access != 0 && read_only) return fail(r, error_access_denied);

    // The lowest free handle is taken. Finding it before fopen means that a full table leaves no
    // stream to close.
    std::uint16_t handle = first_file_handle;
    while (handle < handle_count && files_[handle].file) ++handle;
    if (handle == handle_count) return fail(r, error_too_many_open_files);

    // Neither mode creates nor truncates: "r+b" opens an existing file as it is.
    std::FILE* file = std::fopen(found->c_str(), access == 0 ? "rb" : "r+b");
    if (!file && access != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // DOS has no owners and no read-only disks: a file the host will not
        // let this user write (another owner's, on a read-only mount) opens
        // all the same, for the reading that is all a handle here can do.
        file = std::fopen(found->c_str(), "rb");
    }
    if (!file) {
        if (errno == ENOENT) return fail(r, error_file_not_found);
        if (errno == EMFILE || errno == ENFILE) return fail(r, error_too_many_open_files);
        return fail(r, error_access_denied);
    }
    files_[handle] = {file, 0, access != 1};
    r.set_ax(handle);
    succeed(r);
}

void Dos::close_file(Registers& r) {
    machine_.spend(call_cost);
    const std::uint16_t handle = r.bx();
    if (handle < first_file_handle) {
        // Handle 1 has mask 02h; once its bit is set, read_file and seek_file refuse it too, until
        // boot clears it.
        if (standard_closed_ & (1u << handle)) return fail(r, error_invalid_handle);
        standard_closed_ = static_cast<std::uint8_t>(standard_closed_ | (1u << handle));
        return succeed(r);
    }
    OpenFile* f = file_of(handle);
    if (!f) return fail(r, error_invalid_handle);
    // The entry is emptied with the close, since a pointer left behind would make the handle look
    // open and be closed again by boot or the destructor.
    std::fclose(f->file);
    *f = {};
    succeed(r);
}

void Dos::read_file(Registers& r) {
    machine_.spend(call_cost);
    const std::uint16_t handle = r.bx();
    if (handle < first_file_handle) {
        if (standard_closed_ & (1u << handle)) return fail(r, error_invalid_handle);
        r.set_ax(0);  // the standard devices have nothing to give
        return succeed(r);
    }
    OpenFile* f = file_of(handle);
    if (!f) return fail(r, error_invalid_handle);
    if (!f->readable) return fail(r, error_access_denied);

    const std::uint32_t wanted = r.cx();
    const std::uint16_t segment = r.ds, offset = r.dx();
    std::uint32_t done = 0;
    std::uint8_t sector[sector_size];
    // The host stream may stand elsewhere: seek_file changes position without moving it, or moves
    // it to the end to learn the size. A read of 0 bytes skips this and succeeds with AX = 0.
    if (wanted > 0 && fseeko(f->file, static_cast<off_t>(f->position), SEEK_SET) != 0)
        return fail(r, error_access_denied);
    while (done < wanted) {
        const std::uint32_t chunk = std::min(wanted - done, sector_size);
        const std::size_t got = std::fread(sector, 1, chunk, f->file);
        copy_to_memory(segment, static_cast<std::uint16_t>(offset + done), sector, static_cast<std::uint32_t>(got));
        done += static_cast<std::uint32_t>(got);
        f->position += static_cast<std::uint32_t>(got);
        machine_.spend(byte_cost * got);
        // fread falls short at the end of the file or on an error, and ferror tells which. After
        // an error AX holds the code, not a count, though the bytes already read are in memory and
        // position is past them.
        if (got < chunk) {
            if (std::ferror(f->file)) {
                // Otherwise ferror would still report this error after a later short read at the
                // end of the file.
                std::clearerr(f->file);
                return fail(r, error_access_denied);
            }
            break;  // end of file
        }
    }
    r.set_ax(static_cast<std::uint16_t>(done));
    succeed(r);
}

void Dos::copy_to_memory(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes, std::uint32_t count) {
    // 32 bytes at offset FFF0h go as 16 up to the segment's end and 16 from offset 0.
    while (count > 0) {
        // A run of bytes up to the end of the segment (the offset wraps there).
        const std::uint32_t run = std::min<std::uint32_t>(count, 0x10000u - offset);
        const std::uint32_t linear = real_mode_address(segment, offset, 0);
        // A run that touches video memory or ROM even in part gets null and goes byte by byte
        // through write8, which sorts out each address.
        if (std::uint8_t* ram = machine_.ram(linear, run)) {
            std::memcpy(ram, bytes, run);
        } else {
            for (std::uint32_t i = 0; i < run; ++i) machine_.write8(linear + i, bytes[i]);  // video memory, ROM
        }
        bytes += run;
        count -= run;
        offset = static_cast<std::uint16_t>(offset + run);
    }
}

void Dos::seek_file(Registers& r) {
    machine_.spend(call_cost);
    const std::uint16_t handle = r.bx();
    const std::uint8_t origin = r.al();
    if (handle < first_file_handle) {
        if (standard_closed_ & (1u << handle)) return fail(r, error_invalid_handle);
        if (origin > 2) return fail(r, error_invalid_function);
        r.set_ax(0);
        r.set_dx(0);
        return succeed(r);
    }
    OpenFile* f = file_of(handle);
    if (!f) return fail(r, error_invalid_handle);
    if (origin > 2) return fail(r, error_invalid_function);

    std::int64_t base = 0;
    if (origin == 1) base = f->position;
    if (origin == 2) {
        if (fseeko(f->file, 0, SEEK_END) != 0) return fail(r, error_seek);
        base = ftello(f->file);
        if (base < 0) return fail(r, error_seek);
    }
    // CX:DX is signed: FFFFh:FFF0h is -16, which from the end of a 1000-byte file gives 984.
    const auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx()} << 16) | r.dx());
    // The sum is done in 64 bits, so a result below 0 or past 32 bits shows up in the check
    // instead of wrapping.
    const std::int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFF) return fail(r, error_seek);
    f->position = static_cast<std::uint32_t>(target);
    // Position 70000 (11170h) comes back as DX = 1, AX = 1170h.
    r.set_ax(static_cast<std::uint16_t>(f->position));
    r.set_dx(static_cast<std::uint16_t>(f->position >> 16));
    succeed(r);
}

}  // namespace pc
