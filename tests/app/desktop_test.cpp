// The window's platform parts: the in-application key state and the run
// log's time stamp texts.
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "platform/key_state.h"

using star290::control_key;
using star290::platform::key_state;

// Every test makes its own key_state and sends key events to a plain widget, not to the key_state,
// so held() can be right only if it sees events on their way to another object. Nothing carries
// over between tests.
class desktop_test : public QObject {
  Q_OBJECT

 private slots:
  void keys_count_while_held() {
    key_state keys;
    QVERIFY(!keys.reads_x_server());  // the offscreen platform has no X server
    QWidget widget;
    QTest::keyPress(&widget, Qt::Key_F7);
    QVERIFY(keys.held(control_key::f7));
    QVERIFY(!keys.held(control_key::f4));
    QVERIFY(!keys.held(control_key::f8));
    QTest::keyPress(&widget, Qt::Key_F4);
    QTest::keyPress(&widget, Qt::Key_F8);
    QVERIFY(keys.held(control_key::f4) && keys.held(control_key::f8));
    QTest::keyRelease(&widget, Qt::Key_F7);
    QVERIFY(!keys.held(control_key::f7));
    QVERIFY(keys.held(control_key::f4));
  }

  void keys_are_let_go_when_the_program_loses_the_keyboard() {
    key_state keys;
    QWidget widget;
    QTest::keyPress(&widget, Qt::Key_F4);
    // No release event comes for a key let go while another program has the keyboard, so losing
    // the active state has to clear F4 by itself.
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &inactive);
    QVERIFY(!keys.held(control_key::f4));
  }

  void other_keys_and_repeats_do_not_count() {
    key_state keys;
    QWidget widget;
    QTest::keyPress(&widget, Qt::Key_F5);
    QTest::keyPress(&widget, Qt::Key_F6);
    QVERIFY(!keys.held(control_key::f4) && !keys.held(control_key::f7) &&
            !keys.held(control_key::f8));
    QTest::keyPress(&widget, Qt::Key_F8);
    // The last argument marks the release as an auto-repeat, which arrives while the key is still
    // down; counting it would drop F8.
    QKeyEvent repeated_release(QEvent::KeyRelease, Qt::Key_F8, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&widget, &repeated_release);
    QVERIFY(keys.held(control_key::f8));
  }

  void a_destroyed_key_state_stops_watching() {
    QWidget widget;
    { key_state gone; }
    key_state keys;
    QTest::keyPress(&widget, Qt::Key_F7);  // must not reach the destroyed filter
    QVERIFY(keys.held(control_key::f7));
  }
};

// Makes the QApplication that widgets and qApp need.
QTEST_MAIN(desktop_test)
#include "desktop_test.moc"
