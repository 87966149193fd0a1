// All of libmpeg3's interface, for C++.
#pragma once

#include <pthread.h>

#include "prefix.h"

extern "C" {
#include <libmpeg3.h>
#include <mpeg3protos.h>

// Its headers leave these out.
int mpeg3_create_title(mpeg3_demuxer_t* demultiplexer, FILE* contents);
int mpeg3video_get_header(mpeg3video_t* video, int withoutRepeats);
int mpeg3video_getpicture(mpeg3video_t* video, int frameNumber);
int mpeg3video_initdecoder(mpeg3video_t* video);

// Whoever links the library defines these.
int mpeg3_print(const char* format, ...);
int mpeg3video_init_output();
int mpeg3video_present_frame(mpeg3video_t* video);
int mpeg3video_display_second_field(mpeg3video_t* video);
}
