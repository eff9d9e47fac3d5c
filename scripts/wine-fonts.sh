#!/usr/bin/env bash
# Font substitutes for a Wine prefix that runs the tray program:
#   wine-fonts.sh            (uses $WINEPREFIX, and $WINE as the wine command)
# - "Arial" (the main window's texts) becomes Liberation Sans, its metric twin.
# - "Consola" (the tray menu's family, which Windows does not have either)
#   becomes WenQuanYi Micro Hei, which has Latin and Chinese glyphs. On Windows, GDI+ falls back to a font with
#   the glyphs a text needs; Wine's GDI+ does not, so without this the
#   Chinese menu texts of a zh-TW system would draw as boxes.
# Done once per prefix (a marker file remembers it).
set -eu
: "${WINEPREFIX:?set WINEPREFIX}"
marker=$WINEPREFIX/.trellisk-fonts-2
[ -f "$marker" ] && exit 0
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=${WINE:-wine}
key='HKCU\Software\Wine\Fonts\Replacements'
"$wine" reg add "$key" /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
"$wine" reg add "$key" /v Consola /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
# The registry reaches the prefix's files when the server ends.
wineserver -w
touch "$marker"
