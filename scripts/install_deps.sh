#!/usr/bin/env bash
# Installs the Debian packages that building and testing svmh need, when any
# is missing. Runs apt-get as root, or through sudo for another user. The
# Octave plots name DejaVu Sans (fonts-dejavu-core) for gnuplot, and Octave
# itself wants FreeSans (fonts-freefont-otf); the plots are written by
# gnuplot's cairo terminal, so no Ghostscript is needed. Slurm's daemons are
# installed for the test that starts a one-node cluster; installing them
# starts none.
set -euo pipefail
packages=(cmake make g++ libarmadillo-dev libboost-dev libgtest-dev octave liboctave-dev gnuplot-nox fonts-freefont-otf fonts-dejavu-core
  clang libclang-rt-14-dev libbenchmark-dev octave-parallel parallel slurmctld slurmd slurm-client
  pybind11-dev python3-dev python3-numpy python3-pytest python3-xarray python3-pandas python3-netcdf4 python3-matplotlib
  python3-tqdm help2man man-db)
# `pip install --no-build-isolation` into a venv of Debian's python3 with no
# package index: Debian's setuptools, wheel and pybind11 build the package, and
# build makes its sdist.
packages+=(python3-venv python3-setuptools python3-wheel python3-pybind11 python3-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "svmh: installing ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
