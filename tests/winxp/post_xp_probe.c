/* A program that Windows XP cannot load: calls of Vista and later, a comctl32 call XP exports by ordinal only, and a
   subsystem version of 6.0. The import check must name each of them. */
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include <windows.h>

#include <commctrl.h>

int main(void) {
  DWORD_PTR data = 0;
  SRWLOCK lock = SRWLOCK_INIT;
  AcquireSRWLockExclusive(&lock);
  ReleaseSRWLockExclusive(&lock);
  return (int)(GetTickCount64() & 1) + GetWindowSubclass(GetDesktopWindow(), NULL, 0, &data);
}
