/*
 * Wraps the message boxes, folder chooser and shell calls behind the window, converting between
 * the program's UTF-8 strings and the wide strings Windows takes. The plain boxes go through
 * message_box; the completion box tries a task dialog first and falls back to message_box.
 * choose_folder creates a COM object, so COM must already be initialised on the calling thread.
 * Nothing is kept between calls, and failures come back as false, an empty text or no value.
 */
#include "windows_app/desktop.h"

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <memory>

#include "io/path_text.h"

namespace star290::windows_app {
namespace {

// The id of the completion box's "Open folder" button.
constexpr int open_folder_button = 100;

// Gives back the reference a COM call handed out. unique_ptr calls it only for a pointer that is
// not null, so it needs no test of its own.
struct com_release {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using com_ptr = std::unique_ptr<T, com_release>;

// The box's text and, after an empty line, its details.
std::wstring box_content(const window::box_text& box) {
  std::string content = box.text;
  if (!box.details.empty()) content += "\n\n" + box.details;
  return wide_text(content);
}

UINT icon_style(message_icon icon) {
  switch (icon) {
    case message_icon::warning:
      return MB_ICONWARNING;
    case message_icon::error:
      return MB_ICONERROR;
    case message_icon::information:
      break;
  }
  return MB_ICONINFORMATION;
}

PCWSTR task_icon(message_icon icon) {
  switch (icon) {
    case message_icon::warning:
      return TD_WARNING_ICON;
    case message_icon::error:
      return TD_ERROR_ICON;
    case message_icon::information:
      break;
  }
  return TD_INFORMATION_ICON;
}

int message_box(HWND owner, const window::box_text& box, UINT buttons) {
  return MessageBoxW(owner, box_content(box).c_str(), wide_text(box.caption).c_str(),
                     buttons | icon_style(box.icon) | MB_APPLMODAL);
}

}  // namespace

bool ask_yes_no(HWND owner, const window::box_text& box) {
  window::box_text question = box;
  // Set on a copy, so a question has the warning icon whatever icon the caller's box carries.
  question.icon = message_icon::warning;
  // Anything but IDYES counts as No, including a box that could not be shown.
  return message_box(owner, question, MB_YESNO) == IDYES;
}

void tell(HWND owner, const window::box_text& box) { message_box(owner, box, MB_OK); }

bool tell_completion(HWND owner, const window::box_text& box) {
  // The configuration stores only pointers to these texts and to the buttons, so they must live
  // until TaskDialogIndirect returns.
  const std::wstring caption = wide_text(box.caption);
  const std::wstring content = box_content(box);
  const TASKDIALOG_BUTTON buttons[] = {{open_folder_button, L"Open folder"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  // Centred on the screen, not over the window: Wine leaves a task dialog
  // that is moved over its owner unpainted.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = task_icon(box.icon);
  config.pszContent = content.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  // Enter therefore answers OK, and the folder opens only when its own button is chosen.
  config.nDefaultButton = IDOK;
  int pressed = 0;
  // Escape reports IDCANCEL, which differs from the folder button's id and so returns false just
  // as OK does.
  if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
    return pressed == open_folder_button;
  // Without version 6 of the common controls there is no task dialog: the
  // box then has OK alone.
  message_box(owner, box, MB_OK);
  return false;
}

std::optional<std::string> choose_folder(HWND owner, const std::string& caption,
                                         const std::string& start) {
  IFileOpenDialog* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&made))))
    return std::nullopt;
  const com_ptr<IFileOpenDialog> dialog(made);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's own options. Limiting the choice to the file system matters for
  // SIGDN_FILESYSPATH below, which needs an item with a real path.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(wide_text(caption).c_str());
  IShellItem* start_item = nullptr;
  // A start folder the shell cannot resolve is passed over, and the dialog then picks its own
  // starting place.
  if (SUCCEEDED(SHCreateItemFromParsingName(wide_text(start).c_str(), nullptr,
                                            IID_PPV_ARGS(&start_item)))) {
    dialog->SetFolder(start_item);
    start_item->Release();
  }
  IShellItem* chosen_item = nullptr;
  if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(&chosen_item)))
    return std::nullopt;  // cancelled
  const com_ptr<IShellItem> chosen(chosen_item);
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  // Copied into a string before the shell's buffer is freed.
  std::string folder = utf8_text(path);
  CoTaskMemFree(path);
  return folder;
}

bool open_in_explorer(const std::string& folder) {
  const std::wstring path = wide_text(folder);
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  // Waits for the shell to start Explorer, and shows no box of its own when
  // nothing opens the folder: the window says so itself.
  execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = L"open";
  execute.lpFile = path.c_str();
  execute.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&execute) != FALSE;
}

std::string home_folder() {
  PWSTR path = nullptr;
  std::string home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) home = utf8_text(path);
  // Freed on both outcomes, as SHGetKnownFolderPath asks; a null pointer is allowed here. On
  // failure the home is empty.
  CoTaskMemFree(path);
  return home;
}

std::string program_title() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so only a smaller length is complete.
    // Otherwise the buffer doubles, from 260 to 520 to 1040 characters, and the call is repeated.
    // A failed call returns 0 and leads to an empty title.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path_text(std::filesystem::path(path).stem());
}

}  // namespace star290::windows_app
