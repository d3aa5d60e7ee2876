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

# The logo is drawn from its shapes at each size it ships in, never scaled from a bitmap: 360 x 74 for 96 pixels
# per inch, and twice that for screens scaled beyond it. Below, shapes are given at the 1x size:
#   cells X0 Y0 X1 Y1   a rectangle that covers the pixels X0..X1 and Y0..Y1, each pixel becoming a square of
#                       SCALE x SCALE;
#   at X Y              a point (pixel centres at whole numbers), where the same centre lands at SCALE.
scale=1
cells() {
    echo "rectangle $(($1 * scale)),$(($2 * scale)) $(($3 * scale + scale - 1)),$(($4 * scale + scale - 1))"
}
at() {
    awk -v s="$scale" -v x="$1" -v y="$2" 'BEGIN { printf "%g,%g", s * x + (s - 1) / 2, s * y + (s - 1) / 2 }'
}
times() {
    awk -v s="$scale" -v v="$1" 'BEGIN { printf "%g", s * v }'
}

# draw_logo SCALE FILE: a garage with a sectional door, then the wordmark; 8 bits per channel with alpha.
draw_logo() {
    scale=$1
    convert -size "$((360 * scale))x$((74 * scale))" xc:none \
        -fill none -stroke "$copper" -strokewidth "$(times 5)" \
        -draw "stroke-linejoin round polyline $(at 5 31) $(at 37 7) $(at 69 31)" \
        -stroke none -fill "$ink" -draw "$(cells 12 31 62 73)" \
        -fill "$door" -draw "$(cells 19 38 55 45)" -draw "$(cells 19 47 55 54)" \
                      -draw "$(cells 19 56 55 63)" -draw "$(cells 19 65 55 73)" \
        -fill "$shadow" -draw "$(cells 19 45 55 46)" -draw "$(cells 19 54 55 55)" -draw "$(cells 19 63 55 64)" \
        -font DejaVu-Sans-Bold -pointsize "$(times 43)" -kerning "$(times 4)" -fill "$ink" \
        -draw "text $(at 84 50) 'ZEMBREL'" \
        -font DejaVu-Sans -pointsize "$(times 11)" -kerning "$(times 4.2)" -fill "$copper" \
        -draw "text $(at 87 68) 'PORTES DE GARAGE'" \
        -define png:color-type=6 -define png:bit-depth=8 -define png:exclude-chunk=date,time PNG32:"$2"
}

# Qt takes the "@2x" file for screens above 100 % (see Platform::pictureForRatio).
draw_logo 1 resources/images/zembrel-logo.png
draw_logo 2 resources/images/zembrel-logo@2x.png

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
identify resources/images/zembrel-logo.png resources/images/zembrel-logo@2x.png resources/icons/ConfigurateurZembrel.ico
