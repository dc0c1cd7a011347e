#include "host/outputs/port_log.h"

#include <charconv>

namespace host {

namespace {

void append_number(std::string& out, std::uint64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// Microseconds with three decimals, exactly: whole nanoseconds.
void append_us(std::string& out, pc::Picoseconds since) {
    const std::uint64_t ns = since / 1000;
    append_number(out, ns / 1000);
    const unsigned frac = static_cast<unsigned>(ns % 1000);
    const char three[4] = {'.', static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                           static_cast<char>('0' + frac % 10)};
    out.append(three, 4);
}

void append_hex(std::string& out, unsigned n) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, n, 16).ptr;
    out.append(digits, end);
}

constexpr std::size_t flush_at = std::size_t{1} << 16;

}  // namespace

void append_port_log_lines(std::string& out, std::uint64_t number, const pc::TapFrame& frame) {
    for (const pc::TappedAccess& a : frame.accesses) {
        if (a.reads == 0) continue;  // a poll cut by the retrace that has not read again yet
        out += "{\"frame\":";
        append_number(out, number);
        out += ",\"us\":";
        append_us(out, a.time - frame.begin);
        out += ",\"port\":\"";
        append_hex(out, a.port);
        out += "\",\"value\":";
        append_number(out, a.value);
        out += a.write ? ",\"dir\":\"out\"" : ",\"dir\":\"in\"";
        if (a.width == 16) out += ",\"width\":16";
        if (a.poll) {
            out += ",\"reads\":";
            append_number(out, a.reads);
            out += ",\"until_us\":";
            append_us(out, a.last_time - frame.begin);
        }
        out += "}\n";
    }
}

void PortLogOutput::frame(const ShownFrame& f) {
    // The frames are those the tap closed; a clip's first frame comes after
    // frames that went unseen.
    append_port_log_lines(buffer_, f.info.number, tap_.last_frame());
    next_frame_ = f.info.number + 1;
    framed_ = true;
    if (buffer_.size() >= flush_at) flush();
}

void PortLogOutput::flush() {
    out_.write(buffer_);
    buffer_.clear();
}

void PortLogOutput::finish() {
    // What the program did after the last frame shown (its way out) is part of the run.
    if (framed_ || tap_.frames_closed() == 0) append_port_log_lines(buffer_, next_frame_, tap_.current_frame());
    flush();
    out_.commit();
}

}  // namespace host
