#!/usr/bin/env bash
# End to end: the installer never touches what is not its own, in a fresh Wine prefix.
#  - an empty Menu field at installation: refused in red, nothing written (no key, no
#    shortcut at a drive root);
#  - the company label shows on the installer window's picture (a screenshot);
#  - a product key edited to Program=C:\windows, then the uninstaller: refused in red,
#    every file of C:\windows still there byte for byte;
#  - install and menu folders without a drive ("/windows", "\\Kelvane") or of the system
#    (C:\windows, the Desktop) typed into the installer: refused in red, nothing written, every
#    file of C:\windows as it was (size, time of change, inode);
#  - the product key edited to Program=/windows, Menu=/windows or Menu=C:\windows: refused;
#  - the uninstaller started while Kelvane runs: refused in red, nothing removed;
#  - a file of the user left in the install folder survives the real uninstallation,
#    which says so; the uninstaller speaks French, the language chosen at the installation.
# Screenshots go to build/artifacts/. KELVANE_E2E_GUARDS_NAME and KELVANE_E2E_GUARDS_PREFIX
# give a run its own work folder and prefix (the prefix is made afresh on every run).
set -u
export KELVANE_E2E_PREFIX=${KELVANE_E2E_GUARDS_PREFIX:-$(cd "$(dirname "$0")/../.." && pwd)/build/wineprefix-e2e-guards}
export KELVANE_E2E_FRESH=1
source "$(dirname "$0")/lib.sh"
e2e_init "${KELVANE_E2E_GUARDS_NAME:-install-guards}"

e2e_make_dist
[ -f "$DIST/Kelvane.exe" ] && [ -f "$DIST/install.ini" ] || e2e_fail "dist/ is incomplete"

e2e_french_user
PRODUCT_KEY='HKLM\Software\Varnix\Kelvane'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnixKelvane'
C=$WINEPREFIX/drive_c
# Every file of C:\windows with its size, time of change and inode (what a "/windows" taken from the Linux
# root would hit too): a file written, replaced, added or removed changes the list. The refused
# uninstallation of Program=C:\windows below compares every byte as well.
windows_state() { (cd "$C/windows" && find . -type f -printf '%P\t%s\t%T@\t%i\n' | LC_ALL=C sort) >"$1"; }
windows_unchanged() {
  windows_state "$E2E_WORK/windows-state-now.txt"
  diff "$1" "$E2E_WORK/windows-state-now.txt" >"$E2E_WORK/windows-state-diff.txt" ||
    e2e_fail "$2: files of C:\\windows changed, came or went: $(head -n 20 "$E2E_WORK/windows-state-diff.txt")"
  [ ! -e "$C/windows/Kelvane.exe" ] && [ ! -e "$C/windows/Kelvane.lnk" ] && [ ! -e /windows/Kelvane.exe ] ||
    e2e_fail "$2: Kelvane was written into a windows folder"
}

# Pixels of exactly one colour in a picture.
count_colour() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null; }
# Takes screenshots of the window until one shows at least <min> pixels of <colour>.
screenshot_with() {
  local name=$1 caption=$2 colour=$3 min=$4 n=0
  for _ in $(seq 1 50); do
    e2e_screenshot "$name" "$caption" >/dev/null
    n=$(count_colour "$E2E_ARTIFACTS/$name.png" "$colour")
    [ "${n:-0}" -ge "$min" ] && { e2e_log "screenshot $name: $n pixels of $colour"; return 0; }
    sleep 0.2
  done
  e2e_fail "the screenshot $name shows $n pixels of $colour (at least $min expected)"
}

e2e_start_clicker
cd "$DIST" || e2e_fail "no folder $DIST"

# ---- an empty Menu field: refused before anything is written
E2E_MAIN_CAPTION=Installation
e2e_start install-empty-menu Kelvane.exe -install
e2e_wait_window Installation 60
e2e_handle_boxes false 'Bienvenue dans l.installation de Kelvane' 30 Installation
# The company label "VARNIX" in maroon on the picture's band.
screenshot_with install-company-label Installation '#800000' 20
MENU=$(e2e_texts Installation | grep -E '\\Kelvane$' | grep -v 'Program Files' | head -n 1)
[ -n "$MENU" ] || e2e_fail "no Menu field in the installer window"
e2e_clicker settext Installation "$MENU" "" || e2e_fail "could not empty the Menu field"
e2e_clicker click Installation Installer || e2e_fail "no Installer button"
e2e_handle_boxes false 'impossible de créer le raccourcis' 60 Installation
texts=$(e2e_texts Installation)
echo "$texts" >"$E2E_WORK/empty-menu-texts.txt"
echo "$texts" | grep -q 'Installation terminée' && e2e_fail "an empty Menu field was installed"
screenshot_with install-empty-menu-refused Installation '#FF0000' 2000
for root in "$C" "$WINEPREFIX/dosdevices/z:" ; do
  [ ! -e "$root/Kelvane.lnk" ] || e2e_fail "a shortcut was written at the root $root"
done
[ ! -e "$C/Program Files (x86)/Kelvane" ] && [ ! -e "$C/Program Files/Kelvane" ] || e2e_fail "the install folder was made"
reg32_exists "$PRODUCT_KEY" && e2e_fail "the product key was written"
reg32_exists "$UNINSTALL_KEY" && e2e_fail "the uninstall key was written"
e2e_clicker click Installation Quitter || e2e_fail "no Quitter button"
timeout 30 wine "$E2E_CLICKER" gone Installation 20 || e2e_fail "the installer window did not close"

# ---- folders without a drive, or of the system, typed into the installer: refused, nothing written
windows_state "$E2E_WORK/windows-state-before.txt"
DESKTOP=$(timeout 60 wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Desktop 2>/dev/null | tr -d '\r' | sed -n 's/^ *Desktop *REG_SZ *//p')
[ -n "$DESKTOP" ] || DESKTOP='C:\users\Public\Desktop'
n=0
while IFS='|' read -r field value expected; do
  n=$((n + 1))
  e2e_start "install-refused-$n" Kelvane.exe -install
  e2e_wait_window Installation 60
  e2e_handle_boxes false 'Bienvenue dans l.installation de Kelvane' 30 Installation
  texts=$(e2e_texts Installation)
  if [ "$field" = install ]; then
    old=$(echo "$texts" | grep -E '\\Kelvane$' | grep 'Program Files' | head -n 1)
  else
    old=$(echo "$texts" | grep -E '\\Kelvane$' | grep -v 'Program Files' | head -n 1)
  fi
  [ -n "$old" ] || e2e_fail "no $field field in the installer window"
  e2e_clicker settext Installation "$old" "$value" || e2e_fail "could not set the $field field to $value"
  e2e_clicker click Installation Installer || e2e_fail "no Installer button"
  e2e_handle_boxes false "$expected" 60 Installation
  texts=$(e2e_texts Installation)
  echo "$texts" >"$E2E_WORK/refused-$n-texts.txt"
  echo "$texts" | grep -q 'Installation terminée' && e2e_fail "the $field folder $value was installed"
  [ $n -eq 1 ] && screenshot_with install-slash-windows-refused Installation '#FF0000' 2000
  e2e_clicker click Installation Quitter || e2e_fail "no Quitter button"
  timeout 30 wine "$E2E_CLICKER" gone Installation 20 || e2e_fail "the installer window did not close"
  windows_unchanged "$E2E_WORK/windows-state-before.txt" "$field folder $value"
  reg32_exists "$PRODUCT_KEY" && e2e_fail "$field folder $value: the product key was written"
  reg32_exists "$UNINSTALL_KEY" && e2e_fail "$field folder $value: the uninstall key was written"
  [ ! -e "$C/Program Files (x86)/Kelvane" ] && [ ! -e "$C/Program Files/Kelvane" ] ||
    e2e_fail "$field folder $value: the install folder was made"
  e2e_log "$field folder $value refused"
done <<EOF_CASES
install|/windows|impossible d.ouvrir /windows en ecriture
install|/Program Files/Kelvane|impossible d.ouvrir /Program Files/Kelvane en ecriture
install|\\Kelvane|impossible d.ouvrir .Kelvane en ecriture
install|C:\\windows|impossible d.ouvrir C:.windows en ecriture
menu|/windows|impossible de créer le raccourcis /windows
menu|C:\\windows|impossible de créer le raccourcis C:.windows
menu|\\Kelvane|impossible de créer le raccourcis .Kelvane
menu|$DESKTOP|impossible de créer le raccourcis
EOF_CASES
[ -z "$(find "$C" -maxdepth 1 -iname 'Kelvane*')" ] || e2e_fail "something of Kelvane at the root of C:"

# ---- a normal installation
e2e_start install Kelvane.exe -install
e2e_wait_window Installation 60
e2e_handle_boxes false 'Bienvenue dans l.installation de Kelvane' 30 Installation
e2e_clicker click Installation Installer || e2e_fail "no Installer button"
e2e_handle_boxes false 'Installation terminée' 60 Installation
e2e_clicker click Installation Quitter || e2e_fail "no Quitter button"
timeout 30 wine "$E2E_CLICKER" gone Installation 20 || e2e_fail "the installer window did not close"
cd "$E2E_ROOT" || e2e_fail "no folder $E2E_ROOT"
INSTALL_DIR=
for d in "$C/Program Files (x86)/Kelvane" "$C/Program Files/Kelvane"; do
  [ -f "$d/Kelvane.exe" ] && INSTALL_DIR=$d && break
done
[ -n "$INSTALL_DIR" ] || e2e_fail "Kelvane.exe not installed under Program Files"
PROGRAM=$(reg32 "$PRODUCT_KEY" | sed -n 's/^ *Program *REG_SZ *//p')
[ -n "$PROGRAM" ] || e2e_fail "no Program value in the product key"
COMMAND=$(reg32 "$UNINSTALL_KEY" | sed -n 's/^ *UninstallString *REG_SZ *//p')
[[ "$COMMAND" =~ ^\"(.*\\Kelvane\.exe)\"\ -uninstall$ ]] || e2e_fail "UninstallString: $COMMAND"
UNINSTALL_EXE=${BASH_REMATCH[1]}
# A file of the user beside the program's.
printf 'mes notes, à garder\r\n' >"$E2E_WORK/mes notes.txt"
cp "$E2E_WORK/mes notes.txt" "$INSTALL_DIR/mes notes.txt"

# ---- the product key edited to the Windows folder: the uninstaller refuses
(cd "$C/windows" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$E2E_WORK/windows-before.txt"
[ -s "$E2E_WORK/windows-before.txt" ] || e2e_fail "no file listed in C:\\windows"
timeout 60 wine reg add "$PRODUCT_KEY" /v Program /d 'C:\windows' /f /reg:32 >/dev/null 2>&1 ||
  e2e_fail "could not edit the product key"
E2E_MAIN_CAPTION=Desinstallation
e2e_start uninstall-windows "$UNINSTALL_EXE" -uninstall
e2e_wait_window Desinstallation 60
e2e_handle_boxes false 'Vous allez desinstaller Kelvane' 30 Desinstallation
e2e_clicker click Desinstallation Desinstaller || e2e_fail "no Desinstaller button"
e2e_handle_boxes false 'impossible de détruire C:\\windows' 60 Desinstallation
texts=$(e2e_texts Desinstallation)
echo "$texts" >"$E2E_WORK/uninstall-windows-texts.txt"
echo "$texts" | grep -q 'Desinstallation Terminée' && e2e_fail "the uninstallation of C:\\windows went on"
screenshot_with uninstall-windows-refused Desinstallation '#FF0000' 2000
e2e_clicker click Desinstallation Quitter || e2e_fail "no Quitter button"
timeout 30 wine "$E2E_CLICKER" gone Desinstallation 20 || e2e_fail "the uninstaller window did not close"
(cd "$C/windows" && sha256sum --quiet -c "$E2E_WORK/windows-before.txt") >"$E2E_WORK/windows-check.txt" 2>&1 ||
  e2e_fail "files of C:\\windows changed or went: $(head -n 20 "$E2E_WORK/windows-check.txt")"
[ -f "$INSTALL_DIR/Kelvane.exe" ] || e2e_fail "the refused uninstallation deleted the program"
reg32_exists "$UNINSTALL_KEY" || e2e_fail "the refused uninstallation removed the uninstall key"

# ---- Program or Menu without a drive, or the Windows folder as the menu: refused as well
MENU_VALUE=$(reg32 "$PRODUCT_KEY" | sed -n 's/^ *Menu *REG_SZ *//p')
windows_state "$E2E_WORK/windows-state-installed.txt"
n=0
while IFS='|' read -r name value; do
  n=$((n + 1))
  timeout 60 wine reg add "$PRODUCT_KEY" /v Program /d "$PROGRAM" /f /reg:32 >/dev/null 2>&1 &&
    timeout 60 wine reg add "$PRODUCT_KEY" /v Menu /d "$MENU_VALUE" /f /reg:32 >/dev/null 2>&1 &&
    timeout 60 wine reg add "$PRODUCT_KEY" /v "$name" /d "$value" /f /reg:32 >/dev/null 2>&1 ||
    e2e_fail "could not edit the product key"
  e2e_start "uninstall-refused-$n" "$UNINSTALL_EXE" -uninstall
  e2e_wait_window Desinstallation 60
  e2e_handle_boxes false 'Vous allez desinstaller Kelvane' 30 Desinstallation
  e2e_clicker click Desinstallation Desinstaller || e2e_fail "no Desinstaller button"
  e2e_handle_boxes false 'impossible de détruire' 60 Desinstallation
  texts=$(e2e_texts Desinstallation)
  echo "$texts" >"$E2E_WORK/uninstall-refused-$n-texts.txt"
  echo "$texts" | grep -q 'Desinstallation Terminée' && e2e_fail "$name=$value: the uninstallation went on"
  e2e_clicker click Desinstallation Quitter || e2e_fail "no Quitter button"
  timeout 30 wine "$E2E_CLICKER" gone Desinstallation 20 || e2e_fail "the uninstaller window did not close"
  windows_unchanged "$E2E_WORK/windows-state-installed.txt" "$name=$value"
  [ -f "$INSTALL_DIR/Kelvane.exe" ] || e2e_fail "$name=$value: the refused uninstallation deleted the program"
  reg32_exists "$UNINSTALL_KEY" || e2e_fail "$name=$value: the refused uninstallation removed the uninstall key"
  e2e_log "uninstall with $name=$value refused"
done <<EOF_CASES
Program|/windows
Program|/windows/system32
Menu|/windows
Menu|C:\\windows
EOF_CASES

# ---- the key mended: the uninstaller refuses while Kelvane runs
timeout 60 wine reg add "$PRODUCT_KEY" /v Program /d "$PROGRAM" /f /reg:32 >/dev/null 2>&1 &&
  timeout 60 wine reg add "$PRODUCT_KEY" /v Menu /d "$MENU_VALUE" /f /reg:32 >/dev/null 2>&1 ||
  e2e_fail "could not mend the product key"
E2E_MAIN_CAPTION=Kelvane
e2e_start running "$INSTALL_DIR/Kelvane.exe"
e2e_wait_window Kelvane 60
E2E_MAIN_CAPTION=Desinstallation
e2e_start uninstall-running "$UNINSTALL_EXE" -uninstall
e2e_wait_window Desinstallation 60
e2e_handle_boxes false 'Vous allez desinstaller Kelvane' 30 Desinstallation
e2e_clicker click Desinstallation Desinstaller || e2e_fail "no Desinstaller button"
e2e_handle_boxes false "Kelvane est en cours d.exécution : le fermer puis recommencer" 60 Desinstallation
texts=$(e2e_texts Desinstallation)
echo "$texts" >"$E2E_WORK/uninstall-running-texts.txt"
echo "$texts" | grep -q 'Desinstallation Terminée' && e2e_fail "the uninstallation went on while Kelvane ran"
screenshot_with uninstall-while-running-refused Desinstallation '#FF0000' 2000
e2e_clicker click Desinstallation Quitter || e2e_fail "no Quitter button"
timeout 30 wine "$E2E_CLICKER" gone Desinstallation 20 || e2e_fail "the uninstaller window did not close"
[ -f "$INSTALL_DIR/Kelvane.exe" ] && [ -f "$INSTALL_DIR/install.ini" ] ||
  e2e_fail "the uninstaller deleted files while Kelvane ran"
reg32_exists "$UNINSTALL_KEY" || e2e_fail "the uninstaller removed the uninstall key while Kelvane ran"
reg32_exists "$PRODUCT_KEY" || e2e_fail "the uninstaller removed the product key while Kelvane ran"
e2e_clicker close Kelvane || e2e_fail "could not close Kelvane"
timeout 30 wine "$E2E_CLICKER" gone Kelvane 20 || e2e_fail "Kelvane did not end"
e2e_start uninstall "$UNINSTALL_EXE" -uninstall
e2e_wait_window Desinstallation 60
e2e_handle_boxes false 'Vous allez desinstaller Kelvane' 30 Desinstallation
# French was the language at the installation: the uninstaller opens in French.
e2e_texts Desinstallation | grep -qx 'Desinstaller' || e2e_fail "the uninstaller did not open in French"
e2e_screenshot uninstall-window-fr Desinstallation
e2e_clicker click Desinstallation Desinstaller || e2e_fail "no Desinstaller button"
e2e_handle_boxes false 'Desinstallation Terminée' 60 Desinstallation
texts=$(e2e_texts Desinstallation)
echo "$texts" >"$E2E_WORK/uninstall-texts.txt"
echo "$texts" | grep -q 'Kelvane.exe$' || e2e_fail "no line for the removed Kelvane.exe"
echo "$texts" | grep -q 'conservé .*mes notes.txt (pas installé)' || e2e_fail "no line for the kept file of the user"
screenshot_with uninstall-keeps-user-file Desinstallation '#00FF00' 2000
cmp -s "$INSTALL_DIR/mes notes.txt" "$E2E_WORK/mes notes.txt" ||
  e2e_fail "the user's file did not survive the uninstallation"
for f in Kelvane.exe install.ini; do
  [ ! -e "$INSTALL_DIR/$f" ] || e2e_fail "$f is still in the install folder"
done
reg32_exists "$PRODUCT_KEY" && e2e_fail "the product key is still there"
e2e_clicker click Desinstallation Quitter || e2e_fail "no Quitter button"
timeout 30 wine "$E2E_CLICKER" gone Desinstallation 20 || e2e_fail "the uninstaller window did not close"
e2e_log "refusals and kept files as they should be; screenshots in $E2E_ARTIFACTS"
