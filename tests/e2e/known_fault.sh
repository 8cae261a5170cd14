# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the scripts that compare a decode with FFmpeg's where the core
# may run on a FAAD2 with a known fault (POSIX sh).
#
# snr_verdict PASSED LINE DESCRIPTION: prints the check's result and returns
# 0 when it holds. PASSED is the comparison's exit status. With KNOWN_FAULT
# set (the fault's name), falling short is the expected result and holds;
# meeting the bound then fails, so that the mark goes when the fault goes.
snr_verdict() {
  if [ -n "${KNOWN_FAULT:-}" ]; then
    if [ "$1" = 0 ]; then
      echo "FAIL - $3 vs ffmpeg: $2; marked as the known fault '$KNOWN_FAULT', which is fixed: remove the mark"
      return 1
    fi
    echo "ok   - $3 vs ffmpeg: known fault '$KNOWN_FAULT' (min ${MIN_SNR:-60} dB): $2"
  elif [ "$1" = 0 ]; then
    echo "ok   - $3 vs ffmpeg: $2"
  else
    echo "FAIL - $3 vs ffmpeg (min ${MIN_SNR:-60} dB): $2"
    return 1
  fi
}
