// The self-installer's look at the command line, made before the main window exists.
#pragma once

namespace install {

// True when the first command-line argument is an installer switch: with
// "-install" or "-uninstall2" the installer window has been created as the
// application's main form; with "-uninstall" the executable and install.ini
// were copied to the temporary folder and the copy started (the process then
// ends), or a box told why not. False otherwise: the floppy tool starts.
bool InstallerCheck();

// The bootstrap of "-uninstall" on its own: copies the executable and the
// install.ini beside it into the temporary folder and starts the copy with
// "-uninstall2". Returns only when the copy could not be started or a copy
// failed (after its message box); after a successful start the process ends
// with exit code 0.
void UninstallBootstrap();

}  // namespace install
