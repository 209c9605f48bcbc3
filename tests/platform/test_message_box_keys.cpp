#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Shows a real message box and presses one key in it as the clerk does: on
// the widget that has the focus in the box, once the box is open.
int pressInBox(int buttons, Qt::Key key) {
    QTimer press;
    press.setInterval(1);
    QObject::connect(&press, &QTimer::timeout, &press, [&press, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        press.stop();
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier,
                       key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier,
                     key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
    });
    press.start();
    QtDialogs dialogs;
    return dialogs.message(QStringLiteral("Nomer Antrian A005 sudah dipanggil Loket 1, panggil ulang?"),
                           MsgKind::Confirmation, buttons);
}

// A box that names its default button answers with it to Enter and Space; a
// box that names none keeps the toolkit's default (the first button).
TEST(MessageBoxKeys, EnterAndSpacePressTheNamedDefaultButton) {
    const struct {
        const char* what;
        int buttons;
        Qt::Key key;
        int result;
    } cases[] = {
        {"no by default, Enter", Yes | No | asDefault(No), Qt::Key_Return, mrNo},
        {"no by default, keypad Enter", Yes | No | asDefault(No), Qt::Key_Enter, mrNo},
        {"no by default, Space", Yes | No | asDefault(No), Qt::Key_Space, mrNo},
        {"no by default, Escape", Yes | No | asDefault(No), Qt::Key_Escape, mrNo},
        {"none named, Enter", Yes | No, Qt::Key_Return, mrYes},
        {"none named, Escape", Yes | No, Qt::Key_Escape, mrNo},
        {"ok and cancel, Enter", Ok | Cancel, Qt::Key_Return, mrOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pressInBox(c.buttons, c.key), c.result);
    }
}

} // namespace
