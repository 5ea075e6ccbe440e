// The window's controls: initial state, fonts, tab order, the abbreviation
// rule, the spinner and the epoch box.
#include "app/main_form.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/up_down.h"
#include "scripted_desktop.h"

using star290::app::TMain_form;
using star290::testing::scripted_desktop;
using star290::testing::working_folder;

namespace {

// Returns what a control shows, whichever kind it is. The casts are tried in turn, and
// QAbstractButton covers push buttons, check boxes and radio buttons alike. A kind that matches
// none of them gives an empty string, as the row for UpDown1 expects.
QString text_of(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  if (auto* bar = qobject_cast<const QStatusBar*>(w)) return bar->currentMessage();
  return {};
}

// STAR290_CATALOGUE_ARCHIVE must be defined by the build as a string literal. The expected hints
// of the two catalogue boxes are put together from it, so they follow the build's setting.
const QString archive = QStringLiteral(STAR290_CATALOGUE_ARCHIVE);

}  // namespace

// Drives a real TMain_form by clicks, keys and drops, while a scripted_desktop gives the prepared
// answers and records dialogs, folder choosers and exit codes. A function ending in _data fills
// the table that the function of the same name fetches row by row. init and cleanup run around
// each row, so every row starts with a new window. Controls are looked up by object name, which
// ties these tests to the names set in the form.
class main_form_test : public QObject {
  Q_OBJECT

 private:
  // Declared before form_ because members are destroyed in reverse order: the form goes first, and
  // the desktop whose services it was given outlives it.
  scripted_desktop desktop_;
  std::unique_ptr<TMain_form> form_;

  // Searches the whole tree below the form, so controls inside GroupBox1 are found like those
  // placed on the window. A wrong name or a wrong type T both give null, and qFatal then ends the
  // program instead of letting the caller use a null pointer.
  template <typename T>
  T* child(const char* name) {
    auto* w = form_->findChild<T*>(name);
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }
  // As a user's click; two mouse clicks in a row would make a double click.
  void click(const char* name) { child<QAbstractButton>(name)->click(); }
  // Replaces a box's text with key events, so its edit signals and length limit act as they do for
  // a user. The old text is deleted first, and each character then arrives on its own: "300"
  // passes through "3" and "30".
  void retype(const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

 private slots:
  // Runs before each test and each data row. Replacing the desktop drops the dialogs, answers and
  // exit codes of the previous row; cleanup has destroyed the old form by then, so no window still
  // holds services of the replaced object. If the window is not exposed in time, the row fails
  // here and its test body is not run.
  void init() {
    desktop_ = scripted_desktop{};
    form_ = std::make_unique<TMain_form>(desktop_.services());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() { form_.reset(); }

  // Positions are pixels relative to the parent, not to the window: Tycho2_catalogue at (13, 26)
  // inside GroupBox1 at (20, 46) lies at (33, 72) in the window.
  void controls_start_as_designed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("checked");   // -1: not a check box or radio button
    QTest::addColumn<QString>("hint");  // "*": any
    const QString w = "Main_form", g = "GroupBox1";
    // The control's name doubles as the row's tag, so a failure names the control. Leaving out the
    // hint is a check too: the control must then have no tooltip at all.
    auto row = [](const char* name, const QString& parent, QRect r, const QString& text,
                  int checked = -1, const QString& hint = "") {
      QTest::newRow(name) << QString(name) << parent << r << text << checked << hint;
    };
    row("GroupBox1", w, {20, 46, 631, 130}, "Location of catalogue input files.");
    row("Tycho2_catalogue", g, {13, 26, 228, 21}, "./tycho2", -1,
        "Download suppl_1.dat, suppl_2.dat, tyc2.dat.01, tyc2.dat.02... files from: " + archive +
            "/cats/I/259/");
    // The expected folder is built from the home folder of whoever runs the test, so the row holds
    // under any account.
    row("UCAC4_catalogue", g, {13, 59, 228, 21}, QDir::homePath() + "/UCAC4/u4b", -1,
        "Download files from: " + archive + "/cats/I/322A/UCAC4/");
    row("Box_tycho2", g, {267, 28, 325, 14}, "Tycho-2 files catalogue 259", 0);
    row("box_UCAC4", g, {267, 61, 325, 14}, "UCAC4 files, catalogue 322A.", 1);
    // The value counts tenths of a magnitude, so 180 stands for magnitude 18.0.
    row("magedit", w, {20, 195, 98, 21}, "180", -1, "Sort up to this magnitude");
    // Joins the right edge of magedit: 20 + 98 = 118, with the same top and height.
    row("UpDown1", w, {118, 195, 16, 21}, "");
    row("epoch1", w, {20, 228, 98, 21}, "2017", -1,
        "Epoch will be used to calculate the star position for this year or part of the year.");
    row("short_record1", w, {20, 269, 325, 14},
        "Produce short 7 byte record version without star names (type 7).", 1);
    row("abbreviation", w, {436, 265, 32, 21}, "tyc", -1, "*");  // a hint of its own
    row("RadioGroup1", w, {20, 308, 631, 105}, "Sorting accuracy");
    row("RadioButton1", w, {46, 328, 507, 13},
        "Sorting at 0.1 magnitude  accuracy (best). Could take a day to process.", 0);
    row("RadioButton2", w, {46, 347, 507, 14},
        "Sorting at 1.0 magnitude  accuracy (medium). Could take hours to process.", 0);
    row("RadioButton3", w, {46, 367, 293, 13}, "Sorting at 3.0 magnitude accuracy (poor).", 0);
    // The one sorting button checked at the start; the rows of the other three expect 0.
    row("RadioButton4", w, {46, 386, 501, 14},
        "No sorting on magnitude, Very fast for testing. Set  in ORLIMAP star density to maximum "
        "to see stars.",
        1);
    row("Button1", w, {20, 432, 169, 20}, "Start conversion", -1, "Start the conversion");
    row("powerdown_enabled", w, {228, 432, 189, 13}, "Power down after completion", 0,
        "If selected, shutdown computer after completion.");
    row("Bevel1", w, {420, 419, 229, 70}, "");
    row("status1", w, {428, 446, 44, 17}, "Stopped");
    // Ends exactly at the window's lower edge: 633 + 19 = 652, the height that
    // window_starts_as_designed expects. A change to one number needs a change to the other.
    row("StatusBar1", w, {0, 633, 717, 19}, "");  // along the bottom edge, below the added rows
    row("Label11", w, {20, 13, 654, 20},
        "ORLIMAP, conversion program to make a star database from original catalogue files");
    row("Label13", g, {13, 92, 443, 13},
        "Merging is possible. Select both inputs and UCAC4 stars without TYCHO-2 label will be "
        "added.");
    row("Label1", w, {163, 199, 339, 13},
        "Maximum magnitude [0.1] So value 130 is equivalent to magnitude13.0 .");
    row("Label_epoch", w, {163, 230, 435, 13},
        "Epoch  (take current or next year so star proper motion is compensated correctly for "
        "that year");
    row("Label14", w, {474, 268, 59, 13}, "Abbreviation");
    row("Label4", w, {493, 427, 98, 13}, "Hold F4  key  to stop");
    row("Label15", w, {493, 446, 107, 13}, "Hold F7  key  to pauze");
    row("Label16", w, {493, 465, 119, 13}, "Hold F8  key  to continue");
    row("Label3", w, {41, 465, 280, 13},
        "Warning, do not access UCAC4 with ORLIMAP while sorting!!");
    row("Label2", w, {7, 484, 407, 13},
        "Notes: ORLIMAP can access UCAC4 in native format directly. No need  for conversion.  ");
    row("Label5", w, {39, 497, 370, 13},
        "This conversion willl allow  ORLIMAP to use UCAC4 catalog  for wide field views.");
    row("Label6", w, {39, 510, 578, 13},
        "Sorting above magnitude 14 is not recommended and will make ORLIMAP sluggish. Use direct "
        "access to native files  instead.");
    row("Label9", w, {39, 523, 525, 13},
        "UCAC4 magnitude value for bright stars is not always very accurate. Tycho-2 with UCAC 4  "
        "addition is preferred.");
    row("Label7", w, {39, 536, 571, 13},
        "Sorting up to mag 13 will give you 7 milion stars,  magnitude 14  will result in 16 "
        "milion stars.  Tycho 2+ has 2.5 milion stars.");
    row("Label10", w, {39, 549, 429, 13},
        "Sorting up to magnitude 13, with 0.1 accuracy will take about 4  hours on an old "
        "computer. ");
    row("Label8", w, {644, 549, 24, 13}, "v 0.1");
    row("Label12", w, {39, 562, 282, 13},
        "After completion confirmation will be written to file \"result.txt\"");
  }
  void controls_start_as_designed() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, checked);
    QFETCH(QString, hint);
    // Asking for a plain QWidget accepts every kind of control; text_of and the cast below sort
    // out the kind.
    auto* w = child<QWidget>(qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(text_of(w), text);
    // A row that gives 0 or 1 must name a button, because the result of the cast is used directly;
    // -1 keeps other controls away from it.
    if (checked >= 0) QCOMPARE(qobject_cast<QAbstractButton*>(w)->isChecked(), checked == 1);
    if (hint != "*") QCOMPARE(w->toolTip(), hint);
    // isVisible() is true only when the parents are shown as well, so this relies on init having
    // shown the window.
    QVERIFY(w->isVisible());
  }

  void window_starts_as_designed() {
    QCOMPARE(form_->objectName(), QString("Main_form"));
    QCOMPARE(form_->windowTitle(),
             QString("Tycho and UCAC4 star catalog conversion to ORLIMAP 290 format"));
    QCOMPARE(form_->size(), QSize(717, 652));  // grown by the output and progress rows
    // Complements the "*" in the table row of this box, which skips the comparison of its hint:
    // some hint has to be there, whatever its words.
    QVERIFY(!child<QLineEdit>("abbreviation")->toolTip().isEmpty());
    QCOMPARE(child<QLineEdit>("abbreviation")->maxLength(), 3);
    auto* spinner = child<star290::app::up_down>("UpDown1");
    // In tenths of a magnitude the range runs from 2.0 to 23.4.
    QCOMPARE(spinner->minimum(), 20);
    QCOMPARE(spinner->maximum(), 234);
    QCOMPARE(spinner->position(), 180);
    // The associate is the box the spinner reads its number from and writes it back to; with
    // another one, the steps would not show in magedit.
    QCOMPARE(spinner->associate(), child<QLineEdit>("magedit"));
    QVERIFY(child<QLabel>("status1")->autoFillBackground());
  }

  // Guards the layout when controls are added or moved: each added control must be visible, lie
  // wholly inside the window and share no pixel with another named control. Rectangles that merely
  // touch pass, since QRect::intersects needs a common pixel. A newly added control is covered
  // once its name is in the list.
  void additions_leave_the_designed_controls_in_place() {
    const QStringList added = {"Tycho2_browse", "UCAC4_browse", "Label_output",    "output_folder",
                               "output_browse", "progress_bar", "progress_details"};
    // Controls have different parents, so their own geometry cannot be compared directly; mapTo
    // brings every rectangle into the window's coordinates first.
    auto in_window = [&](const QWidget* w) {
      return QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size());
    };
    for (const QString& name : added) {
      auto* addition = child<QWidget>(qPrintable(name));
      QVERIFY2(addition->isVisible(), qPrintable(name));
      const QRect place = in_window(addition);
      QVERIFY2(form_->rect().contains(place), qPrintable(name));
      for (QWidget* other : form_->findChildren<QWidget*>()) {
        // Only the named controls; a control's own parts and its frame are left out.
        if (other == addition || other->objectName().isEmpty() ||
            other->parentWidget() == addition || other == addition->parentWidget() ||
            other->objectName() == "RadioGroup1" || other->objectName() == "Bevel1")
          continue;
        QVERIFY2(!place.intersects(in_window(other)),
                 qPrintable(name + " overlaps " + other->objectName()));
      }
    }
    // The output folder starts as the program's current folder, so this must be read before
    // anything changes that folder.
    QCOMPARE(child<QLineEdit>("output_folder")->text(), QDir::currentPath());
    for (const char* name : {"Tycho2_browse", "UCAC4_browse", "output_browse"})
      QVERIFY(!child<QWidget>(name)->toolTip().isEmpty());
  }

  void browse_fills_the_box_with_the_chosen_folder_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chosen");  // empty: the chooser is cancelled
    QTest::newRow("Tycho-2") << "Tycho2_catalogue"
                             << "Tycho2_browse"
                             << "/data/tycho2";
    QTest::newRow("UCAC4") << "UCAC4_catalogue"
                           << "UCAC4_browse"
                           << "/data/ucac4";
    QTest::newRow("output") << "output_folder"
                            << "output_browse"
                            << "/data/stars";
    // An empty answer stands for a cancelled chooser, after which the box must keep the typed
    // path.
    QTest::newRow("cancelled") << "Tycho2_catalogue"
                               << "Tycho2_browse"
                               << "";
  }
  // Types a path of which only a/b exists, so the opening folder has to be found by going up two
  // levels, past "deeper" and "missing". The mkpath call is relative while the expected folder
  // comes from working_folder, so the test counts on that folder being the current one.
  void browse_fills_the_box_with_the_chosen_folder() {
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    working_folder folder;
    QVERIFY(QDir().mkpath("a/b"));
    retype(qPrintable(box), "a/b/missing/deeper");
    desktop_.chosen_folders = {chosen};
    click(qPrintable(button));
    // The chooser opens at the box's folder, or its nearest existing parent.
    QCOMPARE(desktop_.chooser_openings.size(), std::size_t{1});
    // A recorded opening holds fields parted by "|"; section('|', 1) takes everything after the
    // first bar, which is the folder.
    QCOMPARE(desktop_.chooser_openings[0].section('|', 1), folder.file("a/b"));
    QCOMPARE(child<QLineEdit>(qPrintable(box))->text(),
             chosen.isEmpty() ? QString("a/b/missing/deeper") : chosen);
  }

  void dropped_folder_fills_the_box_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("dropped");   // inside the working folder; "http:" a web address
    QTest::addColumn<QString>("expected");  // inside the working folder; "-" unchanged
    QTest::newRow("folder on Tycho-2") << "Tycho2_catalogue"
                                       << "cat"
                                       << "cat";
    // A dropped file stands for the folder that holds it: cat/z001 must put cat in the box.
    QTest::newRow("file on UCAC4") << "UCAC4_catalogue"
                                   << "cat/z001"
                                   << "cat";
    QTest::newRow("folder on output") << "output_folder"
                                      << "cat"
                                      << "cat";
    // "http:" is a marker that the test replaces with a full web address. Such a drop names no
    // local folder, so the box must stay as it was.
    QTest::newRow("web address") << "Tycho2_catalogue"
                                 << "http:"
                                 << "-";
  }
  void dropped_folder_fills_the_box() {
    QFETCH(QString, box);
    QFETCH(QString, dropped);
    QFETCH(QString, expected);
    working_folder folder;
    QVERIFY(QDir().mkpath("cat"));
    // The file is created on disk, so the row that drops it names a real file and not a missing
    // path.
    QFile zone(folder.file("cat/z001"));
    QVERIFY(zone.open(QIODevice::WriteOnly));
    zone.close();
    auto* edit = child<QLineEdit>(qPrintable(box));
    const QString before = edit->text();

    // The events keep only a pointer to this data, so it has to live until both have been
    // delivered.
    QMimeData data;
    data.setUrls({dropped == "http:" ? QUrl("http://example.org/cats/")
                                     : QUrl::fromLocalFile(folder.file(dropped))});
    const QPoint middle = edit->rect().center();
    // Both events are built by hand and sent straight to the box, in the order a real drag has:
    // the enter offers the data, then the drop delivers it.
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    QDropEvent drop(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);

    // For a web address only the unchanged text counts; whether the events were accepted is left
    // open.
    if (expected == "-") {
      QCOMPARE(edit->text(), before);
    } else {
      QVERIFY(enter.isAccepted());
      QVERIFY(drop.isAccepted());
      QCOMPARE(edit->text(), folder.file(expected));
    }
  }

  void fonts_have_the_designed_heights() {
    // family() returns the name that was asked for, not the face the system found, so this holds
    // even where "MS Sans Serif" is not installed.
    QCOMPARE(form_->font().family(), QString("MS Sans Serif"));
    // pixelSize() is -1 for a font sized in points, so these checks also make sure that heights
    // are set in pixels and do not vary with the screen's resolution.
    QCOMPARE(child<QLabel>("Label1")->font().pixelSize(), 10);
    QCOMPARE(child<QLineEdit>("epoch1")->font().pixelSize(), 10);
    const QFont title = child<QLabel>("Label11")->font();
    QCOMPARE(title.pixelSize(), 16);
    QVERIFY(title.bold());
    for (const char* name : {"Label4", "Label15", "Label16"}) {
      auto* label = child<QLabel>(name);
      QCOMPARE(label->font().pixelSize(), 11);
      QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
  }

  void every_text_fits_its_control() {
    // A wider stand-in face is narrowed instead of cutting texts off.
    for (QWidget* w : form_->findChildren<QWidget*>()) {
      // The width of sizeHint() grows with the text in the font actually used, so it shows whether
      // that text fits. Edit boxes are left out, as they scroll and need not show their whole
      // text.
      if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
    }
  }

  // Note that RadioButton3 comes after epoch1, apart from the other sorting buttons. UpDown1 is
  // not in the list, so the spinner must not take the focus by Tab.
  void tab_order_follows_the_design() {
    const QStringList expected = {"Button1",      "RadioButton1",      "RadioButton2",
                                  "RadioButton4", "magedit",           "epoch1",
                                  "RadioButton3", "powerdown_enabled", "UCAC4_catalogue",
                                  "UCAC4_browse", "Tycho2_catalogue",  "Tycho2_browse",
                                  "Box_tycho2",   "box_UCAC4",         "short_record1",
                                  "abbreviation", "output_folder",     "output_browse"};
    QStringList order;
    QWidget* w = child<QWidget>("Button1");
    // The focus chain is a ring, so the walk ends when it is back at Button1. The test comes at
    // the end of the loop because the walk also starts there.
    do {
      // The chain also holds the window itself, which has no parent, as well as unnamed inner
      // parts and controls that Tab skips; none of these belong in the order.
      if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->parentWidget() != nullptr &&
          !w->objectName().isEmpty())
        order << w->objectName();
      w = w->nextInFocusChain();
    } while (w != child<QWidget>("Button1"));
    QCOMPARE(order, expected);
  }

  // RadioButton4 is checked at the start, so the first click has to clear a button the user never
  // touched, and the second one has to clear the first.
  void sorting_buttons_form_one_group() {
    click("RadioButton1");
    QVERIFY(child<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(!child<QRadioButton>("RadioButton4")->isChecked());
    click("RadioButton3");
    QVERIFY(!child<QRadioButton>("RadioButton1")->isChecked());
  }

  // After a toggle of either box, the text depends on the Tycho-2 box alone: "tyc" when it is
  // checked, else "uc4". The start is the exception: "tyc" is shown although Tycho-2 is unchecked,
  // because nothing has been toggled yet.
  void abbreviation_follows_the_tycho2_box_data() {
    QTest::addColumn<QString>("typed");   // typed into the box first
    QTest::addColumn<QString>("clicks");  // t: Box_tycho2, u: box_UCAC4
    QTest::addColumn<QString>("expected");
    QTest::newRow("at start") << ""
                              << ""
                              << "tyc";
    QTest::newRow("first UCAC4 toggle") << ""
                                        << "u"
                                        << "uc4";
    // Toggling twice brings box_UCAC4 back to checked but not the abbreviation back to "tyc",
    // since Tycho-2 is still unchecked.
    QTest::newRow("UCAC4 toggled back") << ""
                                        << "uu"
                                        << "uc4";
    QTest::newRow("Tycho-2 checked") << ""
                                     << "t"
                                     << "tyc";
    QTest::newRow("Tycho-2 unchecked") << ""
                                       << "tt"
                                       << "uc4";
    QTest::newRow("UCAC4 toggled, Tycho-2 checked") << ""
                                                    << "tu"
                                                    << "tyc";
    QTest::newRow("typed text stays") << "ab"
                                      << ""
                                      << "ab";
    // A toggle overwrites what the user typed, so an abbreviation of one's own has to be typed
    // after choosing the catalogues.
    QTest::newRow("typed text replaced") << "xyz"
                                         << "u"
                                         << "uc4";
    QTest::newRow("three characters at most") << "abcdef"
                                              << ""
                                              << "abc";
  }
  void abbreviation_follows_the_tycho2_box() {
    QFETCH(QString, typed);
    QFETCH(QString, clicks);
    QFETCH(QString, expected);
    if (!typed.isEmpty()) retype("abbreviation", typed);
    for (const QChar c : clicks) click(c == 't' ? "Box_tycho2" : "box_UCAC4");
    QCOMPARE(child<QLineEdit>("abbreviation")->text(), expected);
  }

  void spinner_steps_and_follows_text_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("steps");  // u/d: arrow keys in magedit, U/D: the spinner's arrows
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");
    QTest::newRow("up key") << ""
                            << "u" << 181 << "181";
    QTest::newRow("down arrow") << ""
                                << "D" << 179 << "179";
    // From 233 the first step reaches the upper limit of 234, and the second must stay there
    // without wrapping round to 20.
    QTest::newRow("up to the top") << "233"
                                   << "uU" << 234 << "234";
    QTest::newRow("stays at the top") << "234"
                                      << "uuU" << 234 << "234";
    QTest::newRow("down to the bottom") << "21"
                                        << "dD" << 20 << "20";
    QTest::newRow("stays at the bottom") << "20"
                                         << "ddD" << 20 << "20";
    QTest::newRow("typed in range") << "25"
                                    << "" << 25 << "25";
    // A number outside 20 to 234 leaves the position at its last good value, 180, and the typed
    // text stands uncorrected.
    QTest::newRow("typed above range") << "300"
                                       << "" << 180 << "300";
    QTest::newRow("typed below range") << "19"
                                       << "" << 180 << "19";
    QTest::newRow("typed letters") << "abc"
                                   << "" << 180 << "abc";
    // The step starts from the kept position and not from the text: 180 + 1 = 181, which then
    // replaces the "300".
    QTest::newRow("step from text out of range") << "300"
                                                 << "U" << 181 << "181";
    // Typing this passes through "130", which is in range. The position must still be 180, so the
    // spinner may not follow each keystroke; it takes the text as it stands when the position is
    // asked for.
    QTest::newRow("read only when needed") << "130x"
                                           << "" << 180 << "130x";
  }
  void spinner_steps_and_follows_text() {
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(int, position);
    QFETCH(QString, shown);
    if (!typed.isEmpty()) retype("magedit", typed);
    auto* spinner = child<star290::app::up_down>("UpDown1");
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    // The two buttons are told apart by their arrow; the conditional picks which of the two
    // pointers is assigned.
    for (auto* b : spinner->findChildren<QToolButton*>())
      (b->arrowType() == Qt::UpArrow ? up : down) = b;
    QVERIFY(up != nullptr && down != nullptr);
    for (const QChar s : steps) {
      // Arrow keys go to the edit box, which has to pass them on to the spinner, while clicks go
      // to the spinner's own buttons. Both ways must move the same position.
      if (s == 'u' || s == 'd')
        QTest::keyClick(child<QLineEdit>("magedit"), s == 'u' ? Qt::Key_Up : Qt::Key_Down);
      else
        (s == 'U' ? up : down)->click();
    }
    // The position is read before the text is compared, so this also shows that reading an
    // unusable text does not rewrite it.
    QCOMPARE(spinner->position(), position);
    QCOMPARE(child<QLineEdit>("magedit")->text(), shown);
  }

  // Starts the run three times in one window: twice with an epoch that must stop it early, then
  // with a good one that gets as far as looking for the input files. The second bad epoch also
  // shows that a failed start leaves the window ready for another.
  void bad_epoch_turns_red_and_back() {
    working_folder folder;
    QVERIFY(folder.valid());
    const QColor window_colour = QApplication::palette().color(QPalette::Base);
    // Sends the output to the temporary folder, so that the lists of files below show everything
    // the run wrote there.
    retype("output_folder", folder.path());
    // Not a number, and a number no double can hold.
    for (const char* epoch : {"2017,5", "1e400"}) {
      retype("epoch1", epoch);
      click("Button1");
      QCOMPARE(child<QLineEdit>("epoch1")->palette().color(QPalette::Base), QColor(Qt::red));
      // Said in words, and the run is not running.
      const QString why = QString(
                              "The epoch \"%1\" is not a year: type a number such as 2017 or "
                              "2017.5, with \".\" as the decimal point.")
                              .arg(epoch);
      QCOMPARE(child<QLineEdit>("epoch1")->toolTip(), why);
      QCOMPARE(child<QStatusBar>("StatusBar1")->currentMessage(), why);
      QCOMPARE(child<QLabel>("status1")->text(), QString("Stopped"));
      // result.txt is written even when the run is refused, and no star file may be started beside
      // it.
      QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"result.txt"});
      QVERIFY(QFile(folder.path() + "/result.txt").size() > 0);
      // A bad epoch is reported inside the window and opens no dialog, so the single dialog
      // counted at the end can only come from the last start.
      QVERIFY(desktop_.dialogs.empty());
    }

    // A number clears the red; the missing UCAC4 input is then asked about,
    // and No ends the program.
    retype("epoch1", "2017.5");
    // box_UCAC4 is checked at the start and its folder is left at the default below the home
    // folder, so this step needs an account without a file z001 there.
    click("Button1");
    QCOMPARE(child<QLineEdit>("epoch1")->palette().color(QPalette::Base), window_colour);
    QCOMPARE(child<QLineEdit>("epoch1")->toolTip(),
             QString("Epoch will be used to calculate the star position for this year or part "
                     "of the year."));
    QCOMPARE(desktop_.dialogs.size(), std::size_t{1});
    QCOMPARE(desktop_.dialogs[0].caption, QString("Error"));
    QCOMPARE(desktop_.dialogs[0].text,
             QString("Can not find UCAC4 catalogue input file \"z001\", continue ?"));
    // Ending the program is recorded by the scripted desktop and does not end the test, so the
    // form still exists and can be asked whether its run has finished.
    QCOMPARE(desktop_.exit_codes, std::vector<int>{0});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"result.txt"});
    QVERIFY(!form_->run_in_progress());
  }
};

// The object is built after the QApplication, which widgets need. A function name on the command
// line, with a colon and a row's tag if wanted, runs that part alone, as in
// "controls_start_as_designed:magedit".
QTEST_MAIN(main_form_test)
#include "main_form_test.moc"
