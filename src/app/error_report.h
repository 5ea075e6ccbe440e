// The text of the window's error box for an error that ended a run.
#pragma once

#include <QString>
#include <exception>

namespace star290::app {

// The error's own text with the error box's full stop ("File access
// denied."). A file error adds, after a blank line, the file or folder it
// failed on, why and what to do, each a sentence of its own line:
//   File access denied.
//
//   /home/u/stars/result.txt
//   No permission to write in /home/u/stars.
//   Choose an Output folder you may write to.
QString error_box_message(const std::exception& error);

}  // namespace star290::app
