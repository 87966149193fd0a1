// Takes the place of libmpeg3's AC-3 decoder, which needs a further library, and of its DVD index reader. An
// AC-3 stream is still recognised, so that it is refused and not taken for MPEG audio.
#include "mpeg3private.h"
#include "mpeg3protos.h"

mpeg3_ac3_t* mpeg3_new_ac3() { return calloc(1, sizeof(mpeg3_ac3_t)); }

void mpeg3_delete_ac3(mpeg3_ac3_t* decoder) { free(decoder); }

// Answers 0 for AC-3's synchronisation word.
int mpeg3_ac3_check(unsigned char* header) { return !(header[0] == 0x0B && header[1] == 0x77); }

int mpeg3_ac3_header(mpeg3_ac3_t* decoder, unsigned char* header) { return 0; }

int mpeg3audio_doac3(mpeg3_ac3_t* decoder, char* frame, int size, float** output, int render) { return 0; }

int mpeg3_read_ifo(mpeg3_t* file, int readCells) { return 1; }
