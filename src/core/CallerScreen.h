#pragma once

#include <QString>

namespace core {

// What the forms below the caller screen read from it and ask of it. The
// screen provides it through the App (App::callerScreen), so that no form
// includes the screen: the screen opens the forms, never the other way.
class CallerScreen {
public:
    virtual ~CallerScreen() = default;

    // Its hidden buttons: the list reload after a form changed queue rows,
    // and the re-coding after a registration handed back.
    virtual void btn_refreshClick() = 0;
    virtual void btn6Click() = 0;
    // The re-coding of a hand-over, run inside the save's transaction.
    virtual void recodeWithinSave() = 0;

    // Its fields: the working date, the current ticket's code and patient
    // index, the server date and time (btn_server).
    virtual QString lbl_date() const = 0;
    virtual QString DisplayNomor() const = 0;
    virtual QString lbl_NoIndexPasien() const = 0;
    virtual QString Lbl_tanggal() const = 0;
    virtual QString LblJam() const = 0;
    // The code of the rows a re-registration inserted (its lbl1).
    virtual void setLbl1(const QString& code) = 0;
    // The display server's address and port (its Edit2 and Edit3).
    virtual void setDisplayServer(const QString& address, const QString& port) = 0;
};

} // namespace core
