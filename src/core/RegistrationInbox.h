#pragma once

#include <QString>

namespace platform {
class FormBase;
}

namespace core {

// The registration inbox as the patient search result and the booking list
// hand it a row. The inbox is above these lists and provides it through the
// App (App::registrationInbox), so that no list includes the inbox.
class RegistrationInbox {
public:
    virtual ~RegistrationInbox() = default;

    // A patient of the search result, as its columns name the values.
    struct Patient {
        QString index;      // "ID Pasien"
        QString card;       // "No Kartu"
        QString familyHead; // "Nama KK"
        QString name;       // "Nama Pasien"
        QString sex;        // "Jenis Kelamin"
        QString birthDate;  // "Tanggal Lahir", a date text of the desk's locale
        QString kind;       // "Jenis Pasien"
    };
    // Fills the inbox's patient fields one after the other; a date text that
    // does not convert stops there with the conversion error.
    virtual void takePatient(const Patient& patient) = 0;
    // Fills the inbox's booking fields the same way: phone, registration and
    // visit day (date texts), clinic.
    virtual void takeBooking(const QString& phone, const QString& registered, const QString& visit,
                             const QString& clinic) = 0;
    // The inbox form, to be shown.
    virtual platform::FormBase& form() = 0;
};

} // namespace core
