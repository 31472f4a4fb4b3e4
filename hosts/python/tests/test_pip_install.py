# SPDX-License-Identifier: BSD-2-Clause
"""pip builds and installs the package offline, and the installed copy works
on its own: the module finds the libraries installed beside it, and fails
to load without the stream library."""
import os
import pathlib
import shutil
import subprocess
import sys

import numpy

PACKAGE_SOURCE = pathlib.Path(__file__).resolve().parents[1]


def test_pip_installs_a_working_package(tmp_path, library):
    # A copy, so that pip's build folders stay out of the checkout.
    source = tmp_path / "source"
    shutil.copytree(PACKAGE_SOURCE, source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info"))
    target = tmp_path / "site"
    environment = dict(os.environ, ZANFOR_SOURCE_DIR=str(PACKAGE_SOURCE.parents[1]))
    environment.pop("PYTHONPATH", None)
    subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--no-deps",
                    "--target", str(target), str(source)], env=environment, check=True)

    check = ("import numpy, zanfor\n"
             "assert zanfor.__file__.startswith(%r), zanfor.__file__\n"
             "plane = numpy.full((144, 176), 60, numpy.uint8)\n"
             "zanfor.enhance(plane, 'black-stretch', 10)\n"
             "print(zanfor.version(), plane[0, 0])\n") % str(target)
    run = subprocess.run([sys.executable, "-c", check], env=dict(environment, PYTHONPATH=str(target)),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    expected = library.enhanced(numpy.full((144, 176), 60, numpy.uint8), 2, 10)[0, 0]
    assert run.stdout.split() == [library.version(), str(expected)]

    for stream_library in (target / "zanfor").glob("libzanfor_stream.so*"):
        stream_library.unlink()
    run = subprocess.run([sys.executable, "-c", check], env=dict(environment, PYTHONPATH=str(target)),
                         capture_output=True, text=True)
    assert run.returncode != 0 and "libzanfor_stream" in run.stderr, run.stderr
