// The self-installer's command-line check (no installer modes yet).
#include "install/installer_check.h"

bool InstallerCheck() { return false; }
