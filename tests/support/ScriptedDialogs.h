#pragma once

#include "platform/ui/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

struct RecordedMessage {
    QString text;
    platform::MsgKind kind;
    int buttons;       // MsgButton flags, without the default
    int defaultButton; // the MsgButton named as default; 0: the toolkit's choice
    bool plain;        // shown with showMessage
};

// Records every dialog and answers from a script; never blocks.
class ScriptedDialogs : public platform::Dialogs {
public:
    std::vector<RecordedMessage> messages;
    // Answers to message boxes, in order; without one the box's default
    // button counts (Enter), else the first button.
    std::deque<int> answers;
    // Steps run while a form is shown modally (after its show handler); each
    // returns the modal result.
    std::deque<std::function<int(platform::FormBase&)>> modalSteps;
    // Steps run while a message box is open, before it is answered (a timer
    // that fires meanwhile, for example).
    std::deque<std::function<void()>> messageSteps;
    // Boxes open at this moment (a step may show one inside another), and the most at once.
    int openBoxes = 0;
    int mostOpenBoxes = 0;
    QStringList shownForms;
    QString saveAnswer;
    QStringList openedDocuments;

    void showMessage(const QString& text) override;
    int message(const QString& text, platform::MsgKind kind, int buttons, const QString& caption) override;
    int showModal(platform::FormBase& form) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& suggested) override;
    bool openDocument(const QString& path) override;

    QStringList texts() const;
    void clear() {
        messages.clear();
        shownForms.clear();
    }

private:
    void runMessageStep();
};

} // namespace testing_support
