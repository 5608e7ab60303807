/*
 * Encodes a single grey picture with FFmpeg and muxes it into a movie whose one stream is video,
 * which gives the converter an input that opens but has no audio track. The order matters: the
 * encoder is opened before its parameters are copied to the stream, the header is written before
 * any packet, and the trailer comes last.
 */
#include "VideoOnlyMovie.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

void writeVideoOnlyMovie(const std::filesystem::path &url)
{
    AVFormatContext *format = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, "mov", url.c_str()), 0);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    ASSERT_TRUE(codec);
    AVStream *stream = avformat_new_stream(format, nullptr);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->width = 16;
    context->height = 16;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 25};
    // Such containers keep the codec's setup data in the file header instead of in the packets.
    // The encoder has to know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    ASSERT_GE(avcodec_open2(context, codec, nullptr), 0);
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    ASSERT_GE(avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(format, nullptr), 0);
    AVFrame *frame = av_frame_alloc();
    frame->width = 16;
    frame->height = 16;
    frame->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(frame, 0);
    av_frame_make_writable(frame);
    for (int plane = 0; plane < 3; ++plane) {
        // In YUV 4:2:0 the luma plane has 16 rows and the two chroma planes 8 each. A row can be
        // padded beyond the picture width, so linesize gives its length.
        std::memset(frame->data[plane], 128, std::size_t(frame->linesize[plane]) * (plane ? 8 : 16));
    }
    frame->pts = 0;
    AVPacket *packet = av_packet_alloc();
    // The null frame after the real one tells the encoder to flush, which releases packets it
    // still holds.
    for (AVFrame *sent : {frame, static_cast<AVFrame *>(nullptr)}) {
        avcodec_send_frame(context, sent);
        while (avcodec_receive_packet(context, packet) == 0) {
            // Writing the header may change the stream's time base, so the packet times are
            // converted from the encoder's.
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    }
    av_write_trailer(format);
    // Freeing the format context doesn't close the file, so it is closed first.
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    avformat_free_context(format);
}

