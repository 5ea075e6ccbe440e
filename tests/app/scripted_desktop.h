// Scripted window services for the window's tests: answers are queued,
// control keys are held at the Nth key poll, and every dialog, beep, sleep
// and program end is recorded instead of shown or done.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/window_services.h"

namespace star290::testing {

struct dialog_record {
  QString kind;  // "ask" or "message"
  QString caption;
  QString text;
  message_icon icon = message_icon::warning;
  QString details;  // beneath the text: why, where, what is missing
};

class scripted_desktop {
 public:
  // Answers to the Yes/No questions, first in first out; a question
  // without an answer is answered No.
  std::deque<bool> answers;
  std::vector<dialog_record> dialogs;
  // Whether the user chooses "Open folder" in the completion message.
  bool open_folder_answer = false;
  std::vector<QString> opened_folders;
  bool folder_opens = true;  // false: the desktop has nothing to open it with

  // The folder chooser: every opening is recorded as "<caption>|<start>" and
  // answered with the next chosen folder (empty: cancelled).
  std::deque<QString> chosen_folders;
  std::vector<QString> chooser_openings;

  // Keys held when the n-th key poll (1-based, counted at each F4 test)
  // begins; a pause at that poll ends once it has run `pause_cycles` cycles.
  std::map<int, std::set<control_key>> held_at_poll;
  int pause_cycles = 1;
  int polls = 0;

  std::vector<int> exit_codes;  // one per program end
  std::vector<int> sleeps;
  int beeps = 0;
  int power_offs = 0;
  std::string power_off_answer = "Shutdown Initiated";
  std::function<void()> on_sleep;  // runs inside each pause sleep

  // Services that record into this object, which must outlive them.
  app::window_services services();

  int count(const QString& kind, const QString& caption) const;

 private:
  bool key_held(control_key key);
  int cycles_in_pause_ = 0;
};

// Makes a fresh temporary folder the working directory for the object's
// life, since a run writes its files there.
class working_folder {
 public:
  working_folder();
  ~working_folder();
  working_folder(const working_folder&) = delete;
  working_folder& operator=(const working_folder&) = delete;

  bool valid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QString previous_;
  QTemporaryDir dir_;
};

}  // namespace star290::testing
