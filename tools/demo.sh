#!/usr/bin/env bash
# The main job, end to end: installs what it needs (Debian, as root), builds
# zorbant, makes a short sample WAV, has zorbant run Debian's Musepack encoder
# (mpcenc) on it with a version 2.0 tag of non-ASCII text, and shows the tag
# as an independent reader, ffprobe, finds it in the .mpc file.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

need_packages cmake make g++ musepack-tools ffmpeg

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZORBANT_TESTS=OFF >/dev/null
cmake --build build -j "$(jobs)" --target zorbant >/dev/null
zorbant="$PWD/build/zorbant"

demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
cd "$demo"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=2" -ac 2 -ar 44100 track01.wav

echo "== zorbant --verbose track01.wav track01.mpc --tags2 Artist=Björk Title=Jóga Album=Homogenic Year=1997 Track=3"
"$zorbant" --verbose track01.wav track01.mpc --tags2 \
  "Artist=Björk" "Title=Jóga" "Album=Homogenic" "Year=1997" "Track=3"
echo "== exit code: $?"
echo
echo "== ffprobe track01.mpc"
ffprobe -v error -show_entries format=format_name:format_tags \
  -of default=noprint_wrappers=1 track01.mpc
