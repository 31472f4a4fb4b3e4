# SPDX-License-Identifier: BSD-2-Clause
"""The package as its wheel holds it, built and installed offline, works on
its own: the module finds the libraries installed beside it, and fails to
load without the stream library.

pip builds it with scikit-build-core (pyproject.toml) where that is
importable. Debian 12 has no scikit-build-core, so CMake alone, with the
settings pyproject.toml gives scikit-build-core, makes the same folder too:
the wheel's build and install rules are checked offline on every machine,
and the wheel itself by the wheels CI step."""
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys
import tomllib

import numpy
import pytest

PACKAGE_SOURCE = pathlib.Path(__file__).resolve().parents[1]
PROJECT = PACKAGE_SOURCE.parents[1]


def environment():
    """Without the build tree's package on the path, as a user's shell."""
    variables = dict(os.environ)
    variables.pop("PYTHONPATH", None)
    variables.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    return variables


def assert_works_on_its_own(target, library):
    check = ("import numpy, zanfor\n"
             "assert zanfor.__file__.startswith(%r), zanfor.__file__\n"
             "plane = numpy.full((144, 176), 60, numpy.uint8)\n"
             "zanfor.enhance(plane, 'black-stretch', 10)\n"
             "print(zanfor.version(), plane[0, 0])\n") % str(target)
    run = subprocess.run([sys.executable, "-c", check], env=dict(environment(), PYTHONPATH=str(target)),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    expected = library.enhanced(numpy.full((144, 176), 60, numpy.uint8), 2, 10)[0, 0]
    assert run.stdout.split() == [library.version(), str(expected)]

    for stream_library in (target / "zanfor").glob("libzanfor_stream.so*"):
        stream_library.unlink()
    run = subprocess.run([sys.executable, "-c", check], env=dict(environment(), PYTHONPATH=str(target)),
                         capture_output=True, text=True)
    assert run.returncode != 0 and "libzanfor_stream" in run.stderr, run.stderr


def test_the_wheels_cmake_build_makes_a_working_package(tmp_path, library):
    with open(PACKAGE_SOURCE / "pyproject.toml", "rb") as file:
        settings = tomllib.load(file)["tool"]["scikit-build"]
    build, target = tmp_path / "build", tmp_path / "site"
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    defines = [f"-D{name}={value}" for name, value in settings["cmake"]["define"].items()]
    subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build), *generator,
                    f"-DCMAKE_BUILD_TYPE={settings['cmake']['build-type']}", f"-DPython3_EXECUTABLE={sys.executable}",
                    *defines], env=environment(), check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build), "--target", *settings["build"]["targets"]],
                   env=environment(), check=True, stdout=subprocess.DEVNULL)
    for component in settings["install"]["components"]:
        subprocess.run(["cmake", "--install", str(build), "--component", component, "--prefix", str(target)],
                       env=environment(), check=True)
    # What the wheel holds: the package folder and nothing else of the project.
    assert sorted(path.name for path in target.iterdir()) == ["zanfor"]
    assert_works_on_its_own(target, library)


@pytest.mark.skipif(importlib.util.find_spec("scikit_build_core") is None,
                    reason="scikit-build-core is not importable, so pip cannot build the package here; "
                           "the test above made the same folder with CMake alone")
def test_pip_installs_a_working_package(tmp_path, library):
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--no-deps",
                    "--target", str(target), str(PACKAGE_SOURCE)], env=environment(), check=True)
    assert_works_on_its_own(target, library)
