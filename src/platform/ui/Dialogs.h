#pragma once

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>

namespace platform {

enum class MsgKind { Plain, Information, Warning, Error, Confirmation };

enum MsgButton { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Abort = 0x10, Retry = 0x20, Ignore = 0x40 };

// Names the default button of a box (the one Enter and Space press) among its
// buttons: Yes | No | asDefault(No). A box given none keeps the toolkit's choice.
constexpr int asDefault(MsgButton button) {
    return int(button) << 8;
}
// The default button named in a set of buttons; 0 when none is.
constexpr int defaultButtonOf(int buttons) {
    return (buttons >> 8) & 0xff;
}
// A set of buttons without its default.
constexpr int buttonsOf(int buttons) {
    return buttons & 0xff;
}

// Results of a message box or a modal form.
enum ModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

// The result of pressing one button of a message box.
constexpr int resultOf(int button) {
    switch (button) {
    case Ok:
        return mrOk;
    case Cancel:
        return mrCancel;
    case Yes:
        return mrYes;
    case No:
        return mrNo;
    case Abort:
        return mrAbort;
    case Retry:
        return mrRetry;
    case Ignore:
        return mrIgnore;
    default:
        return mrNone;
    }
}

class Dialogs;

// Base of every form: a window that can be shown modally and that runs its
// show handler whenever it is shown.
class FormBase : public QDialog {
    Q_OBJECT
public:
    FormBase(Dialogs& dialogs, QWidget* parent = nullptr);

    Dialogs& dialogs() const { return m_dialogs; }

    // The form's show handler; runs each time the form is shown.
    virtual void FormShow() {}
    void runShowHandler();

    int modalResult() const { return m_modalResult; }
    // Ends a modal showing with a result, or closes a modeless form.
    void closeWith(int result);
    // Closes the form; no effect when it is not shown.
    void closeForm() { closeWith(mrCancel); }
    bool isShowing() const { return m_showing; }
    void setShowing(bool showing) { m_showing = showing; }
    void resetModalResult() { m_modalResult = mrNone; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Dialogs& m_dialogs;
    int m_modalResult = mrNone;
    bool m_showing = false;
    bool m_inModalCall = false;
    friend class QtDialogs;
};

// Every message box, question, modal show, file choice and shell open goes
// through this interface, so that tests can record and answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain message with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A message box of a kind with a set of MsgButton flags, which may name
    // its default button (asDefault); returns a ModalResult.
    virtual int message(const QString& text, MsgKind kind, int buttons,
                        const QString& caption = QString()) = 0;
    // Shows a form modally and returns its modal result.
    virtual int showModal(FormBase& form) = 0;
    // Asks for a file name to save to; empty when cancelled.
    virtual QString saveFileName(const QString& caption, const QString& filter, const QString& suggested) = 0;
    // Opens a document with the program associated with it.
    virtual bool openDocument(const QString& path) = 0;

    // The default error report of a handler.
    void reportError(const QString& text) { message(text, MsgKind::Error, Ok); }
};

// Runs a handler and reports any error that escapes it like the default
// error report: a message box with the error's text.
void runGuarded(Dialogs& dialogs, const std::function<void()>& handler);

// Boxes of work that must not wait for a person. While held, a plain message
// or a box with only an OK button is queued instead of shown (a text already
// waiting or open is not queued again) and the caller goes on at once; once
// no hold is left, showQueued() shows the queue one box at a time. Everything
// else goes straight to the dialogs it wraps.
class QueuedMessages : public Dialogs {
public:
    explicit QueuedMessages(Dialogs& shown) : m_shown(shown) {}

    void showMessage(const QString& text) override;
    int message(const QString& text, MsgKind kind, int buttons, const QString& caption = QString()) override;
    int showModal(FormBase& form) override { return m_shown.showModal(form); }
    QString saveFileName(const QString& caption, const QString& filter, const QString& suggested) override {
        return m_shown.saveFileName(caption, filter, suggested);
    }
    bool openDocument(const QString& path) override { return m_shown.openDocument(path); }

    void hold() { ++m_holds; }
    void release() { --m_holds; }
    // Called inside an open box (by a timer firing while it waits), it
    // leaves the rest of the queue to the call that opened that box.
    void showQueued();
    std::size_t queued() const { return m_queue.size(); }

private:
    struct Box {
        QString text;
        MsgKind kind;
        int buttons;
        QString caption;
        bool plain;
    };
    bool waitingOrOpen(const QString& text) const;

    Dialogs& m_shown;
    std::deque<Box> m_queue;
    int m_holds = 0;
    bool m_open = false;
    QString m_openText;
};

// The real dialogs of the running program.
class QtDialogs : public Dialogs {
public:
    void showMessage(const QString& text) override;
    int message(const QString& text, MsgKind kind, int buttons, const QString& caption = QString()) override;
    int showModal(FormBase& form) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& suggested) override;
    bool openDocument(const QString& path) override;
};

} // namespace platform
