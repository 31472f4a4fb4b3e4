# SPDX-License-Identifier: BSD-2-Clause
"""zanfor.Stream: the stream layer frame by frame, its plans against the
bytes it writes, and the settings it is given."""
from concurrent.futures import ThreadPoolExecutor

import numpy
import pytest

import zanfor
from conftest import dark_picture, front_end_refusals, processed_as_planned

MODE_NUMBERS = {"dark-curve": 1, "black-stretch": 2}
PARAM_NAMES = {"dark-curve": ("threshold", "dark_curve", "threshold"),
               "black-stretch": ("black_level", "black_stretch", "black_level")}


def flicker_clip(frames, height=288, width=356, bars=0):
    """One scene whose level wavers by a few steps from frame to frame, with
    black bars of the given height above and below."""
    picture = dark_picture(height, width, seed=7).astype(numpy.int16)
    clip = []
    for number in range(frames):
        frame = numpy.clip(picture + (number % 3) * 3, 0, 255).astype(numpy.uint8)
        frame[:bars] = 0
        frame[height - bars:] = 0
        clip.append(frame)
    return clip


def comparable(plan):
    """All but the frame's number, which counts the stream's frames."""
    return dict(plan, map=bytes(plan["map"]), frame=None)


@pytest.mark.parametrize("mode", MODE_NUMBERS)
def test_library_settings_give_the_librarys_bytes_and_parameters(library, mode):
    stream = zanfor.Stream(mode=mode, strength=7, smooth=0, active_area="full", edges="library")
    parent = dark_picture(2 * 300, 400, seed=8)
    for number in range(4):
        frame = parent[number % 2::2, 3 + number:360 + number]  # strided views, each a new picture
        expected = library.enhanced(frame, MODE_NUMBERS[mode], 7)
        analysis = zanfor.analyze(frame, 7)
        plan = stream.process(frame)
        numpy.testing.assert_array_equal(frame, expected)
        key, section, field = PARAM_NAMES[mode]
        assert plan["raw"] == plan["applied"] == {key: analysis[section][field],
                                                 "gain": analysis[section]["gain"]}
        assert plan["library_bytes"] and plan["area"] == (0, 0, 357, 300)
        assert (plan["mode"], plan["strength"], plan["edges"]) == (mode, 7, "library")


def test_each_frame_gets_its_plans_map_inside_the_plans_area_only():
    stream = zanfor.Stream(mode="black-stretch", strength=8, smooth=5, active_area="auto", edges="whole")
    plans = []
    for frame in flicker_clip(14, bars=40):
        plans.append(processed_as_planned(stream, frame))
    # The settings reached the stream: the bars were left out, and
    # the smoothing held parameters that a frame's own differ from.
    assert all(plan["area"] == (0, 40, 356, 208) for plan in plans)
    assert any(plan["applied"] != plan["raw"] for plan in plans)
    assert not any(plan["library_bytes"] for plan in plans)


def test_reset_starts_a_new_scene():
    clip = flicker_clip(6)
    smoothed = zanfor.Stream(strength=9, smooth=9)
    for frame in clip[:5]:
        smoothed.process(frame.copy())
    held = smoothed.process(clip[5].copy())
    assert not held["scene_cut"]

    smoothed.reset()
    after_reset = smoothed.process(clip[5].copy())
    fresh = zanfor.Stream(strength=9, smooth=9).process(clip[5].copy())
    assert after_reset["scene_cut"]
    assert comparable(after_reset) == comparable(fresh) != comparable(held)


def test_refused_frame_leaves_the_plane_and_the_stream_as_they_were():
    clip = flicker_clip(3)
    stream, reference = zanfor.Stream(smooth=3), zanfor.Stream(smooth=3)
    stream.process(clip[0].copy())
    reference.process(clip[0].copy())
    read_only = clip[1].copy()
    read_only.setflags(write=False)
    with pytest.raises(ValueError, match="read-only"):
        stream.process(read_only)
    with pytest.raises(TypeError, match="dtype uint8 or uint16"):
        stream.process(clip[1].astype(numpy.int32))
    with pytest.raises(ValueError, match="width must be 176 to 8192"):
        stream.process(numpy.zeros((200, 8200), numpy.uint16))
    numpy.testing.assert_array_equal(read_only, clip[1])
    assert comparable(stream.process(clip[2].copy())) == comparable(reference.process(clip[2].copy()))


@pytest.mark.parametrize("settings, error, words", [
    ({"mode": "bright"}, ValueError, "mode must be dark-curve or black-stretch (or 1, 2), not 'bright'"),
    ({"strength": 11}, ValueError, "strength must be 0 (no change) to 10, not 11"),
    ({"smooth": 251}, ValueError, "smooth must be a whole number of frames from 0 (off) to 250, not 251"),
    ({"smooth": -1}, ValueError, "smooth must be"),
    ({"smooth": 2.5}, TypeError, "smooth must be"),
    ({"active_area": "half"}, ValueError, "active_area must be full or auto, not 'half'"),
    ({"active_area": 1}, TypeError, "active_area must be"),
    ({"edges": "none"}, ValueError, "edges must be whole or library, not 'none'"),
    ({"range": "tv"}, ValueError, "range must be auto, full or limited, not 'tv'"),
    ({"range": 1}, TypeError, "range must be"),
    ({"lookahead": "yes"}, ValueError, "lookahead must be off or on, not 'yes'"),
], ids=lambda value: str(value))
def test_settings_outside_the_rules_are_refused(settings, error, words):
    with pytest.raises(error) as raised:
        zanfor.Stream(**settings)
    assert words in str(raised.value)


@pytest.mark.parametrize("kind, keyword, value", list(front_end_refusals()), ids=str)
def test_the_front_ends_setting_cases_are_refused(kind, keyword, value):
    with pytest.raises(TypeError if kind == "unknown" else ValueError) as raised:
        zanfor.Stream(**{keyword: value})
    message = str(raised.value)
    if kind == "unknown":
        # pybind11 names the keyword given and lists the keywords it takes.
        assert f"kwargs: {keyword}={value}" in message and "smooth: object = 0" in message
    else:
        assert message.startswith(f"{keyword} must be ") and message.endswith(f", not {value!r}")


def test_streams_on_threads_give_the_bytes_of_one_thread():
    clips = [flicker_clip(6, bars=20 * i) for i in range(4)]

    def run(clip):
        stream = zanfor.Stream(mode="dark-curve", strength=6, smooth=4, active_area="auto")
        frames = [frame.copy() for frame in clip]
        plans = [comparable(stream.process(frame)) for frame in frames]
        return frames, plans

    expected = [run(clip) for clip in clips]
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, clips))
    for (frames, plans), (expected_frames, expected_plans) in zip(results, expected):
        assert plans == expected_plans
        for frame, expected_frame in zip(frames, expected_frames):
            numpy.testing.assert_array_equal(frame, expected_frame)


def fade_clip(frames=30, height=240, width=360):
    """A fade-in of one busy picture from a fifth of its levels."""
    picture = dark_picture(height, width, seed=3).astype(numpy.int32) + 40
    return [numpy.clip(picture * (20 + 80 * n // (frames - 1)) // 100, 0, 255).astype(numpy.uint8)
            for n in range(frames)]


def test_lookahead_holds_frames_and_hands_each_back_once_in_order():
    stream = zanfor.Stream(mode="dark-curve", strength=10, smooth=25, lookahead="on")
    assert stream.delay == 12
    clip = fade_clip()
    handed = []
    for number, frame in enumerate(clip):
        ready = stream.push(frame)
        assert len(ready) == (0 if number < 12 else 1)
        handed += ready
    handed += stream.finish()
    assert [plan["frame"] for _, plan in handed] == list(range(len(clip)))
    assert all(plane is frame for (plane, _), frame in zip(handed, clip))
    with pytest.raises(ValueError, match="process\\(\\) needs lookahead off"):
        stream.process(clip[0].copy())


def test_lookahead_follows_a_fade_that_a_causal_window_trails():
    """Centred, each frame of a fade gets its own level (or a neighbour's);
    a plain causal median of 25 would trail by 12, the causal stream by at
    most 4."""
    for lookahead, most in (("on", 1), ("off", 4)):
        stream = zanfor.Stream(mode="dark-curve", strength=10, smooth=25, lookahead=lookahead)
        plans = [plan for frame in fade_clip() for _, plan in stream.push(frame)]
        plans += [plan for _, plan in stream.finish()]
        for number, plan in enumerate(plans):
            applied = plan["applied"]["threshold"]
            near = [abs(other - number) for other, p in enumerate(plans) if p["raw"]["threshold"] == applied
                    and (lookahead == "on" or other <= number)]
            assert min(near) <= most, (lookahead, number)


def test_push_without_lookahead_gives_process_bytes():
    clip = flicker_clip(8)
    pushed, processed = [f.copy() for f in clip], [f.copy() for f in clip]
    stream, reference = zanfor.Stream(smooth=5), zanfor.Stream(smooth=5)
    for a, b in zip(pushed, processed):
        [(plane, plan)] = stream.push(a)
        assert plane is a and plan["split_point"] == (plan["frame"] == 0)
        reference.process(b)
        numpy.testing.assert_array_equal(a, b)
