// The intro's whole way from the module file to music, on any file as
// KALV.MTM: the DOS file calls and the module loader, the sound system's
// check and load, and a short play, as the intro runs them. The input's
// size picks the sound card, so that every card sees every kind of file.
// A file the loader cannot take ends in the program's error exit. Under
// libFuzzer every other mutation is repaired into a module the loader takes
// (module_repair.h), so that the player sees mutated tracks and samples
// while the other half keep testing the loader's refusals.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"
#include "module_repair.h"
#include "invite/sequence/intro_parts.h"
#include "pc/exit.h"
#include "pc/machine.h"

namespace {

// Sound Blaster at 11025 Hz and at 44100 Hz, and the Gravis Ultrasound.
constexpr std::array<const char*, 3> sound_switches = {" /s2631", " /s2113", " /s334"};
constexpr pc::Picoseconds play_time = pc::ps_per_second / 8;
// Room for any input libFuzzer makes from the seeds (the largest seed at
// most).
constexpr std::uint32_t extended_kb = 1024;

// The DOS current directory: a folder of this process's own, removed at
// exit; in memory where the system has a memory file system, as the file is
// written anew for every input.
const std::filesystem::path& dos_directory() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path in_memory = "/dev/shm";
        const std::filesystem::path parent =
            std::filesystem::is_directory(in_memory, ec) ? in_memory : std::filesystem::temp_directory_path();
        std::string name = (parent / "module_loading_fuzz.XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        return std::filesystem::path(name);
    }();
    static const int removed_at_exit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    (void)removed_at_exit;
    return folder;
}

}  // namespace

#ifdef DEMOS_LIBXMP_SUPPRESSIONS
// The music library's undefined behaviour is recoverable (scripts/fuzz-deps):
// any but its known faults ends the run.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" DEMOS_LIBXMP_SUPPRESSIONS;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(dos_directory() / "KALV.MTM", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // One PC for every input, reset before each as a new one would start.
    static pc::Machine machine({.extended_kb = extended_kb, .dos_directory = dos_directory()});
    machine.reset();
    invite::IntroParts parts(machine, sound_switches[size % sound_switches.size()]);
    invite::SoundSystem& sound = parts.sound;
    invite::ModuleLoader& loader = parts.loader;
    try {
        machine.sti();
        parts.setup.sound_setup();
        loader.read_the_module_file();
        fuzz_check(loader.module_size() == size, "the module buffer does not hold the whole file");
        sound.channel_count = 8;
        sound.initialise(parts.setup.chosen_driver(), parts.setup.mixing_rate(), 8);
        const bool taken = !sound.load_module(parts.extender.linear(loader.module_buffer()), loader.module_size());
        fuzz_check(taken == sound.module_loaded(), "a module both taken and refused");
        sound.start_music();
        const pc::Picoseconds end = machine.now() + play_time;
        while (machine.now() < end) machine.idle();
        parts.shutdown.shutdown_sequence();
    } catch (const pc::ProgramExit&) {}
    return 0;
}

#ifdef DEMOS_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 2 == 0) fuzz::repair_module(data, size);
    return size;
}
#endif
