// ffmpeg's libraries (libavformat, libavcodec, libswresample, libavutil),
// loaded at the first video recording rather than at start-up: they bring
// in a hundred more libraries, which every other run would pay for in start
// time and memory.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace host::libav {

// The functions the video recorder calls, by their own names.
// clang-format off
#define DEMOS_LIBAV_FUNCTIONS(X) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_audio_fifo_write) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_dict_free) \
    X(av_dict_set) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_frame_unref) \
    X(av_free) \
    X(av_freep) \
    X(av_dynarray_add) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_mallocz) \
    X(av_samples_alloc_array_and_samples) \
    X(av_samples_set_silence) \
    X(av_strerror) \
    X(av_packet_alloc) \
    X(av_packet_clone) \
    X(av_packet_free) \
    X(av_packet_rescale_ts) \
    X(av_packet_unref) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_from_context) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(av_interleaved_write_frame) \
    X(av_write_trailer) \
    X(avformat_alloc_output_context2) \
    X(avformat_free_context) \
    X(avformat_new_stream) \
    X(avformat_write_header) \
    X(avio_alloc_context) \
    X(avio_context_free) \
    X(avio_flush) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_get_out_samples) \
    X(swr_init)
// clang-format on

struct Functions {
#define DEMOS_LIBAV_POINTER(name) decltype(&::name) name = nullptr;
    DEMOS_LIBAV_FUNCTIONS(DEMOS_LIBAV_POINTER)
#undef DEMOS_LIBAV_POINTER
};

// The libraries of the versions this program was built with, loaded once;
// nullptr when one of them or one of its functions is missing, with `error`
// saying which.
const Functions* load(std::string& error);

}  // namespace host::libav
