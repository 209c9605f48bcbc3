/*
 * Fills the registration form's choice lists from the database and keeps its choices in the
 * settings file. statementsOf gives each of the five name lists two statements: one lists every
 * name, the other finds a name's id with the name bound as a parameter. The visit kind maps a list
 * index to a code, and that code filters the insurer's clinics. Choosing a kind refills the clinic
 * list and then looks up the code of the chosen clinic. The ten remembered values are read and
 * written through one key table, so both directions use the same keys in the same order.
 */
#include "registration/LookupChoices.h"
#include "core/AppSettings.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"

#include <utility>

namespace registration {

namespace {

// The four texts of one name list. param is the name of the parameter bound in lookup, and for
// every list it is the same text as column.
struct ChoiceStatements {
    QString list;   // every name, ascending id
    QString column; // the name column
    QString lookup; // the id of a name, one bound parameter
    QString param;
};

ChoiceStatements statementsOf(ChoiceList list) {
    switch (list) {
    case ChoiceList::Petugas:
        return {QStringLiteral("select id,nama from workers where aktif=\"1\" order by id asc"),
                QStringLiteral("nama"),
                QStringLiteral("select id from workers where aktif=1 and nama=:nama order by id asc"),
                QStringLiteral("nama")};
    case ChoiceList::StatusPasien:
        return {
            QStringLiteral("SELECT id,kelompok_kunjungan FROM groupvisits order by id asc"),
            QStringLiteral("kelompok_kunjungan"),
            QStringLiteral("SELECT id FROM groupvisits where kelompok_kunjungan = :kelompok_kunjungan order "
                           "by id asc"),
            QStringLiteral("kelompok_kunjungan")};
    case ChoiceList::JenisPuskesmas:
        return {QStringLiteral("SELECT id,nama FROM poschecks ORDER BY id ASC"), QStringLiteral("nama"),
                QStringLiteral("SELECT id FROM poschecks where nama = :nama ORDER BY id ASC"),
                QStringLiteral("nama")};
    case ChoiceList::JenisTindakan:
        return {QStringLiteral("SELECT id,tindak_lanjut FROM actions ORDER BY id ASC"),
                QStringLiteral("tindak_lanjut"),
                QStringLiteral("SELECT id FROM actions where tindak_lanjut = :tindak_lanjut ORDER BY id ASC"),
                QStringLiteral("tindak_lanjut")};
    case ChoiceList::Pengirim:
        return {QStringLiteral("SELECT id,pengirim FROM consignors ORDER BY id ASC"),
                QStringLiteral("pengirim"),
                QStringLiteral("SELECT id FROM consignors where pengirim = :pengirim ORDER BY id ASC"),
                QStringLiteral("pengirim")};
    }
    // Reached only for a value outside the five enumerators, and then every text is empty.
    return {};
}

// Opens the statement and collects the named column of each row, row 0 first, so the list keeps
// the statement's own order.
QStringList columnValues(platform::Connection& connection, const QString& sql, const QString& column) {
    platform::Query query(&connection);
    query.setSql(sql);
    query.open();
    QStringList values;
    for (int row = 0; row < query.recordCount(); ++row)
        values << query.value(row, column);
    return values;
}

// Every remembered key lives in this one section.
const QString kSection = QStringLiteral("Regristasi");

// The keys in the order the form reads and writes them, with their fields.
const std::pair<const char*, QString RegistrationChoices::*> kChoiceKeys[] = {
    {"petugasid", &RegistrationChoices::edt_namapetugas},
    {"petugas", &RegistrationChoices::cb_namapetugas},
    {"groupvisitsid", &RegistrationChoices::edt_statuspasien},
    {"groupvisits", &RegistrationChoices::cb_statuspasien},
    {"poschecksid", &RegistrationChoices::edt_jenispuskesmas},
    {"poschecks", &RegistrationChoices::cb_jenispuskesmas},
    {"actionsid", &RegistrationChoices::edt_jenistindakan},
    {"actions", &RegistrationChoices::cb_jenistindakan},
    {"consignorsid", &RegistrationChoices::edt_pengirim},
    {"consignors", &RegistrationChoices::cb_pengirim},
};

} // namespace

// ---------------------------------------------------------------------------
// The five name lists and their ids

QStringList choiceNames(platform::Connection& connection, ChoiceList list) {
    const ChoiceStatements s = statementsOf(list);
    return columnValues(connection, s.list, s.column);
}

QString choiceId(platform::Connection& connection, ChoiceList list, const QString& name) {
    const ChoiceStatements s = statementsOf(list);
    platform::Query query(&connection);
    query.setSql(s.lookup);
    query.setParam(s.param, name);
    query.open();
    // Row 0 is read because each lookup statement orders by ascending id.
    return query.isEmpty() ? QString() : query.value(0, QStringLiteral("id"));
}

// ---------------------------------------------------------------------------
// Visit kind and the insurer's clinic

std::optional<QString> visitKindCode(int itemIndex) {
    // Only indexes 0 and 1 map to a code. -1 (no item) and any later index give nothing.
    if (itemIndex == 0)
        return QStringLiteral("1");
    if (itemIndex == 1)
        return QStringLiteral("0");
    return std::nullopt;
}

QStringList insurerClinicNames(platform::Connection& connection, const QString& kind,
                               InsurerClinicOrder order) {
    // Both statements return the nmPoli column read below. Only ByCode also selects kdpoli and
    // sorts by it.
    const QString templ =
        order == InsurerClinicOrder::ByCode
            ? QStringLiteral(
                  "SELECT kdpoli,nmPoli FROM bpjs_polyclinics WHERE poliSakit=\"%1\" order by kdpoli asc")
            : QStringLiteral("SELECT nmPoli FROM bpjs_polyclinics where polisakit =\"%1\" ");
    return columnValues(connection, platform::sqlText(connection, templ, {kind}), QStringLiteral("nmPoli"));
}

QString insurerClinicCode(platform::Connection& connection, const QString& kind, const QString& clinic) {
    // When several clinics of the kind share the name, the sort by kdpoli makes the first code the
    // lowest one. No match gives an empty text.
    const QStringList codes = columnValues(
        connection,
        platform::sqlText(
            connection,
            QStringLiteral("SELECT kdpoli,nmPoli FROM bpjs_polyclinics WHERE poliSakit=\"%1\" and "
                           "nmpoli=\"%2\" order by kdpoli asc;"),
            {kind, clinic}),
        QStringLiteral("kdpoli"));
    return codes.isEmpty() ? QString() : codes.front();
}

void visitKindChosen(platform::Connection& connection, int itemIndex, InsurerClinicFields& fields) {
    // The list is emptied before the index is checked. An index with no code therefore leaves an
    // empty list, while edt_jeniskunjungan, cb_polibpjs and edt_polibpjs keep their earlier
    // values.
    fields.cb_polibpjs_items.clear();
    const std::optional<QString> kind = visitKindCode(itemIndex);
    if (!kind)
        return;
    fields.edt_jeniskunjungan = *kind;
    fields.cb_polibpjs_items = insurerClinicNames(connection, *kind, InsurerClinicOrder::ByCode);
    fields.cb_polibpjs = fields.cb_polibpjs_items.isEmpty() ? QString() : fields.cb_polibpjs_items.front();
    // Example: index 0 sets edt_jeniskunjungan to "1" and loads the clinics of kind "1" sorted by
    // kdpoli. It picks the first name and stores that name's kdpoli in edt_polibpjs. With no
    // clinics, cb_polibpjs becomes empty and the code is looked up for an empty name.
    insurerClinicChosen(connection, fields);
}

void insurerClinicChosen(platform::Connection& connection, InsurerClinicFields& fields) {
    // Uses edt_jeniskunjungan as it stands, so the code found depends on the last kind chosen ("1"
    // before any choice).
    fields.edt_polibpjs = insurerClinicCode(connection, fields.edt_jeniskunjungan, fields.cb_polibpjs);
}

// ---------------------------------------------------------------------------
// Patient type

QString patientTypeCaption(bool ticked) {
    return ticked ? QStringLiteral("Umum") : QStringLiteral("BPJS");
}

// ---------------------------------------------------------------------------
// Remembered choices

RegistrationChoices readRegistrationChoices(const core::AppSettings& settings) {
    RegistrationChoices choices;
    // A key missing from the section reads as an empty text. Read and write walk the same
    // kChoiceKeys pairs, so a new remembered field needs only one pair added there.
    for (const auto& [key, field] : kChoiceKeys)
        choices.*field = settings.read(kSection, QString::fromLatin1(key), QString());
    return choices;
}

void writeRegistrationChoices(const core::AppSettings& settings, const RegistrationChoices& choices) {
    for (const auto& [key, field] : kChoiceKeys)
        settings.write(kSection, QString::fromLatin1(key), choices.*field);
}

} // namespace registration
