# Sourced by the tools: installs Debian packages that are missing.
need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]} (run as root to install them)" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ZORBANT_JOBS caps the parallel jobs on a shared machine.
jobs() { echo "${ZORBANT_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# The project's version, as CMake's project() gives it.
project_version() { sed -n 's/^project(zorbant VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt; }
