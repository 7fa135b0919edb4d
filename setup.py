"""Builds the Python package svmh with setuptools: the Python layer in
python/svmh and the extension svmh._svmh.

The extension is compiled as the CMake build compiles it, from what the CMake
files say rather than from a copy of them: the sources of sampler/sources.txt,
analysis/sources.txt and python/CMakeLists.txt's module, the options every
target gets (add_compile_options: -ffp-contract=off, -fno-fast-math, ...), the
C++ standard, the definitions and include folders of svmh_sampler,
svmh_analysis and svmh_python, and the project's version. A CMake construct
this file cannot follow stops the build with a message instead of giving an
extension compiled otherwise than CMake's, whose draws could differ.
"""

import os
import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

TOP = Path(__file__).resolve().parent
# The libraries under the extension, in link order, and the extension itself.
TARGETS = ("svmh_python", "svmh_analysis", "svmh_sampler")
TARGET_FILES = ("python/CMakeLists.txt", "analysis/CMakeLists.txt", "sampler/CMakeLists.txt")
SOURCE_LISTS = ("sampler/sources.txt", "analysis/sources.txt")
# Where a header that CMake finds is looked for, besides the compiler's own
# folders: the variable CMake's cache and the environment name it by.
FOUND_FOLDERS = {"ARMADILLO_INCLUDE_DIR": "armadillo"}
SYSTEM_FOLDERS = ("/usr/local/include", "/usr/include")
# pybind11_add_module's keywords, which name no source.
MODULE_KEYWORDS = {"MODULE", "SHARED", "EXCLUDE_FROM_ALL", "NO_EXTRAS", "THIN_LTO", "OPT_SIZE",
                   "WITHOUT_SOABI"}
# CMake's own flags for its Release build with GCC and Clang, which no file
# of the project states (the project's default build type is Release).
RELEASE_FLAGS = ["-O3"]


class CMakeFileError(RuntimeError):
    pass


def strip_comments(text):
    """Drops each line's comment: a # outside a quoted argument onwards."""
    lines = []
    for line in text.splitlines():
        quoted = False
        for i, c in enumerate(line):
            if c == '"' and (i == 0 or line[i - 1] != "\\"):
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        lines.append(line)
    return "\n".join(lines)


def arguments_of(text):
    """A call's arguments: unquoted runs (with quoted parts inside, as in
    NAME="${VALUE}") kept whole, a wholly quoted one without its quotes."""
    words = re.findall(r'(?:[^\s"]+|"(?:[^"\\]|\\.)*")+', text)
    return [w[1:-1] if len(w) >= 2 and w[0] == w[-1] == '"' and w.count('"') == 2 else w
            for w in words]


def cmake_calls(relpath):
    """Every command of a CMake file in order: (name, arguments, depth of
    if/foreach/function blocks around it)."""
    text = strip_comments((TOP / relpath).read_text())
    calls, depth = [], 0
    call = r'\b([A-Za-z_][A-Za-z0-9_]*)\s*\(((?:[^()"]|"(?:[^"\\]|\\.)*")*)\)'
    for name, args in re.findall(call, text):
        name = name.lower()
        if name in ("endif", "endforeach", "endfunction", "endmacro", "endwhile"):
            depth -= 1
            if depth < 0:
                raise CMakeFileError(f"{relpath}: setup.py cannot read its blocks (an {name} "
                                     "without its start)")
        calls.append((name, arguments_of(args), depth))
        if name in ("if", "foreach", "function", "macro", "while"):
            depth += 1
    return calls


def top_level_calls(relpath, name):
    return [args for n, args, depth in cmake_calls(relpath) if n == name and depth == 0]


def project_version():
    for args in top_level_calls("CMakeLists.txt", "project"):
        if "VERSION" in args:
            return args[args.index("VERSION") + 1]
    raise CMakeFileError("CMakeLists.txt: project() names no VERSION")


def cxx_standard():
    for args in top_level_calls("CMakeLists.txt", "set"):
        if args[0] == "CMAKE_CXX_STANDARD":
            return int(args[1])
    raise CMakeFileError("CMakeLists.txt sets no CMAKE_CXX_STANDARD")


def common_options():
    """The options of add_compile_options outside every if(): those of every target."""
    options = [o for args in top_level_calls("CMakeLists.txt", "add_compile_options") for o in args]
    if not options:
        raise CMakeFileError("CMakeLists.txt: no add_compile_options outside an if()")
    return options


def found_folder(variable):
    """The folder CMake's find_path gives: the variable's value from the
    environment, or the first folder of SYSTEM_FOLDERS holding the header."""
    header = FOUND_FOLDERS[variable]
    folders = [os.environ[variable]] if os.environ.get(variable) else list(SYSTEM_FOLDERS)
    for folder in folders:
        if (Path(folder) / header).exists():
            return folder
    raise CMakeFileError(f"the header {header} is in none of {', '.join(folders)}: install its "
                         f"development package (Debian: libarmadillo-dev) or set {variable}")


def build_value(word, cmake_file, version):
    """A usage requirement's value in the build tree, None when it is the
    installed package's alone."""
    if word.startswith("$<INSTALL_INTERFACE:"):
        return None
    match = re.fullmatch(r"\$<BUILD_INTERFACE:(.*)>", word)
    value = match.group(1) if match else word
    folder = (TOP / cmake_file).parent
    known = {"CMAKE_CURRENT_SOURCE_DIR": str(folder), "PROJECT_SOURCE_DIR": str(TOP),
             "PROJECT_VERSION": version}
    # What the word itself holds, not what its variables stand for: a folder
    # may be named with a $ in it.
    if "$" in re.sub(r"\$\{(\w+)\}", lambda m: "" if m.group(1) in known or
                     m.group(1) in FOUND_FOLDERS else m.group(0), value):
        raise CMakeFileError(f"{cmake_file}: setup.py cannot follow {word}")
    return re.sub(r"\$\{(\w+)\}",
                  lambda m: known.get(m.group(1)) or found_folder(m.group(1)), value)


def usage_requirements(command, version):
    """The values that the calls of COMMAND give the extension's targets (every
    scope: the extension and its libraries are compiled as one)."""
    values = []
    for cmake_file in TARGET_FILES:
        for name, args, depth in cmake_calls(cmake_file):
            if name != command or args[0] not in TARGETS:
                continue
            if depth != 0:
                raise CMakeFileError(f"{cmake_file}: setup.py cannot follow a {command} inside "
                                     "an if() or a loop")
            for word in args[1:]:
                if word in ("PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"):
                    continue
                value = build_value(word, cmake_file, version)
                if value is not None and value not in values:
                    values.append(value)
    return values


def definitions(version):
    """(name, value) pairs for setuptools: NAME=VALUE or NAME alone."""
    pairs = [tuple(d.split("=", 1)) if "=" in d else (d, None)
             for d in usage_requirements("target_compile_definitions", version)]
    # CMake's Release build defines NDEBUG whatever the interpreter's flags say.
    return [("NDEBUG", None)] + pairs


def include_folders(version):
    """Relative to the project where they are inside it, as setuptools prefers;
    the compiler's own folders left out, as CMake leaves them out."""
    folders = []
    for folder in usage_requirements("target_include_directories", version):
        path = Path(folder)
        if str(path) in SYSTEM_FOLDERS:
            continue
        folders.append(path.relative_to(TOP).as_posix() if TOP in path.parents else folder)
    return folders


def listed_sources(relpath):
    """A source list as CMake reads it: every line that does not start with #."""
    lines = (TOP / relpath).read_text().splitlines()
    return [line.strip() for line in lines if line and not line.startswith("#")]


def module_sources():
    """The sources of python/CMakeLists.txt's pybind11_add_module(svmh_python ...)."""
    for args in top_level_calls("python/CMakeLists.txt", "pybind11_add_module"):
        if args[0] == "svmh_python":
            return ["python/" + a for a in args[1:] if a not in MODULE_KEYWORDS]
    raise CMakeFileError("python/CMakeLists.txt: no pybind11_add_module(svmh_python ...)")


def extension():
    version = project_version()
    sources = [s for relpath in SOURCE_LISTS for s in listed_sources(relpath)] + module_sources()
    missing = [s for s in sources if not (TOP / s).is_file()]
    if missing:
        raise CMakeFileError("sources listed but missing: " + " ".join(missing))
    # The project's options last, so that they hold over the interpreter's
    # flags and a CFLAGS of the user's (-fno-fast-math undoes -ffast-math).
    return Pybind11Extension("svmh._svmh", sources, cxx_std=cxx_standard(),
                             include_dirs=include_folders(version),
                             define_macros=definitions(version),
                             extra_compile_args=RELEASE_FLAGS + common_options(),
                             language="c++")


# Sources compile side by side; SVMH_BUILD_JOBS=N sets how many at once.
ParallelCompile("SVMH_BUILD_JOBS").install()

setup(
    version=project_version(),
    packages=["svmh"],
    package_dir={"": "python"},
    # The marker that the package's public functions carry type hints.
    package_data={"svmh": ["py.typed"]},
    ext_modules=[extension()],
    cmdclass={"build_ext": build_ext},
    zip_safe=False,
    options={
        # Out of CMake's build/, in a folder that git ignores.
        "build": {"build_base": "build-setuptools"},
        # Every build compiles every source: the extension is never left as a
        # build before a header's or a flag's change made it.
        "build_ext": {"force": True},
    },
)
