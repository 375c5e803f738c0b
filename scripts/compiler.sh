# Sourced by the scripts that configure a build. Clang, where installed,
# unless the caller names a compiler in CC or CXX: it parses Qt's headers in
# two thirds of GCC's time, and its precompiled headers load lazily. GCC
# builds too. A build folder keeps the compiler it was first configured with.
if [[ -z "${CC:-}${CXX:-}" ]] && command -v clang >/dev/null && command -v clang++ >/dev/null; then
  export CC=clang CXX=clang++
fi
# A compiler cache stores what is compiled with a precompiled header only
# when told to overlook the header's defines and time stamps.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
