// The text of the window's error box for an error that ended a run.
#pragma once

#include <QString>
#include <exception>

namespace star290::app {

// The error's own text with the error box's full stop ("File access
// denied."). A file error adds, after a blank line, the file or folder it
// failed on and a plain reason:
//   File access denied.
//
//   /home/u/stars/result.txt
//   The file or its folder is read-only, or you may not write there.
QString error_box_message(const std::exception& error);

// A plain reason for an operating system error code (errno); empty for 0.
QString plain_reason(int code);

}  // namespace star290::app
