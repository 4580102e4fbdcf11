#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Idempotent: installs only what is missing and refreshes the package lists only when it must.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3 clang-16 lld-16
  # desktop client
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
  libgl-dev qcoro-qt6-dev fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont librlottie-dev
  # outside Markdown's reader: CommonMark with GitHub's extensions
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  # the reader's confinement: its seccomp filter
  libseccomp-dev
  # the desktop's look: X11 compositing manager (xcb), settings portal (Qt DBus ships in qt6-base-dev)
  libxcb1-dev
  # node-agent protocol
  libgrpc++-dev libgrpc-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  # WebRTC audio: webrtcbin (plugins-bad) with libnice, Opus and webrtcdsp; the device monitor and
  # pulsesrc/pulsesink; pulseaudio runs a null-sink sound server for the voice tests
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  gstreamer1.0-pulseaudio libnice-dev libopus-dev pulseaudio pulseaudio-utils
  # local media and document tools: images, EXIF, barcodes and QR codes, PDF, Chinese text, audio
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libgif-dev libwebp-dev libtiff-dev libexiv2-dev libqrencode-dev libzxing-dev
  libqpdf-dev qt6-pdf-dev libopencc-dev opencc unicode-data qt6-multimedia-dev
  # file names compared as a person reads them (case, compatibility forms, invisible characters)
  libicu-dev
  # updater
  libcurl4-openssl-dev libssl-dev openssl libarchive-dev nlohmann-json3-dev libcpp-httplib-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev python3-grpcio
  # independent checkers of what the tools write
  pngcheck gifsicle jpeginfo libimage-exiftool-perl exiv2 qpdf poppler-utils rhash zbar-tools file ffmpeg
  # libtiff's own writers of the TIFF kinds the picture tests read (tiffcp)
  libtiff-tools
  # a private session bus for the desktop-settings tests
  dbus-daemon
  # the accessibility bus and a screen reader's view of it, for the drop-down test over AT-SPI
  at-spi2-core python3-pyatspi
  # headless display for the window and screenshots
  xvfb xauth x11-utils imagemagick
)

# `install-deps.sh bench`: also the tools the benchmarks measure beside ours.
if [ "${1:-}" = "bench" ]; then
  PACKAGES+=(libvips-tools qrencode zint hyperfine img2pdf)
  PACKAGES+=(gstreamer1.0-tools)
fi
# `install-deps.sh asan`: also clang's sanitizer runtimes, for make test-asan.
if [ "${1:-}" = "asan" ]; then
  PACKAGES+=(libclang-rt-16-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists; an old list may not know a package.
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
