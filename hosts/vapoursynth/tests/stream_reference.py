# SPDX-License-Identifier: BSD-2-Clause
"""The stream layer called through its C interface with ctypes: the bytes
a host that judges every frame in order must give, for depths and sizes
the zanfor tool does not read."""
import ctypes
import os

_stream = ctypes.CDLL(os.environ["ZANFOR_STREAM_LIBRARY"])


class Settings(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32) for name in
                ("mode", "strength", "smooth_frames", "active_area", "edges", "range", "lookahead")]


class Plane(ctypes.Structure):
    _fields_ = [("base", ctypes.c_void_p), ("stride", ctypes.c_uint32), ("width", ctypes.c_uint32),
                ("height", ctypes.c_uint32), ("bits", ctypes.c_uint32), ("alignment", ctypes.c_uint32),
                ("range", ctypes.c_uint32), ("interlaced", ctypes.c_int32)]


_stream.zanfor_stream_default_settings.argtypes = [ctypes.POINTER(Settings)]
_stream.zanfor_stream_new.restype = ctypes.c_void_p
_stream.zanfor_stream_new.argtypes = [ctypes.POINTER(Settings)]
_stream.zanfor_stream_free.argtypes = [ctypes.c_void_p]
_stream.zanfor_stream_finish.argtypes = [ctypes.c_void_p]
_stream.zanfor_stream_push.argtypes = [ctypes.c_void_p, ctypes.POINTER(Plane)]
_stream.zanfor_stream_pop.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_stream.zanfor_stream_apply_frame.argtypes = [ctypes.c_void_p, ctypes.POINTER(Plane)]
_stream.zanfor_setting_find.restype = ctypes.c_void_p
_stream.zanfor_setting_find.argtypes = [ctypes.c_char_p]
_stream.zanfor_setting_parse.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32),
                                         ctypes.c_char_p, ctypes.c_size_t]
_stream.zanfor_setting_set.argtypes = [ctypes.POINTER(Settings), ctypes.c_uint32, ctypes.c_uint32]

# Room for one ZanforFramePlan (about 330 bytes), malloc-aligned.
_PLAN_BYTES = 1024
_RANGES = {"auto": 0, "full": 1, "limited": 2}


def settings_of(named):
    """Stream settings from plugin keywords, read by the vocabulary."""
    settings = Settings()
    _stream.zanfor_stream_default_settings(ctypes.byref(settings))
    for key, value in named.items():
        info = _stream.zanfor_setting_find(key.encode())
        assert info, key
        setting_id = ctypes.c_uint32.from_address(info).value  # the entry's first field
        parsed = ctypes.c_uint32()
        assert _stream.zanfor_setting_parse(setting_id, str(value).encode(), ctypes.byref(parsed), None, 0) == 0
        assert _stream.zanfor_setting_set(ctypes.byref(settings), setting_id, parsed.value) == 0
    return settings


def enhanced(lumas, width, height, bits, named, frame_range="auto", interlaced=False):
    """Every frame's luma (compact rows, 16-bit words above 8 bits) through
    one stream in order, each plan applied to its own frame."""
    stream = _stream.zanfor_stream_new(ctypes.byref(settings_of(named)))
    assert stream
    word = 2 if bits > 8 else 1
    buffers, out = [], []

    def plane_of(buffer):
        return Plane(ctypes.addressof(buffer), width * word, width, height, bits, 0, _RANGES[frame_range],
                     1 if interlaced else 0)

    def pop_all():
        plan = ctypes.create_string_buffer(_PLAN_BYTES)
        while _stream.zanfor_stream_pop(stream, plan) == 0:
            buffer = buffers[len(out)]
            assert _stream.zanfor_stream_apply_frame(plan, ctypes.byref(plane_of(buffer))) == 0
            out.append(buffer.raw)

    try:
        for luma in lumas:
            buffers.append(ctypes.create_string_buffer(luma, len(luma)))
            assert _stream.zanfor_stream_push(stream, ctypes.byref(plane_of(buffers[-1]))) == 0
            pop_all()
        _stream.zanfor_stream_finish(stream)
        pop_all()
    finally:
        _stream.zanfor_stream_free(stream)
    assert len(out) == len(lumas)
    return out
