// The output latency of this process's playback stream as the sound server
// itself reports it: what the server holds of the stream and the latency of
// the sink it plays on. Read through libpulse, which PulseAudio and
// PipeWire's pulse server both serve, loaded at run time as SDL is (a
// system without it, or a server that does not answer, simply has none).
// A thread of its own asks the server a few times a second and hands each
// answer to `report` on the library's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace host {

class ServerLatency {
public:
    using Report = std::function<void(double latency_s, std::chrono::steady_clock::time_point at)>;

    // Connects to the server the environment names (as SDL does); nullptr
    // when libpulse is missing or no server answers within a moment.
    static std::unique_ptr<ServerLatency> connect(Report report);
    ~ServerLatency();
    ServerLatency(const ServerLatency&) = delete;
    ServerLatency& operator=(const ServerLatency&) = delete;

    struct State;

private:
    explicit ServerLatency(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace host
