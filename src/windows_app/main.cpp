// star290-gui.exe: the conversion window for Windows.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <objbase.h>

#include "platform/memory.h"
#include "windows_app/main_form.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  star290::give_large_blocks_back();
  // The folder chooser is a COM object, and Explorer is reached through the shell.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  int exit_code = 0;
  {
    star290::windows_app::main_form Main_form(instance);
    Main_form.show(show_command);
    MSG message;
    // Until the window has gone: closed, or the program ended at once.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Main_form.dispatch(message);
    exit_code = message.message == WM_QUIT ? static_cast<int>(message.wParam) : 1;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return exit_code;
}
