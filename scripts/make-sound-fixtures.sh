#!/usr/bin/env bash
# Rebuilds the sound test fixtures in tests/data/sound/ with sox and oggenc
# (vorbis-tools). The files are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=tests/data/sound
mkdir -p "$OUT/sounds/music" "$OUT/sounddescr"
cd "$OUT"

# WAVs: short sines in the two sample formats.
sox -n -r 22050 -c 1 -b 8 -e unsigned-integer sine8m.wav synth 0.1 sine 440 vol 0.5
sox -n -r 22050 -c 2 -b 16 -e signed-integer sine16s.wav synth 0.1 sine 440 vol 0.5

# Chunk-order and chunk-size cases, cut and reassembled from the 8-bit sine.
python3 - <<'PY'
import struct
src = open('sine8m.wav', 'rb').read()
# Locate the chunks of the sox file.
pos, chunks = 12, {}
while pos + 8 <= len(src):
    cid, size = src[pos:pos+4], struct.unpack('<I', src[pos+4:pos+8])[0]
    chunks[cid] = src[pos+8:pos+8+size]
    pos += 8 + size + (size & 1)
fmt = chunks[b'fmt '][:16]
pcm = chunks[b'data']
def chunk(cid, body, declared=None):
    n = len(body) if declared is None else declared
    return cid + struct.pack('<I', n) + body + (b'\0' if len(body) & 1 else b'')
def riff(body):
    return b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body
open('data_first.wav', 'wb').write(riff(chunk(b'data', pcm) + chunk(b'fmt ', fmt)))
open('odd_chunk.wav', 'wb').write(riff(chunk(b'fmt ', fmt) + chunk(b'LIST', b'abc') + chunk(b'data', pcm)))
open('fmt12.wav', 'wb').write(riff(chunk(b'fmt ', fmt[:12]) + chunk(b'data', pcm)))
open('fmt40.wav', 'wb').write(riff(chunk(b'fmt ', fmt + struct.pack('<H', 22) + bytes(range(22))) + chunk(b'data', pcm)))
open('no_data.wav', 'wb').write(riff(chunk(b'fmt ', fmt)))
open('trailing.wav', 'wb').write(riff(chunk(b'fmt ', fmt) + chunk(b'data', pcm[:100]) + chunk(b'junk', b'\x7f' * 64)))
open('truncated.wav', 'wb').write(riff(chunk(b'fmt ', fmt) + b'data' + struct.pack('<I', 100000) + pcm[:500]))
adpcm = bytearray(fmt); adpcm[0:2] = struct.pack('<H', 2)
open('adpcm.wav', 'wb').write(riff(chunk(b'fmt ', bytes(adpcm)) + chunk(b'data', pcm)))
PY

# Ogg sines: mono, stereo, one shorter than a stream segment, a corrupt one.
sox -n -r 22050 -c 1 -b 16 mono.wav synth 1.0 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 stereo.wav synth 0.5 sine 440 vol 0.5
sox -n -r 22050 -c 1 -b 16 short.wav synth 0.05 sine 440 vol 0.5
for f in mono stereo short; do oggenc -Q -q 0 -o "$f.ogg" "$f.wav"; rm "$f.wav"; done
head -c 2000 mono.ogg > corrupt.ogg
printf 'garbage that is not an ogg stream' > notogg.ogg

# Sun audio: 8-bit mu-law and 8-bit linear.
sox -n -r 8000 -c 1 -e mu-law -b 8 mulaw.au synth 0.05 sine 440 vol 0.5
sox -n -r 8000 -c 1 -e signed-integer -b 8 linear.au synth 0.05 sine 440 vol 0.5

# A wave folder and descriptions for the sound system's tests and the player tool.
sox -n -r 22050 -c 1 -b 16 sounds/tone.wav synth 0.5 sine 440 vol 0.5
sox -n -r 22050 -c 1 -b 16 sounds/click.wav synth 0.02 sine 880 vol 0.5
sox -n -r 22050 -c 1 -b 16 sounds/music/a.wav synth 1.0 sine 440 vol 0.5
oggenc -Q -q 0 -o sounds/music/a.ogg sounds/music/a.wav; rm sounds/music/a.wav
sox -n -r 22050 -c 1 -b 16 sounds/music/b.wav synth 0.2 sine 660 vol 0.5
sox -n -r 22050 -c 1 -b 16 sounds/oggtone.wav synth 0.3 sine 440 vol 0.5
oggenc -Q -q 0 -o sounds/oggtone.ogg sounds/oggtone.wav; rm sounds/oggtone.wav

cat > sounddescr/base <<'D'
; every interface sound plays with these settings
Group=Interf
Volume=0
DelAfterPlay=1
D
cat > sounddescr/Background <<'D'
Group=Music
IsStreamed=1
IsLoop=1
WaveName=music/a
D
cat > sounddescr/background2 <<'D'
Group=Music
IsStreamed=1
WaveName=music/b
D
cat > sounddescr/tone <<'D'
Group = Effect
WaveName = tone
D
cat > sounddescr/oggtone <<'D'
Group=World
WaveName=oggtone
LoadOnStart=1
D
cat > sounddescr/speech <<'D'
Group=Dialog
WaveName=tone
D
cat > sounddescr/nogroup <<'D'
WaveName=tone
D
