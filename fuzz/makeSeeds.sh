#!/usr/bin/env bash
# Writes the fuzz targets' seed inputs into a folder (default fuzz/seeds/, not
# kept): tiny pictures in every format the picture decoder reads, short Ogg
# Vorbis tracks and truncated copies, and a few command lines. scripts/fuzz.sh
# merges them into fuzz/corpus/<target>/ and minimises that; the committed
# corpora come from there. Needs ffmpeg (with libvorbis) and python3, and the
# build's music.ogg (second argument; build/show-root/ by default) for the
# truncated copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/fuzz/seeds}
music=${2:-$root/build/show-root/music.ogg}
mkdir -p "$out/pictureFuzz" "$out/musicFuzz" "$out/commandLineFuzz" "$out/showFuzz" "$out/shaderIncludeFuzz" "$out/segmentTagFuzz" \
  "$out/renderFuzz"
ff=(ffmpeg -hide_banner -loglevel error -y)

# Pictures: 8x6 frames of ffmpeg's test pattern.
p=$out/pictureFuzz
src=(-f lavfi -i testsrc=size=8x6:rate=1 -frames:v 1)
"${ff[@]}" "${src[@]}" -pix_fmt rgb24 "$p/rgb.png"
"${ff[@]}" "${src[@]}" -pix_fmt rgba "$p/rgba.png"
"${ff[@]}" "${src[@]}" -pix_fmt gray "$p/gray.png"
"${ff[@]}" "${src[@]}" -pix_fmt pal8 "$p/palette.png"
"${ff[@]}" "${src[@]}" -pix_fmt rgb48be "$p/sixteen-bit.png"
"${ff[@]}" "${src[@]}" -pix_fmt rgb24 -pred mixed "$p/filtered.png"
"${ff[@]}" "${src[@]}" -pix_fmt yuvj420p -q:v 5 "$p/colour.jpg"
"${ff[@]}" "${src[@]}" -pix_fmt yuvj444p -q:v 5 "$p/colour444.jpg"
"${ff[@]}" "${src[@]}" -pix_fmt gray -q:v 5 "$p/gray.jpg"
"${ff[@]}" "${src[@]}" -pix_fmt bgr24 "$p/rgb.bmp"
"${ff[@]}" "${src[@]}" -pix_fmt pal8 "$p/palette.bmp"
"${ff[@]}" "${src[@]}" -pix_fmt bgra "$p/rgba.bmp"
"${ff[@]}" "${src[@]}" "$p/picture.gif"
"${ff[@]}" "${src[@]}" -pix_fmt bgr24 "$p/rgb.tga"
"${ff[@]}" "${src[@]}" -pix_fmt bgr24 -rle 1 "$p/rle.tga"
"${ff[@]}" "${src[@]}" -pix_fmt rgb24 "$p/picture.ppm"
"${ff[@]}" "${src[@]}" -pix_fmt gray "$p/picture.pgm"
head -c 40 "$p/rgb.png" >"$p/truncated.png"
head -c 300 "$p/colour.jpg" >"$p/truncated.jpg"
python3 - "$p" <<'PY'
import struct, sys
p = sys.argv[1]
# Radiance HDR: flat and run-length encoded scanlines.
with open(p + "/flat.hdr", "wb") as f:
    f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 4\n" + bytes([128, 64, 32, 129]) * 12)
with open(p + "/rle.hdr", "wb") as f:
    line = bytes([2, 2, 0, 8])
    for c in (200, 100, 50, 129):
        line += bytes([128 + 8, c])
    f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n" + line * 2)
# Photoshop: 8-bit RGB, raw and PackBits.
def psd(w, h, compression, data):
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, h, w, 8, 3)
    return head + struct.pack(">III", 0, 0, 0) + struct.pack(">H", compression) + data
with open(p + "/raw.psd", "wb") as f:
    f.write(psd(4, 3, 0, bytes(range(36))))
with open(p + "/packbits.psd", "wb") as f:
    counts = struct.pack(">H", 2) * 9
    f.write(psd(4, 3, 1, counts + bytes([253, 77]) * 9))
# Softimage PIC: one mixed run-length packet set for RGBA.
with open(p + "/picture.pic", "wb") as f:
    head = struct.pack(">I", 0x5380F634) + b"\0" * 80 + b"PICT" + struct.pack(">HHffHH", 4, 2, 1.0, 0.0, 0, 0)
    packet = bytes([0, 8, 2, 0xF0])
    f.write(head + packet + (bytes([3]) + bytes([10, 20, 30, 40]) * 4 + bytes([3]) + bytes([50, 60, 70, 80]) * 4))
PY

# Music: short tracks through libvorbis, and the show's track cut short.
m=$out/musicFuzz
"${ff[@]}" -f lavfi -i "sine=frequency=440:duration=0.05:sample_rate=44100" -c:a libvorbis -q:a 0 "$m/mono.ogg"
"${ff[@]}" -f lavfi -i "sine=frequency=220:duration=0.1:sample_rate=44100" -ac 2 -c:a libvorbis -q:a 0 "$m/stereo.ogg"
"${ff[@]}" -f lavfi -i "sine=frequency=330:duration=0.05:sample_rate=22050" -c:a libvorbis -q:a 0 "$m/low-rate.ogg"
"${ff[@]}" -f lavfi -i "anullsrc=r=44100:cl=stereo" -t 0.2 -c:a libvorbis -q:a 0 "$m/silence.ogg"
head -c 3000 "$m/stereo.ogg" >"$m/headers-cut.ogg"
if [ -f "$music" ]; then
  head -c 12000 "$music" >"$m/show-start.ogg"
fi
printf 'OggS' >"$m/magic-only.ogg"

# Command lines: words separated by NUL bytes.
c=$out/commandLineFuzz
words() { printf '%s\0' "$@" | head -c -1; }
words --headless --mode 640x360 --start 10 --frames 3 --screenshot out.png >"$c/headless"
words --render show.mp4 --fps 30 --from 48 --to 56 --quality 18 --quiet --scale 0.5 >"$c/render"
words --storyboard board.png --every 8 --mode 320x135 >"$c/storyboard"
words --audio none --windowed --profile trace.json >"$c/live"
words --mode=1920x1080 --start=0x10 >"$c/equals"
words --help >"$c/help"
words --version --frames 0 >"$c/version"
words -- --scale >"$c/separator"
words --windowed --controls --loop 48:64 --start 50 >"$c/transport"
# Shows that draw: sizes and counts reach the drawing nodes through links (a
# value node, a float made an int), beside the show fuzzer's corpus.
r=$out/renderFuzz
show() { # file, nodes, output
  printf '{"brantivoShow": 1, "music": "music.ogg", "endTime": 16, "output": "%s", "nodes": [\n%s\n]}\n' "$3" "$2" >"$r/$1"
}
int='{"type": "int", "value":'
big='{"id": "big", "type": "ValueNode", "inputs": [1e9], "outputs": ["float"]},
{"id": "v", "type": "FloatToIntNode", "inputs": [{"type": "float", "link": {"node": "big", "output": 0}}], "outputs": ["int"]}'
zero='{"id": "v", "type": "ValueNode", "inputs": [{"type": "int", "value": 0}], "outputs": ["int"]}'
v='{"type": "int", "link": {"node": "v", "output": 0}}'
texture='{"type": "texture", "value": 0}'
show pass-width.json "$big,
{\"id\": \"n\", \"type\": \"PassNode\", \"inputs\": [{\"type\": \"program\", \"value\": \"Checkerboard\"}, $v, $int 4}, 12, 5], \"outputs\": [\"texture\"]}" n
show pyramid-height.json "$zero,
{\"id\": \"n\", \"type\": \"PyramidPassNode\", \"inputs\": [{\"type\": \"program\", \"value\": \"BloomPyramid\"}, $int 4}, $v, $texture], \"outputs\": [\"texture\"]}" n
show feedback-width.json "$big,
{\"id\": \"n\", \"type\": \"FeedbackPassNode\", \"inputs\": [{\"type\": \"program\", \"value\": \"MirrorHorizontal\"}, $v, $int 4}, $texture], \"outputs\": [\"texture\", \"texture\"]}" n
twelve='{"id": "v", "type": "ValueNode", "inputs": [{"type": "int", "value": 12}], "outputs": ["int"]}'
show target-count.json "$twelve,
{\"id\": \"n\", \"type\": \"TargetNode\", \"inputs\": [$int 4}, $int 4}, $v, $int 1}], \"outputs\": [\"framebuffer\", \"int\", \"int\"]}" n
show scopes-points.json "$big,
{\"id\": \"n\", \"type\": \"ScopesNode\", \"inputs\": [{\"type\": \"program\", \"value\": \"Scopes\"}, $int 8}, $int 4}, $v, $texture, 1], \"outputs\": [\"texture\"]}" n
show text-viewport.json "$big,
{\"id\": \"t\", \"type\": \"TargetNode\", \"inputs\": [$int 8}, $int 4}, $int 2}, $int 1}], \"outputs\": [\"framebuffer\", \"int\", \"int\"]},
{\"id\": \"c\", \"type\": \"ClearNode\", \"inputs\": [0, 0, 0, $int 1}, {\"type\": \"framebuffer\", \"link\": {\"node\": \"t\", \"output\": 0}}, $v, $int 4}], \"outputs\": [\"framebuffer\", \"int\", \"int\"]},
{\"id\": \"n\", \"type\": \"TextNode\", \"inputs\": [0, 0, 0.5, 1, 1, 1, 1, {\"type\": \"framebuffer\", \"link\": {\"node\": \"t\", \"output\": 0}}, $int 8}, $v], \"outputs\": [\"framebuffer\", \"int\", \"int\"], \"text\": \"HI\"},
{\"id\": \"a\", \"type\": \"AttachmentNode\", \"inputs\": [$v, {\"type\": \"framebuffer\", \"link\": {\"node\": \"t\", \"output\": 0}}, $int 8}, $int 4}], \"outputs\": [\"texture\", \"framebuffer\", \"int\", \"int\"]},
{\"id\": \"s\", \"type\": \"ScreenPassNode\", \"inputs\": [{\"type\": \"program\", \"value\": \"MirrorHorizontal\"}, {\"type\": \"texture\", \"link\": {\"node\": \"a\", \"output\": 0}}, {\"type\": \"framebuffer\", \"link\": {\"node\": \"t\", \"output\": 0}}, $v, $v], \"outputs\": [\"framebuffer\", \"int\", \"int\"]}" s
echo "seeds in $out"
