/*
 * Implements form showing, guarded handlers, deferred read-only boxes and the Qt-backed dialogs. A
 * form's show handler runs from showEvent for a plain show, or directly from QtDialogs::showModal
 * before exec; m_inModalCall keeps it from running a second time when exec shows the window.
 * closeWith stores the result that showModal returns, and if the show handler already set one,
 * exec is skipped. QueuedMessages passes calls straight to the dialogs it wraps while no hold is
 * active, and showQueued shows the deferred boxes once every hold has been released.
 */
#include "platform/ui/Dialogs.h"
#include "platform/db/DatabaseError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

namespace platform {

FormBase::FormBase(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs) {}

void FormBase::runShowHandler() {
    m_showing = true;
    // m_showing is set before the handler runs, so the handler already sees the form as shown; an
    // error it throws becomes a message box instead of leaving the show call.
    runGuarded(m_dialogs, [this] { FormShow(); });
}

void FormBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window, so
    // they do not rerun the handler; during showModal the handler has already run before exec.
    if (!event->spontaneous() && !m_inModalCall)
        runShowHandler();
}

void FormBase::closeWith(int result) {
    m_modalResult = result;
    m_showing = false;
    // When the form is not visible yet, for example when FormShow closes it before exec, only the
    // result and flag change; showModal then returns that result without calling exec.
    if (isVisible()) {
        // done ends exec's event loop with the result, while a modeless form is only hidden.
        if (m_inModalCall)
            done(result);
        else
            hide();
    }
}

void runGuarded(Dialogs& dialogs, const std::function<void()>& handler) {
    // AppError is caught first so its own text is reported; any exception of another type escapes.
    try {
        handler();
    } catch (const AppError& e) {
        dialogs.reportError(e.text());
    } catch (const std::exception& e) {
        dialogs.reportError(QString::fromUtf8(e.what()));
    }
}

bool QueuedMessages::waitingOrOpen(const QString& text) const {
    // Duplicates are matched on text alone, so the same text with another kind or caption is still
    // treated as already waiting.
    if (m_open && m_openText == text)
        return true;
    for (const Box& box : m_queue)
        if (box.text == text)
            return true;
    return false;
}

void QueuedMessages::showMessage(const QString& text) {
    // With no hold active, the box is shown at once and the caller waits for it.
    if (m_holds == 0) {
        m_shown.showMessage(text);
        return;
    }
    if (!waitingOrOpen(text))
        m_queue.push_back({text, MsgKind::Plain, Ok, QString(), true});
}

int QueuedMessages::message(const QString& text, MsgKind kind, int buttons, const QString& caption) {
    // A question needs its answer now; only a box that can just be read waits.
    if (m_holds == 0 || (buttonsOf(buttons) & ~Ok) != 0)
        return m_shown.message(text, kind, buttons, caption);
    if (!waitingOrOpen(text))
        m_queue.push_back({text, kind, buttons, caption, false});
    // A deferred box can only be answered with OK, so the caller gets mrOk before the box is ever
    // seen.
    return mrOk;
}

void QueuedMessages::showQueued() {
    // A nested call from inside an open box returns here; the outer loop rechecks the queue after
    // each box, so boxes added meanwhile are still shown.
    if (m_holds > 0 || m_open)
        return;
    m_open = true;
    while (!m_queue.empty()) {
        // The box is copied before pop_front, because pop_front would destroy the element a
        // reference points to.
        const Box box = m_queue.front();
        m_queue.pop_front();
        // Keeping the open text lets waitingOrOpen refuse the same text while its box is still on
        // screen.
        m_openText = box.text;
        if (box.plain)
            m_shown.showMessage(box.text);
        else
            m_shown.message(box.text, box.kind, box.buttons, box.caption);
    }
    m_openText.clear();
    m_open = false;
}

void QtDialogs::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

int QtDialogs::message(const QString& text, MsgKind kind, int buttons, const QString& caption) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MsgKind::Information:
        icon = QMessageBox::Information;
        break;
    case MsgKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MsgKind::Error:
        icon = QMessageBox::Critical;
        break;
    case MsgKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case MsgKind::Plain:
        break;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text);
    struct Map {
        int flag;
        QMessageBox::StandardButton button;
    };
    // A single table maps MsgButton flags to Qt buttons for building the box, choosing its default
    // and reading the button that was pressed.
    const Map map[] = {{Yes, QMessageBox::Yes},      {No, QMessageBox::No},
                       {Ok, QMessageBox::Ok},        {Cancel, QMessageBox::Cancel},
                       {Abort, QMessageBox::Abort},  {Retry, QMessageBox::Retry},
                       {Ignore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons set;
    for (const Map& m : map)
        if (buttonsOf(buttons) & m.flag)
            set |= m.button;
    // An empty set falls back to OK so the box always has a button to close it.
    box.setStandardButtons(set ? set : QMessageBox::Ok);
    for (const Map& m : map)
        if (defaultButtonOf(buttons) == m.flag && (set & m.button))
            box.setDefaultButton(m.button);
    const auto pressed = box.exec();
    for (const Map& m : map)
        if (pressed == m.button)
            return resultOf(m.flag);
    // A pressed value with no matching entry in the table is reported as mrCancel.
    return mrCancel;
}

int QtDialogs::showModal(FormBase& form) {
    form.m_modalResult = mrNone;
    // This is set before the show handler runs, so closeWith calls done() and showEvent skips the
    // handler during exec.
    form.m_inModalCall = true;
    form.setModal(true);
    form.runShowHandler();
    int result = mrNone;
    if (form.modalResult() == mrNone) {
        form.exec();
        // Closing the dialog without closeWith, for example through the window's close button,
        // leaves mrNone and is reported as mrCancel.
        result = form.modalResult() == mrNone ? mrCancel : form.modalResult();
    } else {
        result = form.modalResult();
    }
    form.m_inModalCall = false;
    form.setShowing(false);
    return result;
}

QString QtDialogs::saveFileName(const QString& caption, const QString& filter, const QString& suggested) {
    // The caller asks about replacing an existing file itself.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

bool QtDialogs::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
