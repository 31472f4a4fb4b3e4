# SPDX-License-Identifier: BSD-2-Clause
"""One zanfor.Stream shared by several threads: its calls take turns, so
each frame is judged and enhanced whole, even when the frames are views
that overlap one another. Run under ThreadSanitizer too (label
concurrency)."""
import itertools
import threading

import numpy

import zanfor
from conftest import dark_picture, processed_as_planned


def run_together(calls):
    """Runs the calls on threads of their own, released at once."""
    start = threading.Barrier(len(calls))
    errors = []

    def run(call):
        try:
            start.wait()
            call()
        except BaseException as error:  # reported by the test's thread
            errors.append(error)

    threads = [threading.Thread(target=run, args=(call,)) for call in calls]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, errors


def test_frames_from_many_threads_each_get_their_plans_map():
    stream = zanfor.Stream(mode="black-stretch", strength=8, smooth=4, active_area="auto", edges="whole")
    frames = [dark_picture(288, 356 + (i % 3), seed=i) for i in range(32)]
    for number, frame in enumerate(frames):
        frame[:20 + (number % 2) * 8] = 0
    checked = []
    run_together([lambda part=part: [checked.append(processed_as_planned(stream, frame)) for frame in part]
                  for part in (frames[0::4], frames[1::4], frames[2::4], frames[3::4])])
    assert len(checked) == len(frames)


def test_overlapping_views_end_as_after_some_order_of_whole_calls():
    # With these settings each frame gets the library's bytes for what it
    # holds when its call runs, so the end result must be that of the three
    # calls made one after another in one of the six orders.
    # Large views, so that calls that do not take turns overlap in time.
    picture = dark_picture(1088, 1920, seed=11)
    views = [numpy.s_[0:800, 0:1400], numpy.s_[200:1000, 400:1800], numpy.s_[288:1088, 100:1500]]

    def sequential(order):
        result = picture.copy()
        stream = zanfor.Stream(mode="dark-curve", strength=9, smooth=0, active_area="full", edges="library")
        for index in order:
            stream.process(result[views[index]])
        return result

    outcomes = [sequential(order) for order in itertools.permutations(range(3))]
    assert len({outcome.tobytes() for outcome in outcomes}) > 1, "the order makes no difference"
    for _ in range(20):
        shared = picture.copy()
        stream = zanfor.Stream(mode="dark-curve", strength=9, smooth=0, active_area="full", edges="library")
        run_together([lambda view=view: stream.process(shared[view]) for view in views])
        assert any(numpy.array_equal(shared, outcome) for outcome in outcomes)
