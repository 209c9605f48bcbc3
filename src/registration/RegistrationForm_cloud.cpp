// The cloud and plain clients' variants of the registration forms: the letter
// rank from the clinic id or the clinic list, and what follows the visit.
#include "core/App.h"
#include "core/Unit2.h"
#include "platform/db/DatabaseError.h"
#include "platform/sys/TraceFile.h"
#include "registration/RegistrationForm.h"

namespace registration {

void RegistrationForm::bindClinicEntryChoice() {
    QObject::connect(cb_namapoliinbox, &QComboBox::activated, this,
                     [this](int index) { m_chosenClinicEntry = index; });
    // Typing leaves the list: the text then names no entry.
    if (cb_namapoliinbox->lineEdit())
        QObject::connect(cb_namapoliinbox->lineEdit(), &QLineEdit::textEdited, this,
                         [this] { m_chosenClinicEntry = -1; });
}

std::optional<QString> RegistrationForm::derivedLetterRank() const {
    switch (app().traits().letterRankSource) {
    case core::LetterRankSource::MappingLetter:
        return std::nullopt;
    case core::LetterRankSource::ClinicId: {
        const QString id = edt_kodepoliinbox->text();
        return id.startsWith(u'0') ? id.right(1) : id;
    }
    case core::LetterRankSource::ClinicListPosition:
        return QString::number(m_chosenClinicEntry + 1);
    }
    return std::nullopt;
}

void RegistrationForm::visitWritten(const VisitForm& form, const WrittenVisit& written) {
    if (!m_profile.historyTraceFile.isEmpty()) {
        const QString history = written.statement(VisitStep::History);
        if (!history.isEmpty())
            platform::writeTraceFile(m_profile.historyTraceFile, history);
    }
    if (!app().traits().mirrorsVisitInserts)
        return;
    if (!m_mirror)
        m_mirror = new MirroredInserts(this);
    m_mirror->bindTo(app().Form2 ? app().Form2->WSConnection1 : nullptr);
    // The registration is committed: what the gateway did not take goes into
    // the report that tells the desk so, not into a message of its own.
    const QString unsent = m_mirror->send(app().connection(), form, visit, written);
    if (!unsent.isEmpty())
        throw platform::AppError(unsent);
}

} // namespace registration
