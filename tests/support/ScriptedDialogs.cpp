#include "support/ScriptedDialogs.h"

#include <algorithm>

using namespace platform;

namespace testing_support {

void ScriptedDialogs::runMessageStep() {
    // openBoxes goes up before the step and down after it, so a box shown inside a step reaches 2
    // and mostOpenBoxes keeps that peak.
    ++openBoxes;
    mostOpenBoxes = std::max(mostOpenBoxes, openBoxes);
    if (!messageSteps.empty()) {
        auto step = messageSteps.front();
        messageSteps.pop_front();
        runGuarded(*this, step);
    }
    --openBoxes;
}

void ScriptedDialogs::showMessage(const QString& text) {
    messages.push_back({text, MsgKind::Plain, Ok, 0, true});
    runMessageStep();
}

int ScriptedDialogs::message(const QString& text, MsgKind kind, int buttons, const QString&) {
    messages.push_back({text, kind, buttonsOf(buttons), defaultButtonOf(buttons), false});
    runMessageStep();
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no queued answer, the named default button's result is used; otherwise mrYes when Yes
    // is offered, and mrOk in every other case.
    if (defaultButtonOf(buttons) != 0)
        return resultOf(defaultButtonOf(buttons));
    if (buttons & Yes)
        return mrYes;
    if (buttons & Ok)
        return mrOk;
    return mrOk;
}

int ScriptedDialogs::showModal(FormBase& form) {
    shownForms << form.objectName();
    form.resetModalResult();
    form.runShowHandler();
    // The show handler may already set a result; a step returning mrNone falls back to the form's
    // result as it stands after the step.
    int result = form.modalResult();
    if (!modalSteps.empty()) {
        auto step = modalSteps.front();
        modalSteps.pop_front();
        int stepResult = mrNone;
        runGuarded(*this, [&] { stepResult = step(form); });
        result = stepResult != mrNone ? stepResult : form.modalResult();
    }
    form.setShowing(false);
    // A form that ends with no result counts as cancelled.
    return result == mrNone ? mrCancel : result;
}

QString ScriptedDialogs::saveFileName(const QString&, const QString&, const QString&) {
    return saveAnswer;
}

bool ScriptedDialogs::openDocument(const QString& path) {
    openedDocuments << path;
    return true;
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace testing_support
