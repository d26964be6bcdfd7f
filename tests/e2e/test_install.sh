#!/usr/bin/env bash
# End to end: the distribution of `make dist` installed and uninstalled in a fresh Wine
# prefix. Kelvane.exe -install from dist/, the install button; then the registered
# uninstall command, whose temp copy opens the uninstaller window, and its button.
# Screenshots of the window in both languages and both modes go to build/artifacts/; the
# uninstaller opens in the language chosen at the installation (English here).
# KELVANE_E2E_INSTALL_NAME and KELVANE_E2E_INSTALL_PREFIX give a run its own work folder
# and prefix (the prefix is made afresh on every run).
set -u
export KELVANE_E2E_PREFIX=${KELVANE_E2E_INSTALL_PREFIX:-$(cd "$(dirname "$0")/../.." && pwd)/build/wineprefix-e2e-install}
export KELVANE_E2E_FRESH=1
source "$(dirname "$0")/lib.sh"
e2e_init "${KELVANE_E2E_INSTALL_NAME:-install}"

# ---- the distribution
e2e_make_dist
for f in Kelvane.exe install.ini; do
  [ -f "$DIST/$f" ] || e2e_fail "dist/$f missing"
done
ls "$DIST"/kelvane-*.zip >/dev/null 2>&1 || e2e_fail "no zip in dist/"
HAS_CHM=0
[ -f "$DIST/kelvane.chm" ] && HAS_CHM=1

# The user's language: French, so that the window opens in French.
e2e_french_user

PRODUCT_KEY='HKLM\Software\Varnix\Kelvane'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnixKelvane'
C=$WINEPREFIX/drive_c

# ---- installation
e2e_start_clicker
E2E_MAIN_CAPTION=Installation
cd "$DIST" || e2e_fail "no folder $DIST"
e2e_start install Kelvane.exe -install
cd "$E2E_ROOT" || e2e_fail "no folder $E2E_ROOT"
e2e_wait_window Installation 60
e2e_handle_boxes false 'Bienvenue dans l.installation de Kelvane' 30 Installation
e2e_screenshot install-window-fr Installation
e2e_clicker click Installation English || e2e_fail "no English radio button"
e2e_handle_boxes false 'Folders' 20 Installation
e2e_screenshot install-window-en Installation
e2e_clicker click Installation Install || e2e_fail "no Install button"
e2e_handle_boxes false 'Installation finished' 60 Installation
texts=$(e2e_texts Installation)
echo "$texts" >"$E2E_WORK/install-texts.txt"
echo "$texts" | grep -q 'Installation terminée' || e2e_fail "no French closing line"
e2e_screenshot install-window-done Installation

# What the installation made (a 32-bit program: "Program Files (x86)", the 32-bit registry view).
INSTALL_DIR=
for d in "$C/Program Files (x86)/Kelvane" "$C/Program Files/Kelvane"; do
  [ -f "$d/Kelvane.exe" ] && INSTALL_DIR=$d && break
done
[ -n "$INSTALL_DIR" ] || e2e_fail "Kelvane.exe not installed under Program Files"
cmp -s "$INSTALL_DIR/Kelvane.exe" "$DIST/Kelvane.exe" || e2e_fail "the installed Kelvane.exe differs"
cmp -s "$INSTALL_DIR/install.ini" "$DIST/install.ini" || e2e_fail "the installed install.ini differs"
if [ $HAS_CHM -eq 1 ]; then
  cmp -s "$INSTALL_DIR/kelvane.chm" "$DIST/kelvane.chm" || e2e_fail "the installed kelvane.chm differs"
fi
LNK=$(find "$C" -path '*Start Menu/Programs/Kelvane/Kelvane.lnk' 2>/dev/null | head -n 1)
[ -n "$LNK" ] || e2e_fail "no Start-menu shortcut Kelvane.lnk"
MENU_DIR=$(dirname "$LNK")
# The Send To shortcut: files sent to it start the program with them as arguments.
SENDTO_LNK=$(find "$C/users" -path '*/SendTo/Kelvane (disquette A:).lnk' 2>/dev/null | head -n 1)
[ -n "$SENDTO_LNK" ] || e2e_fail "no Send To shortcut \"Kelvane (disquette A:).lnk\""
grep -qa 'Kelvane.exe' "$SENDTO_LNK" || e2e_fail "the Send To shortcut does not start Kelvane.exe"
reg32_exists "$PRODUCT_KEY" || e2e_fail "no product key"
product=$(reg32 "$PRODUCT_KEY")
echo "$product" >"$E2E_WORK/product-key.txt"
echo "$product" | grep -qE 'Program +REG_SZ +C:\\Program Files( \(x86\))?\\Kelvane$' || e2e_fail "product key: $product"
echo "$product" | grep -qE 'Version +REG_SZ +Version=' || e2e_fail "product key without Version: $product"
# The installer's "Version" text is the version resource's; the zip is named with the same version.
VERSION=$(echo "$product" | sed -n 's/^ *Version *REG_SZ *Version=//p')
[ -f "$DIST/kelvane-$VERSION.zip" ] || e2e_fail "the zip is not named for the installed version $VERSION: $(ls "$DIST")"
echo "$product" | grep -qE 'French +REG_DWORD +0x0' || e2e_fail "product key: French should be 0 (English chosen)"
uninstall=$(reg32 "$UNINSTALL_KEY")
echo "$uninstall" >"$E2E_WORK/uninstall-key.txt"
echo "$uninstall" | grep -q 'DisplayName    REG_SZ    Kelvane - Varnix' || e2e_fail "uninstall key: $uninstall"
# What the control panel shows: the version (the same as the Version value), the maker, the icon and the size.
for want in "DisplayVersion +REG_SZ +$VERSION\$" 'Publisher +REG_SZ +Varnix$' \
  'DisplayIcon +REG_SZ +C:\\Program Files( \(x86\))?\\Kelvane\\Kelvane\.exe$' 'EstimatedSize +REG_DWORD +0x[0-9a-f]+$' \
  'NoModify +REG_DWORD +0x1$' 'NoRepair +REG_DWORD +0x1$'; do
  echo "$uninstall" | grep -qE "$want" || e2e_fail "uninstall key without $want: $uninstall"
done
size_kb=$(( $(echo "$uninstall" | sed -n 's/^ *EstimatedSize *REG_DWORD *//p') ))
files_kb=$(( ($(cat "$INSTALL_DIR"/* | wc -c) + 1023) / 1024 ))
[ "$size_kb" -eq "$files_kb" ] || e2e_fail "EstimatedSize $size_kb KB, the installed files $files_kb KB"
COMMAND=$(echo "$uninstall" | sed -n 's/^ *UninstallString *REG_SZ *//p')
[[ "$COMMAND" =~ ^\"(.*\\Kelvane\.exe)\"\ -uninstall$ ]] || e2e_fail "UninstallString: $COMMAND"
UNINSTALL_EXE=${BASH_REMATCH[1]}
e2e_log "installed in $INSTALL_DIR; uninstall command: $COMMAND"

e2e_clicker click Installation Quit || e2e_fail "no Quit button"
timeout 30 wine "$E2E_CLICKER" gone Installation 20 || e2e_fail "the installer window did not close"

# The main window's preferences of this user, as the program keeps them.
timeout 60 wine reg add 'HKCU\Software\varnix\Kelvane' /v TailleHistorique /t REG_DWORD /d 1 /f /reg:32 >/dev/null 2>&1
reg32_exists 'HKCU\Software\varnix\Kelvane' || e2e_fail "could not make the user's preferences key"

# ---- uninstallation: the registered command, as the control panel starts it
E2E_MAIN_CAPTION=Desinstallation
e2e_start uninstall "$UNINSTALL_EXE" -uninstall
e2e_wait_window Desinstallation 60
# English was chosen at the installation: the uninstaller speaks it, on a French system.
e2e_handle_boxes false 'The installed files of the installation folder' 30 Desinstallation
e2e_texts Desinstallation | grep -qx 'Uninstall' || e2e_fail "the uninstaller did not open in English"
e2e_texts Desinstallation | grep -q 'your own files in that folder stay' || e2e_fail "the uninstaller does not say the user's files stay"
e2e_screenshot uninstall-window-en Desinstallation
e2e_clicker click Desinstallation Uninstall || e2e_fail "no Uninstall button"
e2e_handle_boxes false 'Uninstall finished' 60 Desinstallation
texts=$(e2e_texts Desinstallation)
echo "$texts" >"$E2E_WORK/uninstall-texts.txt"
echo "$texts" | grep -q 'Desinstallation Terminée$' || e2e_fail "the French memo does not end with Desinstallation Terminée"
echo "$texts" | grep -q 'Kelvane.exe$' || e2e_fail "no line for the removed Kelvane.exe"
e2e_screenshot uninstall-window-done Desinstallation

[ ! -e "$INSTALL_DIR" ] || e2e_fail "the install folder is still there: $(ls -A "$INSTALL_DIR")"
[ ! -e "$LNK" ] || e2e_fail "the shortcut is still there"
[ ! -e "$SENDTO_LNK" ] || e2e_fail "the Send To shortcut is still there"
[ ! -e "$MENU_DIR" ] || e2e_fail "the menu folder is still there"
reg32_exists "$PRODUCT_KEY" && e2e_fail "the product key is still there"
reg32_exists "$UNINSTALL_KEY" && e2e_fail "the uninstall key is still there"
reg32_exists 'HKLM\Software\Varnix' && e2e_fail "the maker's key is left empty"
reg32_exists 'HKCU\Software\varnix\Kelvane' && e2e_fail "the user's preferences key is still there"
TEMPDIR=$(find "$C/users" -maxdepth 3 -type d -iname temp | head -n 1)
[ -f "$TEMPDIR/Kelvane.exe" ] && [ -f "$TEMPDIR/install.ini" ] || e2e_fail "no temp copy of Kelvane.exe and install.ini"

e2e_clicker click Desinstallation Quit || e2e_fail "no Quit button"
timeout 30 wine "$E2E_CLICKER" gone Desinstallation 20 || e2e_fail "the uninstaller window did not close"
e2e_log "installed and uninstalled; screenshots in $E2E_ARTIFACTS"
