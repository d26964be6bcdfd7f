// The help's pages in the system's browser, for a system whose help window cannot show them.
#pragma once
#include <string>

// True when the help window can render its pages: the system's HTML engine
// is there. Under Wine that needs the engine's Gecko package, which a prefix
// made without downloads lacks (its help window would open with blank pages).
bool HelpWindowCanRender();

// The page of the help's start topic shipped beside the program (the help
// file's HTML pages), or "" when it is not there.
std::string HelpStartPage();

// Opens the start page in the system's browser; false when there is no page
// or the shell could not open it.
bool OpenHelpInBrowser(void* ownerWindow);
