// The help's pages in the system's browser, for a system whose help window cannot show them.
#pragma once
#include <string>

// True when the help window can render its pages: the system's HTML engine
// loads. Under Wine the engine is the Gecko package's library (xul.dll),
// which a prefix made without downloads lacks although it has a
// system32\gecko folder (its help window would open with blank pages): the
// answer is true only when that library is found where Wine looks for it
// and loads into this process.
bool HelpWindowCanRender();
// Under Wine: the Gecko package's library is found where Wine looks for it
// (the GeckoPath setting, the prefix's gecko\<version>\wine_gecko folders,
// the distribution's packages) and loads into this process.
bool WineGeckoLoads();

// The help as the user asked for it ("Aide > Index", F1): the help window
// at `context` (0: the main window's topic) when it can render, else the
// start page in the system's browser; when neither opens, a box says so
// and names the folder of the help pages. True when help was shown.
bool ShowHelp(void* ownerWindow, int context);

// The text of that box, for the folder of the help pages.
std::string HelpUnavailableText(const std::string& folder);

// The folder that holds the help pages and the help file: the program's own.
std::string HelpFolder();

// The page of the help's start topic shipped beside the program (the help
// file's HTML pages), or "" when it is not there.
std::string HelpStartPage();

// Opens the start page in the system's browser; false when there is no page
// or neither the shell nor (under Wine) Wine's browser launcher could open it.
bool OpenHelpInBrowser(void* ownerWindow);
