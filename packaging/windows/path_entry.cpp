// path_entry.exe: adds a folder to the PATH of every user, or takes it out,
// for star290's installer and uninstaller. The installer's own strings stop
// at 1024 characters, and many a PATH is longer: cut there, it would be
// written back cut.
//
//   path_entry add "C:\Program Files\star290"
//   path_entry remove "C:\Program Files\star290"
//
// Exit codes: 0 done (nothing to do included), 1 the PATH could not be read
// or written, 2 bad usage. Every other entry of the PATH stays as it was
// written, and so does the kind of its value (with %VARIABLES% unexpanded).
#include <windows.h>

#include <cwchar>
#include <string>

#include "path_list.h"

namespace {

constexpr const wchar_t* environment_key =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

int change_path(bool add, const std::wstring& dir) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, environment_key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS)
    return 1;
  DWORD type = REG_EXPAND_SZ;
  DWORD bytes = 0;
  std::wstring list;
  LSTATUS status = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes);
  if (status == ERROR_SUCCESS) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      RegCloseKey(key);
      return 1;
    }
    list.resize(bytes / sizeof(wchar_t) + 1);
    status = RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(list.data()),
                              &bytes);
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return 1;
    }
    list.resize(std::wcslen(list.c_str()));  // the value ends in its null, or not
  } else if (status != ERROR_FILE_NOT_FOUND) {
    RegCloseKey(key);
    return 1;
  }
  const std::wstring changed =
      add ? star290::setup::with_entry(list, dir) : star290::setup::without_entry(list, dir);
  if (changed == list) {
    RegCloseKey(key);
    return 0;
  }
  status = RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(changed.c_str()),
                          static_cast<DWORD>((changed.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return 1;
  // Explorer, and the consoles it starts from now on, read the PATH again.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring what = argv[1];
  if (what != L"add" && what != L"remove") return 2;
  return change_path(what == L"add", argv[2]);
}
