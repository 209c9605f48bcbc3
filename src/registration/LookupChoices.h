#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {
class Connection;
}

namespace core {
class AppSettings;
}

namespace registration {

// What the choice lists and the insurer's clinic show until something is chosen.
inline const QString kNothingChosen = QStringLiteral("==== Silahkan Pilih ====");

// The items of the visit kind list.
inline const QString kSickVisit = QStringLiteral("Kunjungan Sakit");
inline const QString kHealthyVisit = QStringLiteral("Kunjungan Sehat");

// ---------------------------------------------------------------------------
// The five name lists and their ids

enum class ChoiceList {
    Petugas,        // cb_namapetugas: active staff (workers)
    StatusPasien,   // cb_statuspasien: visit groups (groupvisits)
    JenisPuskesmas, // cb_jenispuskesmas: places of service (poschecks)
    JenisTindakan,  // cb_jenistindakan: follow-up actions (actions)
    Pengirim,       // cb_pengirim: senders (consignors)
};

// The names a list offers, in ascending id order.
QStringList choiceNames(platform::Connection& connection, ChoiceList list);

// The id of a chosen name, the name bound as a parameter; the lowest id when
// several rows carry the name, "" when none does (or, for the staff, only an
// inactive worker). A database error throws and the caller keeps its id.
QString choiceId(platform::Connection& connection, ChoiceList list, const QString& name);

// ---------------------------------------------------------------------------
// Visit kind and the insurer's clinic

// edt_jeniskunjungan of the chosen visit kind: "1" for the first item (sick
// visit), "0" for the second (healthy visit), nothing for no item.
std::optional<QString> visitKindCode(int itemIndex);

// Which statement fills the insurer's clinic list: the form's opening lists
// the clinics as the server returns them, the visit kind orders them by code.
enum class InsurerClinicOrder { AsStored, ByCode };

// nmPoli of the insurer's clinics of a visit kind ("1" sick, "0" healthy).
QStringList insurerClinicNames(platform::Connection& connection, const QString& kind,
                               InsurerClinicOrder order = InsurerClinicOrder::ByCode);

// kdpoli of the insurer's clinic of a visit kind by its name; "" when none.
QString insurerClinicCode(platform::Connection& connection, const QString& kind, const QString& clinic);

// The fields of a registration form that the visit kind and the insurer's
// clinic choose.
struct InsurerClinicFields {
    QString edt_jeniskunjungan = QStringLiteral("1");
    QStringList cb_polibpjs_items; // the insurer's clinic list
    QString cb_polibpjs = kNothingChosen;
    QString edt_polibpjs = QStringLiteral("0");
};

// cb_jeniskunjunganSelect: empties the insurer's clinic list; for a chosen
// kind sets edt_jeniskunjungan, fills the list with the kind's clinics,
// chooses the first (none when the list stays empty) and looks up its code.
void visitKindChosen(platform::Connection& connection, int itemIndex, InsurerClinicFields& fields);

// cb_polibpjsSelect: the code of the clinic named in cb_polibpjs.
void insurerClinicChosen(platform::Connection& connection, InsurerClinicFields& fields);

// ---------------------------------------------------------------------------
// Patient type

// Caption of CheckBox1: "Umum" ticked (general patient), "BPJS" not ticked
// (insured patient).
QString patientTypeCaption(bool ticked);

// The visit kind and insurer's clinic (lists and ids) are enabled for insured
// patients only; their values stay either way.
inline bool insurerChoicesEnabled(bool ticked) {
    return !ticked;
}

// ---------------------------------------------------------------------------
// Remembered choices

// Section [Regristasi] of the settings file: the five choices, id and name.
struct RegistrationChoices {
    QString edt_namapetugas;    // petugasid
    QString cb_namapetugas;     // petugas
    QString edt_statuspasien;   // groupvisitsid
    QString cb_statuspasien;    // groupvisits
    QString edt_jenispuskesmas; // poschecksid
    QString cb_jenispuskesmas;  // poschecks
    QString edt_jenistindakan;  // actionsid
    QString cb_jenistindakan;   // actions
    QString edt_pengirim;       // consignorsid
    QString cb_pengirim;        // consignors
};

// Reads the ten keys in their order; a missing key gives an empty text.
RegistrationChoices readRegistrationChoices(const core::AppSettings& settings);
// Writes the ten keys in the same order.
void writeRegistrationChoices(const core::AppSettings& settings, const RegistrationChoices& choices);

} // namespace registration
