# SPDX-License-Identifier: MIT
"""Builds the wheel of the module tavrel with the project's own CMake.

The library goes into the module as a position-independent static library, so that the wheel holds one
extension that needs nothing of this project beside it (cJSON is the system's). The package's pure-Python
files come from python/tavrel; the metadata from pyproject.toml, the version from CMakeLists.txt.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# setuptools' build folders and its egg-info stay out of the way of the CMake presets' build/<preset>.
BUILD_BASE = Path("build") / "pip"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^project\(tavrel VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text, re.MULTILINE)
    if not match:
        raise RuntimeError("no VERSION in CMakeLists.txt's project()")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures the top-level project with only the library and the module, builds the module, and puts
    the extension where setuptools expects it."""

    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        config = "Debug" if self.debug else "Release"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            f"-DCMAKE_BUILD_TYPE={config}",
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DBUILD_SHARED_LIBS=OFF",
            "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
            "-DTAVREL_BUILD_PYTHON=ON",
            "-DTAVREL_BUILD_TESTS=OFF",
            "-DTAVREL_BUILD_BENCH=OFF",
            "-DTAVREL_BUILD_EXAMPLES=OFF",
            "-DTAVREL_BUILD_TOOLS=OFF",
            "-DTAVREL_INSTALL=OFF",
        ]
        build = ["cmake", "--build", str(build_dir), "--target", "tavrel_python"]
        # make's -j with no number has no bound: give one unless CMake is told already.
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            build += ["--parallel", str(self.parallel or os.cpu_count() or 1)]
        subprocess.run(configure, check=True)
        subprocess.run(build, check=True)

        built = sorted((build_dir / "python" / "tavrel").glob("_tavrel.*.so"))
        if len(built) != 1:
            raise RuntimeError(f"the build made {len(built)} modules _tavrel in {build_dir}, not one")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


BUILD_BASE.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["tavrel"],
    package_dir={"tavrel": "python/tavrel"},
    package_data={"tavrel": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("tavrel._tavrel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
)
