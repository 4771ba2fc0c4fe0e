#!/usr/bin/env python3
"""Makes the game's sounds in resources/Audio/: the caller's voices, the effects, the music, and the
sound set-up that names them all (Audio/SoundGroups.json).

The voices are spoken by espeak-ng (Debian package espeak-ng), trimmed and resampled to 16 kHz; the
effects and the music are synthesized here. Every file is mono 16-bit PCM WAV. The output is kept in
the repository, so neither the build nor the tests need the synthesizer; run this again after
changing a text, a sound or a group. The same espeak-ng gives the same files on every run.
"""
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
AUDIO = os.path.join(ROOT, "Audio")
RATE = 16000
PACKAGE = "espeak-ng"
VOICE = ["-v", "en-gb", "-s", "170", "-p", "42"]

# ----- what is said -----

COLUMNS = "BINGO"

# One rhyme per ball, as a bingo caller calls them.
RHYMES = [
    "Kelly's eye", "One little duck", "Cup of tea", "Knock at the door", "Man alive",
    "Half a dozen", "Lucky seven", "Garden gate", "Doctor's orders", "Cock and hen",
    "Legs eleven", "One dozen", "Unlucky for some", "Valentine's day", "Young and keen",
    "Sweet sixteen", "Dancing queen", "Coming of age", "Goodbye teens", "One score",
    "Key of the door", "Two little ducks", "Thee and me", "Two dozen", "Duck and dive",
    "Pick and mix", "Gateway to heaven", "Overweight", "Rise and shine", "Dirty Gertie",
    "Get up and run", "Buckle my shoe", "All the threes", "Ask for more", "Jump and jive",
    "Three dozen", "More than eleven", "Christmas cake", "Climb the steps", "Naughty forty",
    "Time for fun", "Four and two", "Down on your knees", "Droopy drawers", "Halfway there",
    "Up to tricks", "Four and seven", "Four dozen", "Rise and fall", "Half a century",
    "Tweak of the thumb", "Weeks in a year", "Stuck in the tree", "Clean the floor", "Snakes alive",
    "Was she worth it", "Five and seven", "Make them wait", "Brighton line", "Five dozen",
    "Baker's bun", "Tickety-boo", "Tickle me", "Red raw", "Old age pension",
    "Clickety click", "Made in heaven", "Saving grace", "Either way up", "Three score and ten",
    "Bang on the drum", "Six dozen", "Queen bee", "Candy store", "Strive and strive",
]
assert len(RHYMES) == 75


def ball_key(number):
    return COLUMNS[(number - 1) // 15].lower() + str(number)


def ball_call(number):
    return f"{COLUMNS[(number - 1) // 15]}, {number}."


# The voices of the round, the lobby and the popups (played through the voice switch).
VOICES = {
    "Welcome": "Welcome to the bingo hall!",
    "LetsPlay": "Let's play bingo!",
    "BoostersBuy": "Get some boosters and win more!",
    "BingoChipsBuy": "You need more bingo chips!",
    "And": "And the last ball...",
    "FiveBingosLeft": "Five bingos left!",
    "TenBingosLeft": "Ten bingos left!",
    "Bingo": "Bingo!",
    "FirstPlaceBingo": "First place bingo!",
    "SecondPlaceBingo": "Second place bingo!",
    "ThirdPlaceBingo": "Third place bingo!",
    "FourthPlaceBingo": "Fourth place bingo!",
    "FifthPlaceBingo": "Fifth place bingo!",
    "SixthPlaceBingo": "Sixth place bingo!",
    "SeventhPlaceBingo": "Seventh place bingo!",
    "EighthPlaceBingo": "Eighth place bingo!",
    "NinethPlaceBingo": "Ninth place bingo!",
    "TenthPlaceBingo": "Tenth place bingo!",
    "DoubleBingo": "Double bingo!",
    "TripleBingo": "Triple bingo!",
    "SuperBingo": "Super bingo!",
    "DoublePayout": "Double payout!",
    "TriplePayout": "Triple payout!",
    "BoostedPayout": "Boosted payout!",
    "DoubleExperiencePoints": "Double experience points!",
    "TripleExperiencePoints": "Triple experience points!",
    "BoostedExperiencePoints": "Boosted experience points!",
    "CollectionCompleted": "Collection completed!",
    "NewBingoRoom": "New bingo room unlocked!",
    "NewSlotUnlocked": "New slot unlocked!",
    "QuestLobbyWelcome": "Welcome to the quest!",
}
for n in range(1, 76):
    VOICES[ball_key(n)] = ball_call(n)
    VOICES[ball_key(n) + "_text"] = f"{RHYMES[n - 1]}! {ball_call(n)}"


# ----- speech -----

def speak(text, folder):
    """The text spoken by espeak-ng, as floats at 22050 Hz."""
    path = os.path.join(folder, "voice.wav")
    subprocess.run(["espeak-ng", *VOICE, "-w", path, text], check=True)
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, "espeak-ng writes mono 16-bit"
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    samples = [int.from_bytes(data[i:i + 2], "little", signed=True) / 32768 for i in range(0, len(data), 2)]
    return samples, rate


def trim(samples, rate, threshold=0.01, pad=0.03, gap=0.1):
    """Without the silence before and after the speech (keeping a short margin), and no pause inside
    it longer than gap seconds: a caller keeps the pace."""
    loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
    if not loud:
        return samples
    margin, longest = int(pad * rate), int(gap * rate)
    out = list(samples[max(0, loud[0] - margin):loud[0]])
    for a, b in zip(loud, loud[1:] + [None]):
        out.append(samples[a])
        if b is None:
            break
        quiet = samples[a + 1:b]
        if len(quiet) > longest:
            quiet = quiet[:longest // 2] + quiet[len(quiet) - longest // 2:]
        out += quiet
    out += samples[loud[-1] + 1:loud[-1] + 1 + margin]
    return out


def resample(samples, source, target=RATE, half_width=12):
    """Windowed-sinc resampling, low-passed below the target's Nyquist frequency."""
    if source == target:
        return list(samples)
    g = math.gcd(source, target)
    up, down = target // g, source // g
    cutoff = 0.45 * min(1.0, target / source)  # in cycles per source sample
    # One kernel per phase: the output sample at source position k + phase/up.
    kernels = []
    for phase in range(up):
        frac = phase / up
        taps = []
        for j in range(-half_width + 1, half_width + 1):
            x = j - frac
            sinc = 2 * cutoff if x == 0 else math.sin(2 * math.pi * cutoff * x) / (math.pi * x)
            window = 0.5 + 0.5 * math.cos(math.pi * x / half_width) if abs(x) < half_width else 0.0
            taps.append(sinc * window)
        kernels.append(taps)
    padded = [0.0] * half_width + list(samples) + [0.0] * (half_width + 1)
    out = []
    count = len(samples) * up // down
    for i in range(count):
        k, phase = divmod(i * down, up)
        start = k + 1  # padded index of source sample k - half_width + 1
        window = padded[start:start + 2 * half_width]
        out.append(sum(a * b for a, b in zip(window, kernels[phase])))
    return out


def normalise(samples, peak=0.7):
    top = max((abs(s) for s in samples), default=0)
    return [s * peak / top for s in samples] if top > 0 else samples


def fade_ends(samples, seconds=0.005):
    n = min(len(samples) // 2, int(seconds * RATE))
    out = list(samples)
    for i in range(n):
        out[i] *= i / n
        out[-1 - i] *= i / n
    return out


# ----- synthesis -----

class Noise:
    """A fixed pseudo-random sequence, so the effects come out the same on every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def envelope(i, n, attack=0.004, power=2.0):
    a = max(1, int(attack * RATE))
    rise = min(1.0, i / a)
    return rise * (1 - i / n) ** power


def sweep(f0, f1, seconds, volume=0.6, power=2.0, harmonics=(1.0,)):
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / RATE
        s = sum(h * math.sin((k + 1) * phase) for k, h in enumerate(harmonics))
        out.append(volume * envelope(i, n, power=power) * s / sum(harmonics))
    return out


def noise_burst(seconds, seed, volume=0.5, smooth=0.0, power=3.0):
    n = int(seconds * RATE)
    rng, out, last = Noise(seed), [], 0.0
    for i in range(n):
        last = smooth * last + (1 - smooth) * rng.next()
        out.append(volume * envelope(i, n, attack=0.001, power=power) * last)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def concat(*parts):
    out = []
    for p in parts:
        out += p
    return out


def note(freq, seconds, volume=0.3, power=1.5, bright=0.35):
    """A soft plucked tone: a sine with a little of its octave."""
    return sweep(freq, freq, seconds, volume, power, harmonics=(1.0, bright, bright / 3))


def semitone(base, steps):
    return base * 2 ** (steps / 12)


def chime(base, volume=0.45):
    return concat(note(base, 0.12, volume, 1.2), note(semitone(base, 7), 0.22, volume, 1.6))


def whoosh():
    n = int(0.32 * RATE)
    rng, out, low = Noise(7), [], 0.0
    for i in range(n):
        # The filter opens and closes: a rush of air past the screen.
        amount = 0.97 - 0.25 * math.sin(math.pi * i / n)
        low = amount * low + (1 - amount) * rng.next()
        out.append(math.sin(math.pi * i / n) ** 2 * low)
    return normalise(out, 0.6)


def fanfare():
    c = 523.25
    return concat(*[note(semitone(c, s), d, 0.35, 1.2) for s, d in ((0, 0.1), (4, 0.1), (7, 0.1), (12, 0.4))])


EFFECTS = {
    "StandardButtonClick": lambda: mix(sweep(1800, 1200, 0.035, 0.5, 3), noise_burst(0.01, 1, 0.25)),
    "Daubing": lambda: sweep(900, 480, 0.09, 0.7, 2, harmonics=(1.0, 0.3)),
    "UnDaubing": lambda: sweep(420, 720, 0.09, 0.5, 2),
    "PowerupClick": lambda: concat(sweep(1000, 1000, 0.06, 0.5, 1), sweep(1500, 1500, 0.09, 0.5, 2)),
    "WheelTicker": lambda: mix(noise_burst(0.018, 3, 0.45, 0.3), sweep(2600, 2200, 0.018, 0.35, 3)),
    "ScrollingPortals": whoosh,
    "HoldSpinButton": lambda: sweep(220, 440, 0.45, 0.4, 0.7, harmonics=(1.0, 0.5)),
    "AutoSpinStop": lambda: sweep(880, 440, 0.18, 0.5, 2),
    "KittyBoxFinish": fanfare,
    "CountDown": lambda: sweep(880, 880, 0.12, 0.45, 2.5),
    "PuzzlePartAppear": lambda: sweep(2400, 3200, 0.03, 0.3, 2),
    "OthersgettingBingo": lambda: chime(523.25),
}
# Another player's bingo sounds higher the fewer bingos are left (_7: one left).
for k in range(1, 8):
    EFFECTS[f"OthersgettingBingo_{k}"] = (lambda k=k: lambda: chime(semitone(523.25, k)))()


def tune(melody, bass, beat):
    """One loop: melody notes (semitones above C5 or None) on every half beat over a bass on every beat."""
    step = beat / 2
    n = int(round(len(melody) * step * RATE))
    out = [0.0] * n
    for i, s in enumerate(melody):
        if s is None:
            continue
        for j, v in enumerate(note(semitone(523.25, s), step * 1.6, 0.16, 1.4)):
            out[(int(round(i * step * RATE)) + j) % n] += v
    for i, s in enumerate(bass):
        for j, v in enumerate(note(semitone(130.81, s), beat * 0.95, 0.22, 1.0, 0.2)):
            out[(int(round(i * beat * RATE)) + j) % n] += v
    return out


MUSIC = {
    # Bright and easy, for browsing the rooms.
    "LobbyMusic": lambda: tune(
        [0, 4, 7, 4, 9, 7, 4, 2, 0, 4, 7, 12, 11, 7, 9, None,
         5, 9, 12, 9, 14, 12, 9, 7, 7, 11, 14, 11, 12, None, 7, None],
        [0, 7, 0, 7, 5, 12, 5, 12, 9, 4, 9, 4, 7, 2, 7, 2], 60 / 120),
    # Island rhythm for the rooms.
    "GameSummerBeachMusic": lambda: tune(
        [7, None, 7, 9, None, 7, 4, None, 5, None, 5, 7, None, 5, 2, None,
         4, None, 4, 5, None, 4, 0, None, 2, 4, 5, 7, 9, 7, 4, None],
        [0, 7, 5, 7, 2, 7, 5, 7, 0, 7, 5, 7, 7, 11, 2, 7], 60 / 132),
}


# ----- output -----

def write_wav(path, samples, rate=RATE):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    for s in samples:
        frames += max(-32767, min(32767, int(round(s * 32767)))).to_bytes(2, "little", signed=True)
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    with open(path, "wb") as f:
        f.write(buffer.getvalue())
    return len(samples) / rate


def variation(name, folder, seconds, volume=None):
    v = {"name": name, "file": f"Audio/{folder}/{name}.wav", "length": round(seconds, 3)}
    if volume is not None:
        v["volume"] = volume
    return v


# Effects heard often or over the music sit lower than the voices.
EFFECT_VOLUMES = {"StandardButtonClick": 0.7, "Daubing": 0.8, "UnDaubing": 0.7, "WheelTicker": 0.6,
                  "PuzzlePartAppear": 0.5, "OthersgettingBingo": 0.6, "HoldSpinButton": 0.7}
# Sounds that repeat quickly keep few voices.
MAX_VOICES = {"WheelTicker": 3, "PuzzlePartAppear": 2, "StandardButtonClick": 4, "CountDown": 2}


def main():
    if shutil.which("espeak-ng") is None:
        sys.exit(f"make_sounds.py needs the speech synthesizer: apt-get install {PACKAGE}")
    for folder in ("Voices", "Effects", "Music"):
        shutil.rmtree(os.path.join(AUDIO, folder), ignore_errors=True)
    groups, playlists = [], []
    for name, make in EFFECTS.items():
        seconds = write_wav(os.path.join(AUDIO, "Effects", name + ".wav"), fade_ends(make()))
        volume = EFFECT_VOLUMES.get(name.split("_")[0])
        group = {"name": name, "maxVoices": MAX_VOICES.get(name, 8),
                 "variations": [variation(name, "Effects", seconds, volume)]}
        groups.append(group)
    with tempfile.TemporaryDirectory() as folder:
        for name, text in VOICES.items():
            samples, rate = speak(text, folder)
            voice = fade_ends(normalise(resample(trim(samples, rate), rate)))
            seconds = write_wav(os.path.join(AUDIO, "Voices", name + ".wav"), voice)
            # A voice may overlap the end of its own last play (several cards say "Bingo!"), no more.
            groups.append({"name": name, "maxVoices": 2, "variations": [variation(name, "Voices", seconds)]})
    for name, make in MUSIC.items():
        seconds = write_wav(os.path.join(AUDIO, "Music", name + ".wav"), normalise(make(), 0.6))
        playlists.append({"name": name, "loop": True, "songs": [variation(name, "Music", seconds)]})
    lines = ["{", '  "groups": [']
    lines += [f"    {json.dumps(g)}," for g in groups]
    lines[-1] = lines[-1].rstrip(",")
    lines += ["  ],", '  "playlists": [']
    lines += [f"    {json.dumps(p)}," for p in playlists]
    lines[-1] = lines[-1].rstrip(",")
    lines += ["  ]", "}", ""]
    with open(os.path.join(AUDIO, "SoundGroups.json"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
