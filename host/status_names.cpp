// SPDX-License-Identifier: LGPL-2.1-or-later
// Names of the library's status codes and of the loop's verdicts and
// results, for messages and logs.
#include "aacd_host_loop.h"

// Turns numeric codes into constant English strings through four independent switches that share
// no state and call nothing. Each function returns a string literal, even for a value it doesn't
// know, so a caller can print the result without a null check and must not free it.
extern "C" const char *aacd_host_status_name(StatusCode status)
{
    switch (status) {
    case STATUS_OK: return "STATUS_OK";
    case STATUS_STREAM_ERROR: return "STATUS_STREAM_ERROR";
    case STATUS_BAD_PARAMETER: return "STATUS_BAD_PARAMETER";
    case STATUS_NO_MEMORY: return "STATUS_NO_MEMORY";
    case STATUS_SETUP_ERROR: return "STATUS_SETUP_ERROR";
    case STATUS_UNSUPPORTED_PROFILE: return "STATUS_UNSUPPORTED_PROFILE";
    case STATUS_INIT_ERROR: return "STATUS_INIT_ERROR";
    case STATUS_NEED_MORE_DATA: return "STATUS_NEED_MORE_DATA";
    case STATUS_FORMAT_CHANGED: return "STATUS_FORMAT_CHANGED";
    case STATUS_END_OF_STREAM: return "STATUS_END_OF_STREAM";
    // StatusCode is a plain int32_t, so a value outside the list can arrive: 7 ends here, and its
    // number is lost unless the caller prints it too.
    default: return "STATUS_UNKNOWN";
    }
}

// A new status needs a case here and in aacd_host_status_name: 0x200 gives "STATUS_FORMAT_CHANGED"
// there and "decoded, new output format" here.
extern "C" const char *aacd_host_status_text(StatusCode status)
{
    switch (status) {
    case STATUS_OK: return "decoded";
    case STATUS_STREAM_ERROR: return "the frame could not be decoded";
    // One code covers both refused arguments and refused stream headers, so the text has to name
    // each possibility.
    case STATUS_BAD_PARAMETER: return "a parameter, frame length or header was refused";
    case STATUS_NO_MEMORY: return "out of memory";
    case STATUS_SETUP_ERROR: return "the core refused to state its memory needs";
    case STATUS_UNSUPPORTED_PROFILE: return "unsupported profile (AAC LC is decoded, with or without SBR and PS)";
    case STATUS_INIT_ERROR: return "the core could not be initialised";
    case STATUS_NEED_MORE_DATA: return "needs more data";
    case STATUS_FORMAT_CHANGED: return "decoded, new output format";
    case STATUS_END_OF_STREAM: return "end of stream";
    default: return "unknown status";
    }
}

extern "C" const char *aacd_host_verdict_name(AacdHostVerdict verdict)
{
    switch (verdict) {
    case AACD_HOST_DECODED: return "decoded";
    case AACD_HOST_NEEDS_INPUT: return "needs input";
    case AACD_HOST_FRAME_FAILED: return "frame failed";
    case AACD_HOST_REFUSED: return "refused";
    case AACD_HOST_ENDED: return "ended";
    case AACD_HOST_STALLED: return "stalled";
    }
    // Reached only by a value no case matches; without a default label, compilers can warn about
    // an enumerator left out.
    return "unknown verdict";
}

extern "C" const char *aacd_host_result_name(AacdHostResult result)
{
    switch (result) {
    case AACD_HOST_OK: return "ok";
    case AACD_HOST_SETUP: return "setup";
    case AACD_HOST_NO_PROGRESS: return "no progress";
    case AACD_HOST_LIBRARY_FAULT: return "library fault";
    case AACD_HOST_STOPPED: return "stopped";
    }
    return "unknown result";
}
