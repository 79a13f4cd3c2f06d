"""Builds the qorvex Python package with the project's CMake build (pyproject.toml holds the
metadata): the extension, libqorvex.so beside it, and the shipped data directories under it."""

import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).parent.resolve()


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "qorvex_python"], check=True)
        target = Path(self.get_ext_fullpath(ext.name))
        package = target.parent
        package.mkdir(parents=True, exist_ok=True)
        built = build / "python" / "qorvex"
        (extension,) = built.glob("_qorvex*.so")
        shutil.copy2(extension, target)
        shutil.copy2(build / "libqorvex.so", package / "libqorvex.so")
        # The layout of an install's share/qorvex, where the host looks beside the module.
        for name, source in (("samples", "samples"), ("indicators", "indicators/formulas")):
            shutil.copytree(ROOT / source, package / "share" / "qorvex" / name, dirs_exist_ok=True)


setup(ext_modules=[Extension("qorvex._qorvex", sources=[])], cmdclass={"build_ext": CMakeBuild})
