/* Identifiers of the resources compiled into the program (shared by kelvane.rc and the C++ code). */
#ifndef KELVANE_RES_RESOURCE_H
#define KELVANE_RES_RESOURCE_H

/* The program's icon: the first icon group, so the shell shows it for the file. */
#define KV_IDI_KELVANE 1
/* The main window's picture: fills the 144 x 153 drop panel. */
#define KV_IDB_KELVANE 101
/* The About box's picture: 105 x 129. */
#define KV_IDB_ABOUT 102
/* The installer window's picture: 113 x 137, with the same plain band as the About
   picture below y = 93. */
#define KV_IDB_INSTALL 103
/* Colour (0x00BBGGRR) of the plain band at the bottom of the About picture, below
   y = 92, on which the About box writes the maker's texts (and the installer window
   on its own picture). */
#define KV_ABOUT_BAND_COLOR 0xDCEEF4

#endif
