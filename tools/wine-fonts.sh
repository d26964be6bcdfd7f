#!/usr/bin/env bash
# Puts the fonts that a fresh Wine prefix lacks into its Fonts folder: Marlett (package fonts-wine) draws
# the symbols of the window frames' buttons, which show as "0 1 r" without it.
# Usage: wine-fonts.sh PREFIX
set -eu
prefix=$1
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -f "$marlett" ] && [ ! -f "$fonts/marlett.ttf" ]; then cp "$marlett" "$fonts/"; fi
