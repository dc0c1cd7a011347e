/*
 * Hands blocks of samples to the outputs while no write has failed and the gate, if given, is
 * open.
 */
#include "host/core/sound_sink.h"

#include "host/core/exit_codes.h"
#include "host/outputs/output_file.h"
#include "pc/exit.h"

namespace host {

void SoundSink::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                        std::uint64_t time_us) {
    if (!failure_.empty() || (gate_ && !gate_->is_open())) return;
    try {
        outputs_.samples(format, interleaved, time_us);
    } catch (const OutputError& e) {
        // Stored before the throw, since a text here also turns later blocks away.
        failure_ = e.what();
        throw pc::HostStop{exit_host_failure};
    }
}

}  // namespace host
