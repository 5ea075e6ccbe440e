/*
 * Runs the conversion window as a modeless dialog and carries out what the window's logic asks of
 * its controls. The constructor creates the dialog and set_up fills it before show places it on
 * the screen. Messages enter through procedure, which finds the object in the dialog's user data
 * and hands them to on_message; from there clicks and close requests reach logic_. Colours are
 * stored first and applied by paint when Windows next draws the control. process_events pumps
 * messages through the same dispatch as the main loop, so handlers can be entered while a caller
 * is still at work.
 */
#include "windows_app/main_form.h"

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>

#include "io/path_text.h"
#include "platform/key_state_windows.h"
#include "platform/local_time.h"
#include "platform/power_off.h"
#include "window/folder_choice.h"
#include "window/window_texts.h"
#include "windows_app/desktop.h"
#include "windows_app/dialog_design.h"
#include "windows_app/main_form_ids.h"

namespace star290::windows_app {
namespace {

// The window's place on the screen, the character heights of its fonts and
// the spinner's range, in pixels at 96 dots per inch.
constexpr POINT window_place{693, 77};
constexpr int window_font_pixels = 10;
constexpr int title_font_pixels = 16;
constexpr int key_text_font_pixels = 11;
constexpr int hint_width = 400;
constexpr int lowest_magnitude = 20;
constexpr int highest_magnitude = 234;
constexpr int starting_magnitude = 180;
constexpr int abbreviation_length = 3;
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

// The last case leaves the switch for the final return, so every path returns an id. With no
// default, a compiler can warn when a new enumerator is missing here.
int box_id(window::text_box box) {
  switch (box) {
    case window::text_box::tycho2_folder:
      return IDC_Tycho2_catalogue;
    case window::text_box::ucac4_folder:
      return IDC_UCAC4_catalogue;
    case window::text_box::magnitude:
      return IDC_magedit;
    case window::text_box::epoch:
      return IDC_epoch1;
    case window::text_box::abbreviation:
      return IDC_abbreviation;
    case window::text_box::output_folder:
      break;
  }
  return IDC_output_folder;
}

int check_box_id(window::check_box box) {
  switch (box) {
    case window::check_box::tycho2:
      return IDC_Box_tycho2;
    case window::check_box::ucac4:
      return IDC_box_UCAC4;
    case window::check_box::short_records:
      return IDC_short_record1;
    case window::check_box::power_down:
      break;
  }
  return IDC_powerdown_enabled;
}

// The folder boxes, each with its browse button.
struct folder_box {
  window::text_box box;
  int edit;
  int browse;
};
// Both on_command and on_drop walk this table, so a new folder box needs one entry here to get its
// browse button and accept dropped folders.
constexpr folder_box folder_boxes[] = {
    {window::text_box::tycho2_folder, IDC_Tycho2_catalogue, IDC_Tycho2_browse},
    {window::text_box::ucac4_folder, IDC_UCAC4_catalogue, IDC_UCAC4_browse},
    {window::text_box::output_folder, IDC_output_folder, IDC_output_browse},
};

// GetWindowTextW counts the closing zero in the buffer size, hence the extra character. The second
// resize keeps what was really copied, because the length asked for beforehand may be larger than
// the text.
std::wstring window_text(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The room a check box's or radio button's mark takes before its text.
constexpr int mark_room = 17;

// The width a control has for its text; a large one for a control whose text
// is the user's (edit boxes) or short (push buttons, frames).
int text_room(HWND control, int dpi) {
  RECT client{};
  GetClientRect(control, &client);
  wchar_t kind[16] = {};
  GetClassNameW(control, kind, 16);
  if (lstrcmpiW(kind, L"Static") == 0) return client.right;
  if (lstrcmpiW(kind, L"Button") != 0) return INT_MAX;
  // The button type is a single value in the low style bits, not a set of flags, so it is masked
  // out and compared whole.
  switch (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      // The mark grows with the screen's resolution: 17 pixels at 96 dpi are 34 at 192.
      return client.right - scaled(mark_room, dpi);
    default:
      return INT_MAX;
  }
}

}  // namespace

main_form::main_form(HINSTANCE instance) : instance_(instance) {
  red_ = CreateSolidBrush(red);
  // The pointer to this object arrives as the lparam of WM_INITDIALOG, and set_up runs before this
  // call returns. procedure stores the handle in dialog_, so the result is not needed here.
  CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_Main_form), nullptr, procedure,
                     reinterpret_cast<LPARAM>(this));
}

main_form::~main_form() {
  // dialog_ is already null if the window was closed earlier. The window goes before the brush,
  // because paint hands that brush out for as long as the window lives.
  if (dialog_ != nullptr) DestroyWindow(dialog_);
  if (red_ != nullptr) DeleteObject(red_);
}

INT_PTR CALLBACK main_form::procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* form = reinterpret_cast<main_form*>(lparam);
    // The pointer and dialog_ are both set before set_up, whose calls send messages that come back
    // through this procedure and need them.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    form->dialog_ = dialog;
    form->set_up();
    return FALSE;  // the focus stays where the dialog put it: Button1, first in the order
  }
  auto* form = reinterpret_cast<main_form*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that come before WM_INITDIALOG find no object yet and are left to the default
  // handling.
  if (form == nullptr) return FALSE;
  const INT_PTR handled = form->on_message(message, wparam, lparam);
  // This is the last message a window gets. Clearing the handle after it keeps the destructor and
  // dispatch from using a window that is gone.
  if (message == WM_NCDESTROY) form->dialog_ = nullptr;
  return handled;
}

void main_form::set_up() {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Controls get their final sizes before use_fonts, which measures the width each has for its
  // text.
  place_controls(dialog_, read_dialog_design(instance_, IDD_Main_form), dpi_);
  use_fonts();

  for (const int id : {IDC_box_UCAC4, IDC_short_record1, IDC_RadioButton4})
    CheckDlgButton(dialog_, id, BST_CHECKED);
  // The range is set before the position, since the spinner holds a position within its current
  // range.
  SendMessageW(item(IDC_UpDown1), UDM_SETRANGE32, lowest_magnitude, highest_magnitude);
  SendMessageW(item(IDC_UpDown1), UDM_SETPOS32, 0, starting_magnitude);
  // Limits what the user can type; text put in through set_text is not cut by it.
  SendMessageW(item(IDC_abbreviation), EM_SETLIMITTEXT, abbreviation_length, 0);
  // Matches progress_figures::per_mille, so a fill of 42.5% is position 425.
  SendMessageW(item(IDC_progress_bar), PBM_SETRANGE32, 0, 1000);
  // A right edge of -1 stretches the single part to the end of the status bar.
  int whole_width = -1;
  SendMessageW(item(IDC_StatusBar1), SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&whole_width));
  // The database goes to the folder the program was started in, shown in full.
  std::wstring here(MAX_PATH, L'\0');
  here.resize(GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data()));
  SetDlgItemTextW(dialog_, IDC_output_folder, here.c_str());
  // Read once here; browse and the view's home_folder use the stored text.
  home_ = windows_app::home_folder();
  add_hints();

  // The program's icon, named "star290" in its resources.
  for (const int size : {ICON_BIG, ICON_SMALL}) {
    // Each icon is loaded at the size the system uses for it, so it need not be stretched.
    const int side = GetSystemMetrics(size == ICON_BIG ? SM_CXICON : SM_CXSMICON);
    if (HANDLE icon = LoadImageW(instance_, L"star290", IMAGE_ICON, side, side, LR_DEFAULTCOLOR))
      SendMessageW(dialog_, WM_SETICON, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(icon));
  }
  // Without this the dialog gets no WM_DROPFILES, and on_drop is never reached.
  DragAcceptFiles(dialog_, TRUE);
}

void main_form::use_fonts() {
  fonts_.emplace(dpi_);
  for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    int pixels = window_font_pixels;
    if (id == IDC_Label11) pixels = title_font_pixels;
    // The same three labels are drawn in red by paint; a change to this set belongs in both
    // places.
    if (id == IDC_Label4 || id == IDC_Label15 || id == IDC_Label16) pixels = key_text_font_pixels;
    // The choice rests on the text the control holds now. Texts set later are shown in the same
    // font and are not measured again.
    HFONT font =
        fonts_->fitting(pixels, id == IDC_Label11, window_text(child), text_room(child, dpi_));
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void main_form::add_hints() {
  hints_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, dialog_, nullptr, instance_, nullptr);
  // Long hints are broken into lines.
  SendMessageW(hints_, TTM_SETMAXTIPWIDTH, 0, scaled(hint_width, dpi_));
  for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const wchar_t* hint = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length. That text need not end in a zero, so the length is passed on when the
    // string is built. The control's id doubles as the string's id.
    const int length = LoadStringW(instance_, static_cast<UINT>(GetDlgCtrlID(child)),
                                   reinterpret_cast<wchar_t*>(&hint), 0);
    if (length > 0)
      set_hint(GetDlgCtrlID(child), std::wstring(hint, static_cast<std::size_t>(length)), false);
  }
  set_hint(IDC_Tycho2_catalogue, wide_text(window::download_hint(catalogue_id::tycho2)), false);
  set_hint(IDC_UCAC4_catalogue, wide_text(window::download_hint(catalogue_id::ucac4)), false);
}

// With replace false the control is registered with the tooltip window; with true only the text of
// a registered control changes. show_epoch uses the second form, so it relies on add_hints having
// run first.
void main_form::set_hint(int id, const std::wstring& text, bool replace) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tool is identified by the control's window handle, and the tooltip window watches the
  // control's mouse messages itself, so dispatch need not relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog_;
  tool.uId = reinterpret_cast<UINT_PTR>(item(id));
  tool.lpszText = const_cast<wchar_t*>(text.c_str());  // copied by the tooltips
  SendMessageW(hints_, replace ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

void main_form::show(int show_command) {
  RECT frame{};
  GetWindowRect(dialog_, &frame);
  POINT place{scaled(window_place.x, dpi_), scaled(window_place.y, dpi_)};
  // Kept whole on a screen too small for the designed place.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromPoint(place, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // The inner min pulls the window back from the far edge and the outer max then has the last
    // word, so a window larger than the work area keeps its left and top edges visible. On a work
    // area from 0 to 1366, a window 800 wide moves from 693 to 566.
    place.x = std::max(work.left, std::min(place.x, work.right - width));
    place.y = std::max(work.top, std::min(place.y, work.bottom - height));
  }
  SetWindowPos(dialog_, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(dialog_, show_command);
  UpdateWindow(dialog_);
}

void main_form::dispatch(MSG& message) {
  // IsDialogMessageW handles Tab, arrow keys and the like and dispatches the message itself, so a
  // message it took must not be dispatched again. Once the window is gone, the remaining messages
  // take the ordinary way.
  if (dialog_ != nullptr && IsDialogMessageW(dialog_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

INT_PTR main_form::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      on_command(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      // For the colour messages a dialog procedure returns the brush itself rather than TRUE. A
      // null brush reads as not handled, and Windows uses its default colours.
      return reinterpret_cast<INT_PTR>(
          paint(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)));
    case WM_DROPFILES:
      on_drop(reinterpret_cast<HDROP>(wparam));
      return TRUE;
    case WM_CLOSE:
      // During a run the window closes once the run has ended at the end of
      // its current input file.
      if (logic_.close_requested()) DestroyWindow(dialog_);
      return TRUE;
    case WM_DESTROY:
      // Ends the message loop. end_program sets exit_code_ before it destroys the window, so the
      // code is already in place here.
      PostQuitMessage(exit_code_);
      return TRUE;
    default:
      return FALSE;
  }
}

void main_form::on_command(int id, int notification) {
  // Other notifications, such as an edit box reporting a change, also arrive as WM_COMMAND and
  // stop here.
  if (notification != BN_CLICKED) return;
  switch (id) {
    case IDC_Box_tycho2:
    case IDC_box_UCAC4:
      logic_.catalogue_box_toggled();
      return;
    case IDC_RadioButton1:
    case IDC_RadioButton2:
    case IDC_RadioButton3:
    case IDC_RadioButton4:
      // One group, exactly one on.
      CheckRadioButton(dialog_, IDC_RadioButton1, IDC_RadioButton4, id);
      return;
    case IDC_Button1:
      logic_.start_pressed();
      return;
    default:
      break;
  }
  // Enter and Escape (IDOK, IDCANCEL) neither start nor close anything.
  for (const folder_box& box : folder_boxes)
    if (id == box.browse) browse(box.box);
}

void main_form::browse(window::text_box box) {
  const std::string start = window::chooser_start(text(box), home_);
  // A cancelled or failed chooser gives no value, and the box keeps its text.
  if (const auto chosen = choose_folder(dialog_, window::chooser_caption(box), start))
    set_text(box, *chosen);
}

void main_form::on_drop(HDROP drop) {
  // A folder dropped on a folder box, or on its browse button, fills the box.
  POINT point{};
  DragQueryPoint(drop, &point);
  // The drop point is in the dialog's client coordinates, which is what this call expects, so no
  // conversion is needed.
  const int target = GetDlgCtrlID(ChildWindowFromPointEx(dialog_, point, CWP_SKIPINVISIBLE));
  // Index 0 takes the first item when several are dropped. The length leaves out the closing zero,
  // hence the extra character below.
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(length + 1, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
  // Frees the drop's memory, so it comes after the path is copied, and before the target is
  // checked so that a drop elsewhere is released too.
  DragFinish(drop);
  for (const folder_box& box : folder_boxes) {
    if ((target == box.edit || target == box.browse) && !path.empty())
      set_text(box.box, window::dropped_folder(utf8_text(path)));
  }
}

// Returns a brush that outlives the call: a system or stock brush, or red_, which the destructor
// deletes. Windows fills the control with it, while the text and background colours set on dc
// apply to the characters.
HBRUSH main_form::paint(HWND control, HDC dc) {
  const int id = GetDlgCtrlID(control);
  if (id == IDC_Label4 || id == IDC_Label15 || id == IDC_Label16) {
    SetTextColor(dc, red);
    SetBkMode(dc, TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  std::optional<colour> background;
  if (id == IDC_status1) background = state_colour_;
  // With its ordinary colour epoch1 is left out, so the function returns null and Windows draws it
  // in the default way.
  if (id == IDC_epoch1 && epoch_colour_ != colour::window) background = epoch_colour_;
  if (!background) return nullptr;
  switch (*background) {
    case colour::red:
      SetTextColor(dc, white);  // readable on the pause's red and black
      // Must match the brush returned, or the cells behind the letters would stand out from the
      // rest of the control.
      SetBkColor(dc, red);
      return red_;
    case colour::black:
      SetTextColor(dc, white);
      SetBkColor(dc, RGB(0, 0, 0));
      return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    case colour::window:
      break;
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

// The view's controls.

bool main_form::checked(window::check_box box) const {
  return IsDlgButtonChecked(dialog_, check_box_id(box)) == BST_CHECKED;
}

std::string main_form::text(window::text_box box) const {
  return utf8_text(window_text(item(box_id(box))));
}

void main_form::set_text(window::text_box box, const std::string& text) {
  SetDlgItemTextW(dialog_, box_id(box), wide_text(text).c_str());
}

std::int32_t main_form::spinner_position() const {
  // The spinner reads magedit's text again: a whole number in its range
  // becomes its position; any other text leaves the last one.
  return static_cast<std::int32_t>(SendMessageW(item(IDC_UpDown1), UDM_GETPOS32, 0, 0));
}

bool main_form::sorting_checked(int index) const {
  // Relies on the four radio button ids being consecutive: index 2 is IDC_RadioButton1 + 2, the
  // third button. CheckRadioButton in on_command needs the same.
  return IsDlgButtonChecked(dialog_, IDC_RadioButton1 + index) == BST_CHECKED;
}

void main_form::show_caption(std::string_view text) {
  SetWindowTextW(dialog_, wide_text(text).c_str());
}

void main_form::show_status_bar(std::string_view text) {
  const std::wstring shown = wide_text(text);
  SendMessageW(item(IDC_StatusBar1), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

void main_form::show_state(std::string_view text) {
  SetDlgItemTextW(dialog_, IDC_status1, wide_text(text).c_str());
}

void main_form::show_state_colour(colour background) {
  state_colour_ = background;
  // Storing the colour alone changes nothing on screen. The invalidated control asks for its
  // colours again when it is redrawn, and paint then reads the new value.
  InvalidateRect(item(IDC_status1), nullptr, TRUE);
}

void main_form::show_epoch(colour background, std::string_view why) {
  epoch_colour_ = background;
  InvalidateRect(item(IDC_epoch1), nullptr, TRUE);
  std::wstring hint = wide_text(why);
  if (hint.empty()) {
    const wchar_t* designed = nullptr;
    // Loads the same string that add_hints gave the box at the start, so an accepted epoch gets
    // its designed hint back.
    const int length = LoadStringW(instance_, IDC_epoch1, reinterpret_cast<wchar_t*>(&designed), 0);
    hint.assign(designed, static_cast<std::size_t>(std::max(length, 0)));
  }
  set_hint(IDC_epoch1, hint, true);
}

void main_form::show_progress(const window::progress_figures& figures) {
  SendMessageW(item(IDC_progress_bar), PBM_SETPOS, static_cast<WPARAM>(figures.per_mille), 0);
  // A Windows progress bar has no text on it: the share leads the figures beside it.
  SetDlgItemTextW(dialog_, IDC_progress_details,
                  wide_text(figures.bar_text + "   " + figures.details).c_str());
}

// The view's boxes and desktop.

bool main_form::ask(const window::box_text& box) { return ask_yes_no(dialog_, box); }
// The namespace is written out because the member of the same name would otherwise be found first;
// the same holds for tell_completion and program_title below.
void main_form::tell(const window::box_text& box) { windows_app::tell(dialog_, box); }
bool main_form::tell_completion(const window::box_text& box) {
  return windows_app::tell_completion(dialog_, box);
}
bool main_form::open_folder(const std::string& folder) { return open_in_explorer(folder); }
std::string main_form::home_folder() const { return home_; }
std::string main_form::program_title() const { return windows_app::program_title(); }

void main_form::process_events() {
  MSG message;
  // Takes only messages already waiting and returns when there are none, so it does not block its
  // caller. Clicks, drops and close requests are handled inside this loop.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop, which ends the program once the run returns.
      PostQuitMessage(static_cast<int>(message.wParam));
      // Going round again would fetch the quit message just posted, and the loop would never end.
      return;
    }
    dispatch(message);
  }
}

bool main_form::key_held(control_key key) { return platform::key_held_now(key); }
void main_form::sleep_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
void main_form::beep() { MessageBeep(MB_OK); }
std::string main_form::power_off() { return star290::power_off(); }
local_time_texts main_form::local_time() { return read_local_time(); }
std::string main_form::decimal_separator() { return read_decimal_separator(); }

void main_form::end_program(int exit_code) {
  // Set first, because DestroyWindow delivers WM_DESTROY before it returns and on_message reads
  // the code there. Afterwards dialog_ is null.
  exit_code_ = exit_code;
  DestroyWindow(dialog_);
}

// Takes the same path as the close button, so logic_ is asked here too and may keep the window
// open.
void main_form::close() { SendMessageW(dialog_, WM_CLOSE, 0, 0); }

}  // namespace star290::windows_app
