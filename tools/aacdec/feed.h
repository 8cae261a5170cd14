// SPDX-License-Identifier: GPL-2.0-or-later
// Feeding the decode session: a bare stream (ADTS, ADIF, raw frames) read
// from the input, its tags taken out, in the buffers --chunk asks for or,
// with --framed ADTS, one frame per buffer; a container's AAC packets one per buffer, with the
// timeline that --gapless trims against; and, for --info, the rest of an
// ADTS stream walked header by header without decoding.
#ifndef AACDEC_FEED_H
#define AACDEC_FEED_H

#include <string>

#include "decode_loop.h"
#include "demux.h"
#include "input.h"
#include "options.h"
#include "stream_info.h"
#include "tag_skip.h"

// Each returns false on a read error, with a message.
// A bare stream's bytes are read through `tags`, which takes its tags out.
bool feed_bare(DecodeSession *s, InputFile *in, TagSkip *tags, const Options &o, bool framed_adts, std::string *err);
bool feed_container(DecodeSession *s, Container *c, const Options &o, std::string *err);
bool scan_rest(AdtsScan *scan, InputFile *in, TagSkip *tags, std::string *err);

#endif
