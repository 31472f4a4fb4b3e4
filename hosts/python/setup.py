# SPDX-License-Identifier: BSD-2-Clause
"""Builds the package with the project's own CMake build: the extension
module and the two shared libraries it calls (the library, the stream
library), which go into the package beside it (the module finds them
through its run path, $ORIGIN)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

# The project's root; a copy of this folder elsewhere names it in ZANFOR_SOURCE_DIR.
PROJECT = pathlib.Path(os.environ.get("ZANFOR_SOURCE_DIR") or pathlib.Path(__file__).resolve().parents[2])


def project_version():
    text = (PROJECT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Zanfor_RizAzerIdez\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        generator = ["-G", "Ninja"] if shutil.which("ninja") and not (build / "CMakeCache.txt").exists() else []
        subprocess.run(["cmake", "-S", str(PROJECT), "-B", str(build), *generator, "-DCMAKE_BUILD_TYPE=Release",
                        "-DZANFOR_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}",
                        "-DZANFOR_BUILD_TESTS=OFF", "-DZANFOR_BUILD_EXAMPLES=OFF", "-DZANFOR_BUILD_TOOLS=OFF",
                        "-DZANFOR_BUILD_GSTREAMER=OFF", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "zanfor_python",
                        "--parallel", str(min(os.cpu_count() or 1, 4))], check=True)
        module = pathlib.Path(self.get_ext_fullpath(ext.name))
        module.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(build / "python" / "zanfor" / module.name, module)
        # Each library under its soname, the name the module asks the loader for.
        for folder, name in (("src", "libZanfor_RizAzerIdez"), ("stream", "libzanfor_stream")):
            library = next((build / folder).glob(name + ".so.*.*.*"))
            soname = library.name.rsplit(".", 2)[0]
            shutil.copyfile(library, module.parent / soname)


setup(
    version=project_version(),
    packages=["zanfor"],
    ext_modules=[Extension("zanfor._zanfor", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
