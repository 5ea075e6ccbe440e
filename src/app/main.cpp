// star290-gui: the conversion window.
//
// Developer option: --screenshot FILE shows the window, saves a picture of it
// (QWidget::grab, the window's own contents without the desktop's frame) to
// FILE and quits; it is how docs/window.png is made.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "app/main_form.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Converts the Tycho-2 and UCAC4 catalogues into a star database.");
  parser.addHelpOption();
  const QCommandLineOption screenshot("screenshot",
                                      "Save a picture of the window to FILE and quit.", "FILE");
  parser.addOption(screenshot);
  parser.process(application);

  star290::app::TMain_form Main_form;
  Main_form.show();

  if (parser.isSet(screenshot)) {
    const QString file = parser.value(screenshot);
    QTimer::singleShot(500, &Main_form, [&Main_form, file] {
      const bool saved = Main_form.grab().save(file);
      if (!saved) std::fprintf(stderr, "star290-gui: cannot save %s\n", qPrintable(file));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  // Closing the window ends the event loop; the window stops watching the
  // keys as it goes.
  return application.exec();
}
