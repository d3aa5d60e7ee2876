#!/usr/bin/env bash
# ConfigurateurZembrel: draws the logo and the program icon into resources/ (ImageMagick, DejaVu fonts).
# SPDX-License-Identifier: MIT
# The pictures are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."

ink='#2f3a45'      # slate: the wordmark
copper='#b8692b'   # the roof line
door='#8e9aa6'     # door panels
shadow='#5d6873'

# 360 x 74, 8 bits per channel with alpha: a garage with a sectional door, then the wordmark.
convert -size 360x74 xc:none \
    -fill none -stroke "$copper" -strokewidth 5 -draw 'stroke-linejoin round polyline 5,31 37,7 69,31' \
    -stroke none -fill "$ink" -draw 'rectangle 12,31 62,73' \
    -fill "$door" -draw 'rectangle 19,38 55,45' -draw 'rectangle 19,47 55,54' \
                  -draw 'rectangle 19,56 55,63' -draw 'rectangle 19,65 55,73' \
    -fill "$shadow" -draw 'rectangle 19,45 55,46' -draw 'rectangle 19,54 55,55' -draw 'rectangle 19,63 55,64' \
    -font DejaVu-Sans-Bold -pointsize 43 -kerning 4 -fill "$ink" -draw "text 84,50 'ZEMBREL'" \
    -font DejaVu-Sans -pointsize 11 -kerning 4.2 -fill "$copper" -draw "text 87,68 'PORTES DE GARAGE'" \
    -define png:color-type=6 -define png:bit-depth=8 -define png:exclude-chunk=date,time PNG32:resources/images/zembrel-logo.png

# The icon: the garage alone on a rounded slate tile, in the sizes Windows asks for.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
    -fill "$ink" -draw 'roundrectangle 8,8 247,247 36,36' \
    -fill none -stroke "$copper" -strokewidth 16 -draw 'stroke-linejoin round polyline 40,112 128,44 216,112' \
    -stroke none -fill "$door" -draw 'rectangle 68,120 188,148' -draw 'rectangle 68,154 188,182' \
                                -draw 'rectangle 68,188 188,216' \
    -define png:exclude-chunk=date,time PNG32:"$tmp/icon.png"
convert "$tmp/icon.png" -define icon:auto-resize=256,48,32,16 resources/icons/ConfigurateurZembrel.ico
identify resources/images/zembrel-logo.png resources/icons/ConfigurateurZembrel.ico
