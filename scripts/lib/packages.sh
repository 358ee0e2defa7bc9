# Installs the Debian packages given as arguments that are not installed yet:
# 'apt-get update' once, then one 'apt-get install'. Does nothing when all are present.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Packages every build needs: compiler, build tools, test framework.
QUENFOLD_BUILD_PACKAGES=(g++ cmake ninja-build libgtest-dev pkg-config qt6-base-dev fonts-arphic-uming)
# What the window's texts need besides its Song face: Qt's own translations, colour emoji.
QUENFOLD_BUILD_PACKAGES+=(qt6-translations-l10n fonts-noto-color-emoji)

# What quenfold-dedup needs besides Qt Core: ICU and OpenCC with its conversion data for
# --fold, help2man for its manual page.
QUENFOLD_BUILD_PACKAGES+=(libicu-dev libopencc-dev libopencc-data help2man)

# The validators of the desktop entry and the AppStream metainfo, run by the tests.
QUENFOLD_BUILD_PACKAGES+=(appstream desktop-file-utils)

# What scripts/fuzz needs beyond a build: clang with its libFuzzer and sanitizer runtimes.
QUENFOLD_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
