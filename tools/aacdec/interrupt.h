// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-C and SIGTERM: decoding stops at the next call, the output is
// completed with what was written (the WAV header states it), and aacdec
// exits as interrupted (128 + the signal). A second signal ends the
// process at once.
#ifndef AACDEC_INTERRUPT_H
#define AACDEC_INTERRUPT_H

// Catches SIGINT and SIGTERM. Blocking reads and writes return early
// (no SA_RESTART) so that a stalled pipe does not hold the stop up.
void interrupt_install();

// The signal that arrived, 0 for none.
int interrupt_signal();

#endif
