#!/usr/bin/env bash
# The Python package as a user installs it: from a copy of the checkout's
# tracked files alone, `pip install --no-build-isolation .` into a fresh venv
# of Debian's interpreter with no package index, which compiles the extension
# with the sources, definitions and options that CMake compiles it with;
# imported from outside the checkout, it is the venv's, of the project's
# version, and draws the tool's bits; it uninstalls whole. Then the same from
# an sdist of the copy through a wheel, so that the sdist carries every source.
#   pip_install_test.sh SOURCE_DIR PYTHON TOOL SERIES_FILE VERSION CMAKE_FACTS
# CMAKE_FACTS: what CMake compiles the extension with (tests/CMakeLists.txt).
set -euo pipefail
source=$1
python=$2
tool=$3
series=$4
version=$5
facts=$6
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  echo "pip_install_test: $source is not a git checkout, so its tracked files are unknown" >&2
  exit 77
fi
tmp=$(mktemp -d /tmp/svmh_pip_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# pip and the build see neither the caller's configuration nor its flags.
unset PYTHONPATH PYTHONHOME PIP_USER PIP_PREFIX PIP_TARGET CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
export PIP_CONFIG_FILE=/dev/null PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1
pip=(pip --no-cache-dir --no-input)

# The tracked files as they are in the work tree: no build folder, no file
# that is not committed or staged.
mkdir "$tmp/src" "$tmp/elsewhere"
git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$tmp/src"
head -200 "$series" >"$tmp/y.txt"

# A failure from a file of the work tree that git does not know names it.
fail() {
  local untracked
  untracked=$(git -C "$source" ls-files --others --exclude-standard -- sampler analysis python)
  if [ -n "$untracked" ]; then
    echo "pip_install_test: the copy holds the tracked files alone, and these are not tracked:" \
      "${untracked//$'\n'/ }" >&2
  fi
  exit 1
}

"$python" -m venv --system-site-packages "$tmp/venv"
venv_python=$tmp/venv/bin/python
(cd "$tmp/src" && "$venv_python" -m "${pip[@]}" install -v --no-build-isolation --no-index .) \
  >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail; }

# Every compiler line of the build against CMake's: the same sources, the
# same definitions, CMake's options and standard, nothing that lets the
# compiler round otherwise.
"$python" - "$tmp/install.log" "$facts" <<'EOF'
import os, shlex, sys

log, facts_file = sys.argv[1:]
facts = dict(line.split("=", 1) for line in open(facts_file).read().splitlines() if line)
top = facts["source_dir"]
def relative(folder, items):
    return {os.path.relpath(os.path.join(folder, s), top) for s in items.split(";") if s}
sources = relative(top, facts["sources"])
folder, module = facts["python_sources"].split("|")
sources |= relative(folder, module)
# Boost's switch of MSVC's automatic linking, which CMake's Boost target adds.
definitions = set(facts["definitions"].split(";")) - {"BOOST_ALL_NO_LIB"}
options = facts["options"].split(";")
standard = "-std=c++" + facts["standard"]
forbidden = {"-ffast-math", "-Ofast", "-march=native", "-mtune=native", "-ffp-contract=fast",
             "-ffp-contract=on", "-funsafe-math-optimizations", "-fassociative-math"}

compiled, faults = set(), []
for line in open(log):
    words = shlex.split(line)
    if "-c" not in words or not words[words.index("-c") + 1].endswith(".cpp"):
        continue
    source = words[words.index("-c") + 1]
    compiled.add(source)
    defined = {w[2:] for w in words if w.startswith("-D")} - {"NDEBUG"}
    if defined != definitions:
        faults.append(f"{source}: -D {sorted(defined ^ definitions)} differ from CMake's")
    missing = [o for o in options if o not in words]
    stds = [w for w in words if w.startswith("-std=")]
    bad = forbidden.intersection(words)
    if missing or not stds or stds[-1] != standard or bad:
        faults.append(f"{source}: missing {missing}, standard {stds}, forbidden {sorted(bad)}")
if compiled != sources:
    faults.append(f"sources differ from CMake's: {sorted(compiled ^ sources)}")
if faults:
    sys.exit("pip_install_test: the build is not CMake's:\n  " + "\n  ".join(faults))
EOF

# The installed package from outside the checkout: where it is, its version,
# its modules, and the tool's draws to the bit for both kernels.
check_installed() {
  (cd "$tmp/elsewhere" && "$venv_python" - "$tmp/venv" "$version" "$tool" "$tmp/y.txt" \
    "$tmp/src/python/svmh" <<'EOF'
import os, subprocess, sys
import numpy as np
import svmh

venv, version, tool, series, layer = sys.argv[1:]
here = os.path.realpath(os.path.dirname(svmh.__file__))
assert here.startswith(os.path.realpath(venv) + os.sep), f"svmh imported from {here}"
assert svmh.__version__ == version, f"version {svmh.__version__}, the project's {version}"
modules = {f for f in os.listdir(here) if f.endswith(".py")}
assert modules == {f for f in os.listdir(layer) if f.endswith(".py")}, modules
assert os.path.isfile(os.path.join(here, "py.typed")), "the package's py.typed is not installed"
y = np.loadtxt(series)
for kernel in ("single", "block"):
    out = [os.path.join(os.getcwd(), f"{kernel}.{n}.csv") for n in ("p", "h")]
    done = subprocess.run([tool, "--quiet", "--iter", "300", "--burn", "100", "--thin", "2",
                           "--seed", "7", "--kernel", kernel, "--params-out", out[0],
                           "--paths-out", out[1], series], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    p, h = svmh.sample(y, svmh.settings(y), 300, 100, 2, 7, kernel=kernel, progress=False)
    for ours, csv in zip((p, h), out):
        theirs = np.loadtxt(csv, delimiter=",", skiprows=1, ndmin=2)
        assert ours.shape == theirs.shape and np.array_equal(ours.view(np.uint64),
                                                             theirs.view(np.uint64)), \
            f"{kernel}: the installed package's draws are not the tool's ({csv})"
EOF
  )
}

# Uninstalled, the venv holds nothing of svmh and pip knows it no more.
check_uninstalled() {
  "$venv_python" -m "${pip[@]}" uninstall -y svmh >/dev/null
  local site
  site=$("$venv_python" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')
  if compgen -G "$site/svmh*" >/dev/null || "$venv_python" -m "${pip[@]}" show svmh >/dev/null 2>&1; then
    echo "pip_install_test: svmh is left in the venv after uninstalling: $(ls -d "$site"/svmh*)" >&2
    exit 1
  fi
}

check_installed || fail
check_uninstalled

"$venv_python" -m build --sdist --no-isolation --skip-dependency-check --outdir "$tmp/dist" \
  "$tmp/src" >"$tmp/sdist.log" 2>&1 || { cat "$tmp/sdist.log" >&2; exit 1; }
sdist=("$tmp"/dist/svmh-"$version".tar.gz)
"$venv_python" -m "${pip[@]}" wheel --no-build-isolation --no-index --no-deps -w "$tmp/wheels" \
  "${sdist[0]}" >"$tmp/wheel.log" 2>&1 || { cat "$tmp/wheel.log" >&2; exit 1; }
"$venv_python" -m "${pip[@]}" install --no-index "$tmp"/wheels/svmh-"$version"-*.whl >/dev/null
check_installed
check_uninstalled
echo "pip_install_test: installed from the tracked files and from their sdist's wheel, compiled as CMake compiles it; imported from the venv at version $version, its draws are the tool's; uninstalled whole"
