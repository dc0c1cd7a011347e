// The terminal's modes for node programs. The runtime's own tcgetattr and
// tcsetattr only pretend, which left a real terminal in line mode: a typed
// key reached the program only with Enter. These take their place in the
// node programs and ask the terminal itself, through stty on the same
// descriptor, in the format `stty -g` prints and takes.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <termios.h>

namespace {

// The fields of `stty -g` (flags, then the control characters) into `out`:
// how many, or -1 when the descriptor is no terminal.
// clang-format off
EM_JS(int, stty_get, (int fd, unsigned* out, int most), {
    if (typeof require !== 'function' || !require('tty').isatty(fd)) return -1;
    const r = require('child_process').spawnSync('stty', ['-g'], { stdio: [fd, 'pipe', 'ignore'] });
    if (r.status !== 0) return -1;
    const fields = r.stdout.toString().trim().split(':').map(x => parseInt(x, 16));
    const n = Math.min(fields.length, most);
    for (let i = 0; i < n; i++) HEAPU32[(out >> 2) + i] = fields[i] >>> 0;
    return n;
});
EM_JS(int, stty_set, (int fd, const char* fields), {
    if (typeof require !== 'function' || !require('tty').isatty(fd)) return -1;
    const r = require('child_process').spawnSync('stty', [UTF8ToString(fields)], { stdio: [fd, 'ignore', 'ignore'] });
    return r.status === 0 ? 0 : -1;
});
// clang-format on

constexpr int flag_fields = 4;

}  // namespace

extern "C" int tcgetattr(int fd, termios* t) {
    unsigned fields[flag_fields + NCCS] = {};
    const int n = stty_get(fd, fields, flag_fields + NCCS);
    if (n < flag_fields) {
        errno = ENOTTY;
        return -1;
    }
    *t = termios{};
    t->c_iflag = fields[0];
    t->c_oflag = fields[1];
    t->c_cflag = fields[2];
    t->c_lflag = fields[3];
    for (int i = 0; i + flag_fields < n && i < NCCS; ++i) t->c_cc[i] = static_cast<cc_t>(fields[flag_fields + i]);
    return 0;
}

extern "C" int tcsetattr(int fd, int, const termios* t) {
    char field[16];
    std::snprintf(field, sizeof field, "%x:%x:%x:%x", t->c_iflag, t->c_oflag, t->c_cflag, t->c_lflag);
    std::string fields = field;
    for (int i = 0; i < NCCS; ++i) {
        std::snprintf(field, sizeof field, ":%x", t->c_cc[i]);
        fields += field;
    }
    if (stty_set(fd, fields.c_str()) == 0) return 0;
    errno = ENOTTY;
    return -1;
}
