#pragma once

#include <QDate>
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
        QDate birthDate;    // "Tanggal Lahir"
        QString kind;       // "Jenis Pasien"
    };
    // Fills the inbox's patient fields.
    virtual void takePatient(const Patient& patient) = 0;
    // Fills the inbox's booking fields: phone, registration and visit day, clinic.
    virtual void takeBooking(const QString& phone, const QDate& registered, const QDate& visit,
                             const QString& clinic) = 0;
    // The inbox form, to be shown.
    virtual platform::FormBase& form() = 0;
};

} // namespace core
