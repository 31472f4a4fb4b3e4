# SPDX-License-Identifier: BSD-2-Clause
"""Arguments whose conversion runs Python code: an __index__ or a str
subclass that resizes the plane, freeing the buffer, while the call is being
made. The call must work on the array as it is once every argument has been
converted, or refuse it, and never reach the freed buffer. Each case runs in
a child interpreter, so that a memory error fails that case rather than
ending the test run."""
import subprocess
import sys

import numpy
import pytest

import zanfor
from conftest import Library, dark_picture, library_path

# 1088 x 1920: a buffer the C library maps on its own, so that one freed
# under the call is unmapped and reaching it faults even without a sanitizer.
SHAPE = (1088, 1920)


class Index:
    """An integer argument whose conversion runs effect() first; with
    several values it gives the next one on each conversion."""

    def __init__(self, effect, *values):
        self.effect, self.values = effect, list(values)

    def __index__(self):
        self.effect()
        return self.values.pop(0) if len(self.values) > 1 else self.values[0]


class Name(str):
    """A name argument whose every method that Python code could call runs
    effect() first."""

    def __new__(cls, effect, text):
        name = super().__new__(cls, text)
        name.effect = effect
        return name

    def __str__(self):
        self.effect()
        return super().__str__()

    def __repr__(self):
        self.effect()
        return super().__repr__()

    def __eq__(self, other):
        self.effect()
        return super().__eq__(other)

    def __hash__(self):
        self.effect()
        return super().__hash__()


class Resizer:
    """Resizes the plane in place the first time it is called, as
    ndarray.resize(refcheck=False) does: a new buffer, the old one freed.
    Keeps what the plane held just after, which the call must work on."""

    def __init__(self, plane, shape):
        self.plane, self.shape, self.after = plane, shape, None
        self.before = plane.copy()

    def __call__(self):
        if self.after is None:
            self.plane.resize(self.shape, refcheck=False)
            self.after = self.plane.copy()

    def seen(self):
        """The plane as the call must find it: resized, unless no Python
        code of the argument ran (a str subclass is read as a str)."""
        return self.before if self.after is None else self.after


def outcome(call):
    try:
        call()
    except ValueError as error:
        return str(error)
    return None


# (the call, the argument whose conversion resizes the plane, its value)
ENHANCE_ARGUMENTS = {
    "mode number": ("mode", lambda effect: Index(effect, 1), 1),
    "mode name": ("mode", lambda effect: Name(effect, "black-stretch"), 2),
    "strength": ("strength", lambda effect: Index(effect, 7), 7),
    "strength read once": ("strength", lambda effect: Index(effect, 4, 11), 4),
    "bits": ("bits", lambda effect: Index(effect, 8), 8),
    "alignment": ("alignment", lambda effect: Name(effect, "low"), "low"),
    "range": ("range", lambda effect: Name(effect, "full"), "full"),
}
ANALYZE_ARGUMENTS = {name: case for name, case in ENHANCE_ARGUMENTS.items() if case[0] == "strength"}
FRAME_ARGUMENTS = {name: case for name, case in ENHANCE_ARGUMENTS.items() if case[0] in ("bits", "alignment", "range")}
# Resized to a plane the library takes, or to one it refuses.
SHAPES = {"smaller plane": (144, 176), "one sample": (1, 1)}


def called_while_resized(call, make, shape_name, seed):
    """call(plane, argument) on a new plane, with the argument that
    make(resizer) gives, whose conversion resizes the plane to the shape of
    SHAPES. Where that is one sample the call must refuse it, leaving it as
    it was, and None is returned; else the plane, the plane as the call had
    to find it, and what the call returned."""
    plane = dark_picture(*SHAPE, seed=seed)
    resizer = Resizer(plane, SHAPES[shape_name])
    result = []
    error = outcome(lambda: result.append(call(plane, make(resizer))))
    seen = resizer.seen()
    if seen.shape == (1, 1):
        assert error and "plane width must be" in error
        numpy.testing.assert_array_equal(plane, seen)
        return None
    assert error is None
    return plane, seen, result[0]


def enhance_case(argument_name, shape_name):
    argument, make, value = ENHANCE_ARGUMENTS[argument_name]
    arguments = {"mode": 1, "strength": 5}
    called = called_while_resized(lambda plane, made: zanfor.enhance(plane, **{**arguments, argument: made}),
                                  make, shape_name, seed=1)
    if called is None:
        return
    plane, seen, _ = called
    mode = value if argument == "mode" else 1
    strength = value if argument == "strength" else 5
    expected = Library(library_path()).enhanced(seen, mode, strength)
    assert not numpy.array_equal(expected, seen)
    numpy.testing.assert_array_equal(plane, expected)


def analyze_case(argument_name, shape_name):
    _, make, value = ANALYZE_ARGUMENTS[argument_name]
    called = called_while_resized(lambda plane, made: zanfor.analyze(plane, strength=made), make, shape_name, seed=2)
    if called is not None:
        _, seen, result = called
        assert result == zanfor.analyze(seen, strength=value)


# Every setting of Stream, each given as an object whose conversion resizes
# the frame that is processed next; the stream keeps the values the
# conversion gave.
STREAM_SETTINGS = {
    "mode": (lambda effect: Name(effect, "dark-curve"), "dark-curve"),
    "strength": (lambda effect: Index(effect, 8, 0), 8),
    "smooth": (lambda effect: Index(effect, 3, 250), 3),
    "active_area": (lambda effect: Name(effect, "auto"), "auto"),
    "edges": (lambda effect: Name(effect, "library"), "library"),
}


def stream_case(setting):
    make, value = STREAM_SETTINGS[setting]
    frame = dark_picture(*SHAPE, seed=3)
    resizer = Resizer(frame, (288, 360))
    stream = zanfor.Stream(**{setting: make(resizer)})
    reference = zanfor.Stream(**{setting: value})
    expected = resizer.seen().copy()
    expected_plan = reference.process(expected)
    plan = stream.process(frame)
    assert dict(plan, map=bytes(plan["map"])) == dict(expected_plan, map=bytes(expected_plan["map"]))
    numpy.testing.assert_array_equal(frame, expected)


def process_case(argument_name, shape_name):
    """The frame's own keywords of Stream.process, converted before the plane."""
    argument, make, value = FRAME_ARGUMENTS[argument_name]
    stream, reference = zanfor.Stream(edges="library"), zanfor.Stream(edges="library")
    called = called_while_resized(lambda plane, made: stream.process(plane, **{argument: made}),
                                  make, shape_name, seed=4)
    if called is None:
        return
    plane, seen, _ = called
    expected = seen.copy()
    reference.process(expected, **{argument: value})
    numpy.testing.assert_array_equal(plane, expected)


CASES = {f"enhance {a}, {s}": (enhance_case, a, s) for a in ENHANCE_ARGUMENTS for s in SHAPES}
CASES.update({f"analyze {a}, {s}": (analyze_case, a, s) for a in ANALYZE_ARGUMENTS for s in SHAPES})
CASES.update({f"Stream {s}": (stream_case, s) for s in STREAM_SETTINGS})
CASES.update({f"Stream.process {a}, {s}": (process_case, a, s) for a in FRAME_ARGUMENTS for s in SHAPES})


@pytest.mark.parametrize("name", CASES)
def test_call_works_on_the_plane_as_it_is_after_the_arguments(name):
    child = subprocess.run([sys.executable, __file__, name], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, f"exit status {child.returncode}\n{child.stdout}{child.stderr}"


if __name__ == "__main__":
    case, *arguments = CASES[sys.argv[1]]
    case(*arguments)
