"""pip's way to the module nlnm_rms: CMake builds it as it builds the program, with the same
flags, in a scratch folder outside the source tree, so that the tree stays as it was.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation .
"""

import atexit
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
# The version is defined once, in CMakeLists.txt.
VERSION = re.search(
    r"project\(nlnm-rms VERSION (\d+\.\d+\.\d+)", (SOURCE / "CMakeLists.txt").read_text()
).group(1)

# setuptools' build/ and egg-info go here rather than into the source tree.
SCRATCH = tempfile.mkdtemp(prefix="nlnm-rms-setup-")
atexit.register(shutil.rmtree, SCRATCH, True)


class CMakeModule(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    """Builds the module's target with the project's CMake and puts it where the wheel takes it."""

    def build_extension(self, ext):
        build = pathlib.Path(SCRATCH) / "cmake"
        subprocess.run(
            [
                "cmake", "-S", str(SOURCE), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DNLNM_PYTHON=ON",
                f"-DPython3_EXECUTABLE={sys.executable}",
                "-DNLNM_BUILD_TESTS=OFF",
                "-DNLNM_BUILD_BENCHMARKS=OFF",
            ],
            check=True,
        )
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "_core",
             "--parallel", str(os.cpu_count() or 1)],
            check=True,
        )
        built = next((build / "python" / "nlnm_rms").glob("_core*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=VERSION,
    packages=["nlnm_rms"],
    package_dir={"nlnm_rms": "python/nlnm_rms"},
    package_data={"nlnm_rms": ["__init__.pyi", "py.typed"]},
    ext_modules=[CMakeModule("nlnm_rms._core")],
    cmdclass={"build_ext": BuildWithCMake},
    options={
        "build": {"build_base": os.path.join(SCRATCH, "build")},
        "egg_info": {"egg_base": SCRATCH},
    },
    zip_safe=False,
)
