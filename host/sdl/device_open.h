// Opens SDL's audio device within a time limit. SDL's pipewire driver waits
// without end for its stream to start, and a PipeWire with no session
// manager (WirePlumber not installed, or gone for want of a D-Bus session)
// never links it: the program would hang at its first sound. The device is
// opened on a thread of its own and given up on after the limit; that
// thread is left to itself, and closes the device should it ever open.
// Inside the driver, it keeps SDL's audio in use for good: the audio
// subsystem must then never be quit, or its driver's library would be
// unloaded under that thread.
#pragma once

#include <chrono>
#include <string>

#include <SDL.h>

namespace host {

// The device SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0) gives, or 0
// with `error` said (SDL's error, or the time run out).
SDL_AudioDeviceID open_audio_device_within(const SDL_AudioSpec& want, SDL_AudioSpec& have,
                                           std::chrono::milliseconds limit, std::string& error);

// True once an open was given up on in this process (SDL's audio is one
// for the process): SDL's audio subsystem is then left as it is.
bool audio_open_abandoned();

}  // namespace host
