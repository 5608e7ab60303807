/*
 * Turns a list of function names into a table of FFmpeg function pointers that are looked up at
 * run time, so the program takes only types and declarations from the FFmpeg headers. The list
 * macro is expanded once inside the struct, giving one typed pointer per name, and the accessor
 * hands out the single shared table. A caller asks whether the library loaded before it calls
 * through a pointer, and takes the reason for a failure from the same library object. The headers
 * sit in an extern "C" block because they are plain C and the looked-up names must not be mangled.
 */
#pragma once

// FFmpeg, opened the first time a compressed file is read or written: the functions the media
// stand-in calls, as `ffmpeg().avformat_open_input(…)`. Its entry points check
// `ffmpeg().library.loaded()` first.

#include "Platform/Foundation/SharedLibrary.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

// The one place where a function is added: a name put here becomes a member of FFmpegLibrary with
// the right type and is looked up with the others. The name must be a real function declared by
// one of the headers above, because its type is taken from that declaration. Macros and constants
// such as AVERROR or AV_LOG_QUIET come straight from the headers and do not belong here. Each line
// but the last needs its trailing backslash.
#define SX_FFMPEG_FUNCTIONS(F)                                                                                   \
    F(av_channel_layout_copy)                                                                                    \
    F(av_channel_layout_default)                                                                                 \
    F(av_find_best_stream)                                                                                       \
    F(av_frame_alloc)                                                                                            \
    F(av_frame_free)                                                                                             \
    F(av_frame_get_buffer)                                                                                       \
    F(av_frame_unref)                                                                                            \
    F(av_get_packed_sample_fmt)                                                                                  \
    F(av_interleaved_write_frame)                                                                                \
    F(av_log_set_level)                                                                                          \
    F(av_packet_alloc)                                                                                           \
    F(av_packet_free)                                                                                            \
    F(av_packet_rescale_ts)                                                                                      \
    F(av_packet_unref)                                                                                           \
    F(av_read_frame)                                                                                             \
    F(av_rescale_q)                                                                                              \
    F(av_sample_fmt_is_planar)                                                                                   \
    F(av_strerror)                                                                                               \
    F(av_write_trailer)                                                                                          \
    F(avcodec_alloc_context3)                                                                                    \
    F(avcodec_find_encoder_by_name)                                                                              \
    F(avcodec_free_context)                                                                                      \
    F(avcodec_open2)                                                                                             \
    F(avcodec_parameters_copy)                                                                                   \
    F(avcodec_parameters_from_context)                                                                           \
    F(avcodec_parameters_to_context)                                                                             \
    F(avcodec_receive_frame)                                                                                     \
    F(avcodec_receive_packet)                                                                                    \
    F(avcodec_send_frame)                                                                                        \
    F(avcodec_send_packet)                                                                                       \
    F(avformat_alloc_output_context2)                                                                            \
    F(avformat_close_input)                                                                                      \
    F(avformat_find_stream_info)                                                                                 \
    F(avformat_free_context)                                                                                     \
    F(avformat_new_stream)                                                                                       \
    F(avformat_open_input)                                                                                       \
    F(avformat_write_header)                                                                                     \
    F(avio_closep)                                                                                               \
    F(avio_open)

// Holds the opened libraries and the pointers found in them. Members are initialised in the order
// they are declared, so `library` must stay ahead of the pointers, whose initialisers call it.
struct FFmpegLibrary {
    FFmpegLibrary() : library({SX_AVFORMAT_SONAME, SX_AVCODEC_SONAME, SX_AVUTIL_SONAME}) {}
    SharedLibrary library;
// For av_read_frame this yields a member `av_read_frame` that points to the function's declared
// type, filled by a lookup of the text "av_read_frame". The leading `::` is needed because the
// member has the same name as the global function and would otherwise be meant instead.
#define SX_FFMPEG_POINTER(name) decltype(::name) *name = library.function<decltype(::name)>(#name);
    SX_FFMPEG_FUNCTIONS(SX_FFMPEG_POINTER)
#undef SX_FFMPEG_POINTER
};

/// Opened on the first call, by one thread (the others wait for it), never closed.
inline const FFmpegLibrary &ffmpeg()
{
    // A local static is initialised once even when several threads arrive together. It holds a
    // bare pointer that is not deleted, so no destructor runs at exit and the table stays usable
    // for objects torn down late, such as a decoder that frees its contexts.
    static const FFmpegLibrary *const library = new FFmpegLibrary;
    return *library;
}
