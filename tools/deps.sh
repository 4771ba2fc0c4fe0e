# Installs the Debian packages the build needs, only those that are missing.
# Sourced by tools/test and tools/run.
BINGO_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache mold python3
  nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libzip-dev libpugixml-dev libcpp-httplib-dev libssl-dev libboost-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
)
# What only the tests need: a virtual display, so the end-to-end test plays the game in a window too.
BINGO_TEST_PACKAGES=(xvfb)

bingo_missing_help() {
  echo "Missing packages: $*" >&2
  echo "Install them as root:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends $*" >&2
}

# bingo_install_deps [extra packages...]
bingo_install_deps() {
  local missing=()
  for p in "${BINGO_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # A minimal Debian has no sudo, and a sudo that wants a password cannot ask without a terminal:
    # say what to run as root instead of failing on a bare sudo message.
    if ! command -v sudo >/dev/null 2>&1; then
      echo "sudo is not installed." >&2
      bingo_missing_help "${missing[@]}"
      return 1
    fi
    if ! sudo -n true 2>/dev/null && ! [ -t 0 ]; then
      # sudo says "a password is required" to everyone; only the groups tell a user who may not use it.
      if id -nG 2>/dev/null | grep -qwE 'sudo|wheel|admin'; then
        echo "sudo needs a password and there is no terminal to ask for it." >&2
      else
        echo "This user may not use sudo (it is in none of the groups sudo, wheel and admin)." >&2
      fi
      bingo_missing_help "${missing[@]}"
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  # Without a pseudo-terminal dpkg prints no progress bars, which -qq alone does not stop.
  local apt=(apt-get -qq -o Dpkg::Use-Pty=0)
  if ! "${sudo[@]}" "${apt[@]}" update || \
     ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
    bingo_missing_help "${missing[@]}"
    return 1
  fi
}
