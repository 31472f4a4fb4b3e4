# SPDX-License-Identifier: BSD-2-Clause
"""Y4M clips of scenes for the tests of split runs: cuts, a flash right
after a cut, a fade, letterbox bars that appear and go, and frame-to-frame
flicker that smoothing evens out; and a test class's folder of them.
Plain Python, no dependencies."""
import pathlib
import random
import tempfile


def texture(width, height, seed):
    """A diagonal ramp with noise: distinct scenes, a spread histogram."""
    rng = random.Random(seed)
    rows = []
    for y in range(height):
        noise = rng.randbytes(width)
        rows.append(bytes(min(255, (x + y) * 200 // (width + height) + (noise[x] & 31)) for x in range(width)))
    return b"".join(rows)


def tone(low, high):
    """A table taking 0..255 onto low..high, for bytes.translate."""
    return bytes(low + v * (high - low) // 255 for v in range(256))


def with_bars(luma, width, height, rows):
    black = b"\x10" * (width * rows)
    return black + luma[width * rows:width * (height - rows)] + black


class Clip:
    def __init__(self, width, height, lumas, seed=7):
        self.width, self.height, self.lumas = width, height, lumas
        chroma = ((width + 1) // 2) * ((height + 1) // 2)
        rng = random.Random(seed)
        self.chroma = rng.randbytes(chroma).translate(tone(100, 156)) + rng.randbytes(chroma).translate(tone(96, 160))

    def y4m(self):
        header = f"YUV4MPEG2 W{self.width} H{self.height} F25:1 Ip A1:1 C420jpeg\n".encode()
        return header + b"".join(b"FRAME\n" + y + self.chroma for y in self.lumas)


def frames_of(y4m):
    """The FRAME records of a Y4M stream, each with its line."""
    return y4m.split(b"FRAME")[1:]


def scene(pictures, n, low, high, flicker=4):
    """Frame n of a scene: its picture in low..high, flickering."""
    return pictures.translate(tone(low + (n % 3) * flicker, high - (n % 2) * flicker))


def clips(width=202, height=150, seed=3):
    """The table of clips, by name."""
    t = [texture(width, height, seed + i) for i in range(3)]
    table = {}
    table["cuts"] = ([scene(t[0], n, 20, 120) for n in range(10)] + [scene(t[1], n, 60, 210) for n in range(9)] +
                     [scene(t[2], n, 10, 90) for n in range(11)])
    table["flash_after_cut"] = ([scene(t[0], n, 20, 120) for n in range(9)] + [scene(t[1], 0, 50, 200)] +
                                [b"\xf5" * (width * height)] + [scene(t[1], n, 50, 200) for n in range(1, 10)] +
                                [scene(t[0], n, 20, 120) for n in range(8)])
    table["fade"] = ([scene(t[0], n, 30, 200) for n in range(6)] +
                     [t[0].translate(tone(30 - n, 200 - n * 9)) for n in range(18)] +
                     [scene(t[2], n, 20, 110) for n in range(6)])
    table["letterbox"] = ([scene(t[1], n, 40, 180) for n in range(8)] +
                          [with_bars(scene(t[1], n, 40, 180), width, height, 20) for n in range(8, 22)] +
                          [scene(t[2], n, 30, 160) for n in range(8)])
    return {name: Clip(width, height, lumas) for name, lumas in table.items()}


def clip_folder(test_class, clips):
    """Gives a test class a temporary folder, test_class.path, removed after
    its last test, holding each clip (anything with a y4m()) as NAME.y4m."""
    folder = tempfile.TemporaryDirectory()
    test_class.addClassCleanup(folder.cleanup)
    test_class.path = pathlib.Path(folder.name)
    for name, clip in clips.items():
        (test_class.path / f"{name}.y4m").write_bytes(clip.y4m())
