# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by bench/run.sh: the ADTS streams that the end-to-end figures use,
# made here (ffmpeg's AAC-LC encoder; nothing is committed) or, for HE-AAC
# v2, a committed fixture repeated (ADTS frames stand alone, so copies of a
# file back to back are one longer stream).

# make_lc SECONDS FILE [BITRATE]: stereo 44.1 kHz, 128 kbit/s unless told,
# two swept tones with noise.
make_lc() {
  [ -s "$2" ] && return 0
  ffmpeg -v error -y -f lavfi -i "aevalsrc=exprs='0.25*sin(2*PI*(220+110*sin(2*PI*0.1*t))*t)+0.05*(random(0)-0.5)|0.25*sin(2*PI*(330+50*sin(2*PI*0.13*t))*t)+0.05*(random(1)-0.5)':s=44100:d=$1" \
    -c:a aac -b:a "${3:-128k}" -f adts "$2.tmp" && mv "$2.tmp" "$2"
}

# make_mono SECONDS FILE: mono 44.1 kHz, 64 kbit/s, a swept tone with noise.
make_mono() {
  [ -s "$2" ] && return 0
  ffmpeg -v error -y -f lavfi -i "aevalsrc=exprs='0.25*sin(2*PI*(220+110*sin(2*PI*0.1*t))*t)+0.05*(random(0)-0.5)':s=44100:d=$1" \
    -c:a aac -b:a 64k -f adts "$2.tmp" && mv "$2.tmp" "$2"
}

# make_ch6 SECONDS FILE: 5.1 at 48 kHz, 384 kbit/s, a tone per channel.
make_ch6() {
  [ -s "$2" ] && return 0
  ffmpeg -v error -y -f lavfi -i "aevalsrc=exprs='0.2*sin(2*PI*220*t)+0.03*(random(0)-0.5)|0.2*sin(2*PI*330*t)+0.03*(random(1)-0.5)|0.2*sin(2*PI*440*t)|0.1*sin(2*PI*55*t)|0.15*sin(2*PI*550*t)+0.03*(random(2)-0.5)|0.15*sin(2*PI*660*t)+0.03*(random(3)-0.5)':s=48000:d=$1:channel_layout=5.1" \
    -c:a aac -b:a 384k -f adts "$2.tmp" && mv "$2.tmp" "$2"
}

# repeat_file FILE TIMES OUT
repeat_file() {
  [ -s "$3" ] && return 0
  : >"$3.tmp"
  i=0
  while [ $i -lt "$2" ]; do cat "$1" >>"$3.tmp"; i=$((i + 1)); done
  mv "$3.tmp" "$3"
}

# A committed HE-AAC ADTS fixture: v1 (SBR, stereo) or v2 (parametric stereo).
he_fixture() {
  case $1 in
    v1) set -- "$root"/tests/fixtures/he1_stereo_*.aac ;;
    *) set -- "$root"/tests/fixtures/he2_*.aac "$root"/tests/fixtures/*v2*.aac ;;
  esac
  for f in "$@"; do
    [ -s "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}

# count_streams DIR: makes a short and a long stream of each kind and writes
# "KIND SHORT LONG ORDER" lines to DIR/streams.txt (ORDER: the channel order
# both programs write, aacdec's --order). Instruction counts are taken on
# both lengths; their difference is free of start-up costs.
count_streams() {
  list="$1/streams.txt"
  : >"$list"
  make_mono 10 "$1/mono-10s.aac" && make_mono 30 "$1/mono-30s.aac" &&
    echo "mono $1/mono-10s.aac $1/mono-30s.aac wav" >>"$list"
  make_lc 10 "$1/lc64-10s.aac" 64k && make_lc 30 "$1/lc64-30s.aac" 64k &&
    echo "lc64 $1/lc64-10s.aac $1/lc64-30s.aac wav" >>"$list"
  make_lc 10 "$1/lc-10s.aac" && make_lc 30 "$1/lc-30s.aac" &&
    echo "lc $1/lc-10s.aac $1/lc-30s.aac wav" >>"$list"
  if make_ch6 5 "$1/ch6-5s.aac" && make_ch6 15 "$1/ch6-15s.aac"; then
    echo "ch6 $1/ch6-5s.aac $1/ch6-15s.aac wav" >>"$list"
    echo "ch6n $1/ch6-5s.aac $1/ch6-15s.aac native" >>"$list"
  fi
  for v in v1 v2; do
    if fx=$(he_fixture $v); then
      repeat_file "$fx" 3 "$1/he$v-x3.aac" && repeat_file "$fx" 9 "$1/he$v-x9.aac" &&
        echo "he$v $1/he$v-x3.aac $1/he$v-x9.aac wav" >>"$list"
    else
      echo "run.sh: no HE-AAC $v ADTS fixture in tests/fixtures; skipped" >&2
    fi
  done
}
