// The self-installer's look at the command line, made before the main window exists.
#pragma once

// True when the command line holds an installer switch; the installer then
// has created its own window (or started its temporary copy) and the main
// window must not be created.
bool InstallerCheck();
