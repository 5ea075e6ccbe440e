// Drives a running star290-gui.exe from another process, as a user would
// with the mouse and keyboard but through window messages: the window's
// starting values, the abbreviation following the catalogue boxes, the
// abbreviation's length limit, the spinner's ends, the radio group, then a
// whole conversion during which F7 and F8 are held (a pause and its end),
// and last a run that F4 ends together with the program.
//
//   star290-window-driver UCAC4_FOLDER TYCHO2_FOLDER OUTPUT_FOLDER STOP_FOLDER
//
// The conversion writes OUTPUT_FOLDER from both catalogues with the window's
// starting settings; the caller compares its bytes with the command line's.
// The run that F4 ends writes to STOP_FOLDER. Prints one line per check and
// exits with the number of checks that failed.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "windows_app/main_form_ids.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

const wchar_t* const starting_caption =
    L"Tycho and UCAC4 star catalog conversion to ORLIMAP 290 format";
// How long a message to the window may wait for it: during a run it reads its
// messages only between input files.
constexpr UINT answer_ms = 20000;

int failures = 0;

void check(bool passed, const std::string& what, const std::wstring& detail = L"") {
  if (!passed) ++failures;
  std::printf("%s: %s", passed ? "ok" : "FAILED", what.c_str());
  if (!passed && !detail.empty()) std::printf(" (%ls)", detail.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

// Waits until `done` holds, testing it every 50 ms; false when `limit` passes first.
bool wait_for(const std::function<bool()>& done, clock_type::duration limit) {
  const auto until = clock_type::now() + limit;
  while (!done()) {
    if (clock_type::now() > until) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// WM_GETTEXT reaches across processes where GetWindowText does not.
std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, answer_ms, &length))
    return L"(no answer)";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_NORMAL, answer_ms, &copied);
  text.resize(copied);
  return text;
}

LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, answer_ms, &result);
  return static_cast<LRESULT>(result);
}

void set_text(HWND window, const std::wstring& text) {
  send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Holds a key down, or lets it go, through the system's input: the window
// reads the key state, not key messages. Input goes to the window in front,
// so the window is brought there first; the key counts once this process
// too reads it in the state it was put in, which the window then reads.
bool key(HWND main, WORD virtual_key, bool down) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    SetForegroundWindow(main);
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    if (wait_for([&] { return ((GetAsyncKeyState(virtual_key) & 0x8000) != 0) == down; }, 2s))
      return true;
  }
  return false;
}

class window {
 public:
  explicit window(HWND main) : main_(main) {}
  HWND main() const { return main_; }
  HWND item(int id) const { return GetDlgItem(main_, id); }
  std::wstring text(int id) const { return text_of(item(id)); }
  bool checked(int id) const { return send(item(id), BM_GETCHECK) == BST_CHECKED; }
  void click(int id) const { send(item(id), BM_CLICK); }
  // Start: posted, for the run holds the window's thread until it ends.
  void press_start() const { PostMessageW(item(IDC_Button1), BM_CLICK, 0, 0); }
  int spinner() const { return static_cast<int>(send(item(IDC_UpDown1), UDM_GETPOS32)); }
  void type(int id, const std::wstring& characters) const {
    for (const wchar_t c : characters) send(item(id), WM_CHAR, c, 1);
  }
  void arrow(WORD virtual_key) const {
    send(item(IDC_magedit), WM_KEYDOWN, virtual_key, 1);
    send(item(IDC_magedit), WM_KEYUP, virtual_key, 1 | (3u << 30));
  }

  // A box the window shows over itself (a message box or the completion box).
  HWND box() const {
    struct search {
      HWND owner;
      HWND found;
    } s{main_, nullptr};
    EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
          auto* wanted = reinterpret_cast<search*>(data);
          if (GetWindow(candidate, GW_OWNER) != wanted->owner || !IsWindowVisible(candidate))
            return TRUE;
          wanted->found = candidate;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
  }

 private:
  HWND main_;
};

// Every text a box shows: its caption, then its controls' texts.
std::wstring box_texts(HWND box) {
  std::wstring texts = text_of(box);
  EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        const std::wstring text = text_of(child);
        if (!text.empty()) *reinterpret_cast<std::wstring*>(data) += L" | " + text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// Presses the box's button `id` (IDOK, IDYES...).
void answer_box(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (button != nullptr) {
    PostMessageW(button, BM_CLICK, 0, 0);
  } else {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
}

void starting_values(const window& w) {
  check(text_of(w.main()) == starting_caption, "the caption at start", text_of(w.main()));
  const struct {
    int id;
    const wchar_t* text;
  } texts[] = {
      {IDC_Tycho2_catalogue, L".\\tycho2"},
      {IDC_UCAC4_catalogue, L"C:\\UCAC4\\u4b"},
      {IDC_magedit, L"180"},
      {IDC_epoch1, L"2017"},
      {IDC_abbreviation, L"tyc"},
      {IDC_status1, L"Stopped"},
      {IDC_StatusBar1, L""},
      {IDC_Button1, L"Start conversion"},
  };
  for (const auto& t : texts)
    check(w.text(t.id) == t.text, "starting text of control " + std::to_string(t.id), w.text(t.id));
  const struct {
    int id;
    bool on;
  } boxes[] = {
      {IDC_Box_tycho2, false},        {IDC_box_UCAC4, true},     {IDC_short_record1, true},
      {IDC_powerdown_enabled, false}, {IDC_RadioButton1, false}, {IDC_RadioButton2, false},
      {IDC_RadioButton3, false},      {IDC_RadioButton4, true},
  };
  for (const auto& b : boxes)
    check(w.checked(b.id) == b.on, "starting check of control " + std::to_string(b.id));
  check(w.spinner() == 180, "the spinner starts at 180");
}

// Tab walks the controls in the designed order, the catalogue group's within
// the window's, from Start round to Start.
void tab_order(const window& w) {
  const int order[] = {
      IDC_Button1,         IDC_RadioButton1,  IDC_RadioButton2,     IDC_RadioButton4,
      IDC_magedit,         IDC_epoch1,        IDC_RadioButton3,     IDC_powerdown_enabled,
      IDC_UCAC4_catalogue, IDC_UCAC4_browse,  IDC_Tycho2_catalogue, IDC_Tycho2_browse,
      IDC_Box_tycho2,      IDC_box_UCAC4,     IDC_short_record1,    IDC_abbreviation,
      IDC_output_folder,   IDC_output_browse, IDC_Button1};
  std::wstring walked;
  HWND at = w.item(order[0]);
  bool same = true;
  for (std::size_t i = 1; i < std::size(order); ++i) {
    at = GetNextDlgTabItem(w.main(), at, FALSE);
    walked += std::to_wstring(GetDlgCtrlID(at)) + L" ";
    same = same && GetDlgCtrlID(at) == order[i];
  }
  check(same, "Tab follows the designed order", walked);
}

void abbreviation_follows_the_tycho2_box(const window& w) {
  // UCAC4 toggled while Tycho-2 is off: "uc4" although it started as "tyc".
  const struct {
    int toggled;
    const wchar_t* abbreviation;
  } steps[] = {
      {IDC_box_UCAC4, L"uc4"},   // UCAC4 off, Tycho-2 off
      {IDC_Box_tycho2, L"tyc"},  // Tycho-2 on
      {IDC_box_UCAC4, L"tyc"},   // UCAC4 on again, Tycho-2 still on
      {IDC_Box_tycho2, L"uc4"},  // Tycho-2 off
  };
  for (const auto& step : steps) {
    w.click(step.toggled);
    check(w.text(IDC_abbreviation) == step.abbreviation,
          "the abbreviation after toggling control " + std::to_string(step.toggled),
          w.text(IDC_abbreviation));
  }
  // Typed text stays until a box is toggled, and the box takes three characters.
  set_text(w.item(IDC_abbreviation), L"");
  w.type(IDC_abbreviation, L"abcd");
  check(w.text(IDC_abbreviation) == L"abc", "the abbreviation takes three typed characters",
        w.text(IDC_abbreviation));
  w.click(IDC_Box_tycho2);
  check(w.text(IDC_abbreviation) == L"tyc", "a toggle replaces the typed abbreviation",
        w.text(IDC_abbreviation));
}

void spinner_ends(const window& w) {
  const struct {
    int from;
    WORD arrow;
    int to;
  } moves[] = {{233, VK_UP, 234},
               {234, VK_UP, 234},
               {21, VK_DOWN, 20},
               {20, VK_DOWN, 20},
               {180, VK_UP, 181}};
  for (const auto& move : moves) {
    set_text(w.item(IDC_magedit), std::to_wstring(move.from));
    w.arrow(move.arrow);
    const std::string what = std::to_string(move.from) + (move.arrow == VK_UP ? " up" : " down");
    check(w.spinner() == move.to, "the spinner from " + what);
    check(w.text(IDC_magedit) == std::to_wstring(move.to), "magedit from " + what,
          w.text(IDC_magedit));
  }
  set_text(w.item(IDC_magedit), L"180");
}

void one_radio_button_on(const window& w) {
  for (const int pressed :
       {IDC_RadioButton1, IDC_RadioButton3, IDC_RadioButton2, IDC_RadioButton4}) {
    w.click(pressed);
    for (int id = IDC_RadioButton1; id <= IDC_RadioButton4; ++id)
      check(w.checked(id) == (id == pressed),
            "radio button " + std::to_string(id) + " after pressing " + std::to_string(pressed));
  }
}

// Waits for a box over the window; null when none came.
HWND wait_for_box(const window& w, clock_type::duration limit) {
  HWND box = nullptr;
  wait_for([&] { return (box = w.box()) != nullptr; }, limit);
  return box;
}

// The ... button opens the system's folder chooser over the window;
// cancelled, it leaves the box as it was.
void folder_chooser(const window& w) {
  const std::wstring before = w.text(IDC_Tycho2_catalogue);
  PostMessageW(w.item(IDC_Tycho2_browse), BM_CLICK, 0, 0);
  HWND chooser = wait_for_box(w, 30s);
  check(chooser != nullptr, "the ... button opens the folder chooser");
  if (chooser == nullptr) return;
  check(text_of(chooser) == L"Folder of the Tycho-2 files", "the chooser's caption",
        text_of(chooser));
  PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
  check(wait_for([&] { return w.box() == nullptr; }, 20s), "Cancel closes the chooser");
  check(w.text(IDC_Tycho2_catalogue) == before, "a cancelled chooser leaves the box",
        w.text(IDC_Tycho2_catalogue));
}

// An output folder that cannot be made (a file stands in its way): the error
// box names the folder and the reason, and the window goes on.
void error_box(const window& w, const std::wstring& file) {
  const std::wstring folder = file + L"\\out";
  set_text(w.item(IDC_output_folder), folder);
  w.press_start();
  HWND box = wait_for_box(w, 60s);
  check(box != nullptr, "an output folder under a file gives an error box");
  if (box == nullptr) return;
  const std::wstring shown = box_texts(box);
  std::printf("the error box: %ls\n", shown.c_str());
  check(shown.find(file) != std::wstring::npos, "the error box names the path", shown);
  answer_box(box, IDOK);
  check(wait_for([&] { return w.box() == nullptr; }, 20s), "OK closes the error box");
}

bool is_paused_text(const std::wstring& text) {
  return text == L"Paused" || text == L"PAUSED" || text == L"paused";
}

// A whole conversion from both catalogues, paused by F7 at its first input
// file and continued with F8; then the completion box.
void paused_conversion(const window& w, const std::wstring& ucac4, const std::wstring& tycho2,
                       const std::wstring& output) {
  if (!w.checked(IDC_Box_tycho2)) w.click(IDC_Box_tycho2);
  if (!w.checked(IDC_box_UCAC4)) w.click(IDC_box_UCAC4);
  set_text(w.item(IDC_UCAC4_catalogue), ucac4);
  set_text(w.item(IDC_Tycho2_catalogue), tycho2);
  set_text(w.item(IDC_output_folder), output);
  check(key(w.main(), VK_F7, true), "F7 is held");
  w.press_start();
  const bool paused = wait_for([&] { return is_paused_text(w.text(IDC_status1)); }, 60s);
  check(paused, "F7 held pauses the run", w.text(IDC_status1));
  std::this_thread::sleep_for(1200ms);  // two cycles of the pause
  check(is_paused_text(w.text(IDC_status1)), "the pause lasts while F8 is not held",
        w.text(IDC_status1));
  key(w.main(), VK_F7, false);
  check(key(w.main(), VK_F8, true), "F8 is held");
  const bool resumed = wait_for([&] { return !is_paused_text(w.text(IDC_status1)); }, 30s);
  key(w.main(), VK_F8, false);
  check(resumed, "F8 held ends the pause", w.text(IDC_status1));

  HWND box = wait_for_box(w, 300s);
  if (box == nullptr) {
    check(false, "the completion box comes", w.text(IDC_status1));
    return;
  }
  const std::wstring shown = box_texts(box);
  check(shown.find(L"Open folder") != std::wstring::npos, "the completion box offers Open folder",
        shown);
  // A picture of the box may be taken meanwhile (scripts/windows-window-test).
  if (const char* linger = std::getenv("STAR290_DRIVER_LINGER_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(linger)));
  answer_box(box, IDOK);
  check(wait_for([&] { return w.box() == nullptr; }, 20s), "OK closes the completion box");
  // After the box the window keeps the run's last texts.
  check(wait_for([&] { return w.text(IDC_status1) == L"Finished"; }, 20s),
        "status1 says the run finished", w.text(IDC_status1));
  check(!w.text(IDC_StatusBar1).empty(), "Start fills the status bar");
  check(text_of(w.main()) != starting_caption, "a run writes its progress into the caption");
}

// F4 held at the end of the first input file ends the program at once, with
// exit code 0.
void stop_key(const window& w, const std::wstring& output) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(w.main(), &process_id);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  set_text(w.item(IDC_output_folder), output);
  check(key(w.main(), VK_F4, true), "F4 is held");
  w.press_start();
  const bool ended = process != nullptr && WaitForSingleObject(process, 120000) == WAIT_OBJECT_0;
  key(w.main(), VK_F4, false);
  DWORD exit_code = 1;
  if (ended) GetExitCodeProcess(process, &exit_code);
  check(ended && exit_code == 0, "F4 held ends the program with exit code 0",
        ended ? std::to_wstring(exit_code) : L"still running");
  if (process != nullptr) CloseHandle(process);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: star290-window-driver UCAC4 TYCHO2 OUTPUT STOP_OUTPUT\n");
    return 100;
  }
  HWND main = nullptr;
  if (!wait_for([&] { return (main = FindWindowW(L"#32770", starting_caption)) != nullptr; },
                60s)) {
    std::fprintf(stderr, "star290-window-driver: the window did not show\n");
    return 100;
  }
  const window w(main);
  starting_values(w);
  tab_order(w);
  abbreviation_follows_the_tycho2_box(w);
  spinner_ends(w);
  one_radio_button_on(w);  // ends on RadioButton4, as at start
  folder_chooser(w);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  error_box(w, self);
  paused_conversion(w, argv[1], argv[2], argv[3]);
  stop_key(w, argv[4]);
  std::printf("%d checks failed\n", failures);
  return failures;
}
