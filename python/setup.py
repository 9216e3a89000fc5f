"""Builds the extension kelvorin._kelvorin with CMake from the sources beside
this folder (the library and the imaging core), so that the compiler flags of
each file are the project's own: the package's one build is the project's
CMake build of libkelvorin and python/.

The version is the library's (library/kelvorin.h). KELVORIN_PYTHON_BUILD
names a folder for setuptools' and CMake's build files; by default they go
to build/ here.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
BUILD_BASE = os.environ.get("KELVORIN_PYTHON_BUILD") or str(HERE / "build")
os.makedirs(BUILD_BASE, exist_ok=True)


def library_version() -> str:
    header = (ROOT / "library" / "kelvorin.h").read_text()
    parts = [
        re.search(rf"#define KELVORIN_VERSION_{part} (\d+)", header).group(1)
        for part in ("MAJOR", "MINOR", "PATCH")
    ]
    return ".".join(parts)


class CMakeBuild(build_ext):
    """Configures the project's library alone with the Python module, builds
    the extension and puts it where setuptools expects it."""

    def build_extension(self, ext: Extension) -> None:
        import pybind11

        build = Path(self.build_temp) / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            [
                "cmake", "-S", str(ROOT), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DKELVORIN_LIBRARY_ONLY=ON",
                "-DKELVORIN_PYTHON=ON",
                f"-DPython3_EXECUTABLE={sys.executable}",
                f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
            ],
            check=True,
        )
        jobs = str(os.cpu_count() or 1)
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "_kelvorin", "-j", jobs], check=True
        )
        built = next((build / "python" / "kelvorin").glob("_kelvorin*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=library_version(),
    ext_modules=[Extension("kelvorin._kelvorin", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
