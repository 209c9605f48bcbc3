/*
 * Builds the SQL text of the queue lists and searches over finger_unit, and decides how their
 * grids look: which grid a kind id uses, which popup items show, which column holds a row's
 * progress and how each row is coloured. A kind id picks a list kind, the list kind picks a grid,
 * and the edition's traits switch columns, joins and conditions inside each statement. Each
 * statement is a template whose %1, %2 and %3 take the kind id, the working date and the search
 * text through platform::sqlLower. Row colours come from blue-green-red numbers, the age limits,
 * and each row's status and flag.
 */
#include "core/QueueLists.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "core/ServicePoint.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <optional>

namespace core {

// Puts a backslash before each backslash, percent sign and underscore, so the text matches itself
// literally in a LIKE pattern that escapes with backslash: "5%_a" becomes "5\%\_a".
QString escapeLikeWildcards(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

QString dayCondition(const platform::Connection& connection, const QString& column, const QString& date) {
    // The escaped date goes into templates that later pass through build, where a literal percent
    // sign is written "%%" (as in the search's "%%%3%%"). Any percent sign in the date is
    // therefore doubled here so that it stays literal.
    const QString exact = connection.escape(date).replace(u'%', QStringLiteral("%%"));
    // Compares the column's first ten characters with the date, then appends whatever
    // dayPrefixCondition adds for the same column and date.
    return QStringLiteral("substring(") + column + QStringLiteral(",1,10) = \"") + exact + u'"' +
           dayPrefixCondition(connection, column, date);
}

// Maps the ids kPharmacy, kCashier, kRegistration and kAbsentList to their list kinds. Any other
// id, each clinic's included, is a clinic list.
ListKind listKindOf(const QString& kindId) {
    if (kindId == kPharmacy)
        return ListKind::Pharmacy;
    if (kindId == kCashier)
        return ListKind::Cashier;
    if (kindId == kRegistration)
        return ListKind::Registration;
    if (kindId == kAbsentList)
        return ListKind::Absent;
    return ListKind::Clinic;
}

ListKind listKindOf(const QString& kindId, const EditionTraits& traits) {
    const ListKind kind = listKindOf(kindId);
    // An edition without its own absent list treats the absent id as one more clinic, so
    // listStatement builds that list the clinic way.
    return kind == ListKind::Absent && !traits.hasAbsentList ? ListKind::Clinic : kind;
}

GridKind gridOf(ListKind kind) {
    switch (kind) {
    case ListKind::Pharmacy:
        return GridKind::Pharmacy;
    case ListKind::Cashier:
        return GridKind::Cashier;
    case ListKind::Registration:
    // The absent list reuses the registration grid, and with it that grid's popup items, buttons
    // and row colours.
    case ListKind::Absent:
        return GridKind::Registration;
    case ListKind::Clinic:
        break;
    }
    return GridKind::Clinic;
}

namespace {

// Values of every list template: %1 the kind id, %2 the date, %3 the search text.
QString build(const platform::Connection& c, const QString& templ, const QString& kindId, const QString& date,
              const QString& text = QString()) {
    // The template's %1, %2 and %3 take the kind id, the date and the search text. A list with no
    // search leaves %3 empty.
    return platform::sqlLower(c, templ, {kindId, date, text});
}

// Birth date and address of the patient, in the editions whose lists show them.
struct PatientDetails {
    QString columns;
    QString joins;
};

PatientDetails patientDetails(const EditionTraits& t) {
    // With the trait off there are no extra columns, and the join text is a single space.
    if (!t.listsShowPatientDetails)
        return {QString(), QStringLiteral(" ")};
    // With the trait on, birth-date and "address / village" columns are added. The joins are left
    // joins, so a row without a patient or village record still lists.
    return {QStringLiteral(
                ", patients.tgl_lahir as tanggallahir, concat(patients.alamat,\" / \",villages.desa) as "
                "\"alamat\""),
            QStringLiteral(" left join patients on patients.id=finger_unit.NoPasien left join villages on "
                           "villages.id=patients.village_id  ")};
}

// The empty column the cashier's action buttons are drawn in.
QString actionColumn(const EditionTraits& t) {
    return t.cashierGridHasActions ? QStringLiteral(",\"\" as action") : QString();
}

// Rewrites keterangan as "(Tidak Resep) - note" when the row's status is "Tidak", and as "(Dapat
// Resep) - note" for any other status.
const QString kResepNote = QStringLiteral("concat(\"(\",if(finger_unit.status=\"Tidak\",\"Tidak Resep\", "
                                          "\"Dapat Resep\"),\") - \",keterangan) as keterangan");

// Holds the columns shared by the registration and absent lists, with rows joined to units on
// UnitID. Each caller appends its own Where.
QString deskColumns(const PatientDetails& d) {
    return QStringLiteral(
               "Select distinct finger_unit.NoPasien As id, upper(finger_unit.namapasien) as nama, "
               "upper(finger_unit.JenisPasien) as jenis, upper(finger_unit.Status) As "
               "statussidik,finger_unit.NoUrut As nourut,finger_unit.Kode As kode,finger_unit.NoKartu As "
               "no_kartu,finger_unit.umur as umur,finger_unit.poli As poli,finger_unit.kode_poli As "
               "kode_poli,keterangan, flag") +
           d.columns +
           QStringLiteral(" From finger_unit Inner Join units On units.unit = finger_unit.UnitID") + d.joins;
}

} // namespace

QString listStatement(const platform::Connection& c, const QString& kindId, const QString& date,
                      bool onlyCalled, const EditionTraits& t) {
    // Every branch limits finger_unit to the working day through dayCondition on TanggalFingger.
    const PatientDetails d = patientDetails(t);
    const QString day = dayCondition(c, QStringLiteral("finger_unit.TanggalFingger"), date);
    // The condition that leaves out rows of patients marked absent.
    const QString noClinicRows =
        t.listsKeepNoClinicRows ? QString() : QStringLiteral(" and poli !=\"Tidak Ada\"");
    // Dispatches on the trait-aware kind, so the absent id takes the absent branch only in
    // editions with hasAbsentList.
    switch (listKindOf(kindId, t)) {
    case ListKind::Pharmacy: {
        // The join condition names no units column, so each row whose UnitID is "obat" pairs with
        // every unit, and the Where below keeps the pairing with unit 97. Only served ("sudah")
        // rows remain.
        QString s =
            QStringLiteral(
                "SELECT distinct finger_unit.NoPasien As id, upper(finger_unit.obat) as "
                "obat,upper(finger_unit.kasir) as kasir, upper(finger_unit.namapasien) as nama, "
                "upper(finger_unit.JenisPasien) as jenis, upper(finger_unit.Status) As "
                "statussidik,finger_unit.NoUrut As nourut,finger_unit.Kode As kode,finger_unit.NoKartu As "
                "no_kartu,finger_unit.umur as umur,finger_unit.poli As poli,keterangan, flag") +
            d.columns +
            QStringLiteral(" From finger_unit Inner Join units On \"obat\" = finger_unit.UnitID") + d.joins;
        // With the visit trait, rows join the patient's visit on the working day (%2) and that
        // visit's recipes. The Where then requires such a visit, and the sort puts recipe id
        // first.
        if (t.pharmacyListNeedsVisit)
            s += QStringLiteral(
                "left join visits on finger_unit.nopasien = visits.patient_id and visits.tanggal=\"%2\" left "
                "join recipes on recipes.visit_id=visits.id ");
        s += QStringLiteral(" Where units.id = \"97\" And ") + day +
             QStringLiteral(" and finger_unit.status = \"sudah\" ") + noClinicRows;
        s += t.pharmacyListNeedsVisit
                 ? QStringLiteral(
                       " and visits.tanggal=\"%2\" Order By recipes.id,finger_unit.obat,finger_unit.nourut ")
                 : QStringLiteral(" Order By finger_unit.obat,finger_unit.nourut ");
        return build(c, s, kindId, date);
    }
    // Lists unit 98's served ("Sudah") rows. The paying-only trait keeps only jenispasien "BAYAR"
    // and keeps "Tidak Ada" rows. Otherwise every patient type shows, and "Tidak Ada" rows are
    // dropped whatever listsKeepNoClinicRows says. The Where on units.id still needs a matching
    // unit despite the Left Join.
    case ListKind::Cashier:
        return build(
            c,
            QStringLiteral("SELECT distinct finger_unit.NoPasien As id, upper(finger_unit.kasir) as kasir, "
                           "upper(finger_unit.namapasien) as nama, upper(finger_unit.JenisPasien) as jenis, "
                           "upper(finger_unit.Status) As statussidik,finger_unit.NoUrut As "
                           "nourut,finger_unit.Kode As kode,finger_unit.NoKartu As "
                           "no_kartu,finger_unit.umur as umur,finger_unit.poli As poli,") +
                kResepNote + QStringLiteral(", flag") + actionColumn(t) + d.columns +
                QStringLiteral(" From finger_unit Left Join units On units.unit = finger_unit.UnitID") +
                d.joins + QStringLiteral(" Where units.id = \"98\" And ") + day +
                (t.cashierListPayingOnly
                     ? QStringLiteral(" and finger_unit.status = \"Sudah\" and "
                                      "finger_unit.jenispasien=\"BAYAR\"  Order by "
                                      "finger_unit.kasir,finger_unit.nourut ")
                     : QStringLiteral(" and finger_unit.status = \"Sudah\" and poli !=\"Tidak Ada\" Order by "
                                      "finger_unit.kasir,finger_unit.nourut ")),
            kindId, date);
    // Lists rows of the unit whose id is the kind id, always drops "Tidak Ada" rows, and sorts by
    // upper-cased status text, then queue number.
    case ListKind::Registration:
        return build(c,
                     deskColumns(d) + QStringLiteral(" Where units.id = \"%1\" And ") + day +
                         QStringLiteral(" and poli !=\"Tidak Ada\" Order By statussidik asc,nourut "),
                     kindId, date);
    // Lists rows of the desk "pendaftaran" whose poli is "Tidak Ada", matched on unitid or on
    // poli_rujukan as absentListByUnitId chooses.
    case ListKind::Absent:
        return build(c,
                     deskColumns(d) +
                         (t.absentListByUnitId
                              ? QStringLiteral(" Where finger_unit.unitid=\"pendaftaran\" And ")
                              : QStringLiteral(" Where finger_unit.poli_rujukan=\"pendaftaran\" And ")) +
                         day + QStringLiteral(" and poli =\"Tidak Ada\" Order By statussidik asc,nourut "),
                     kindId, date);
    case ListKind::Clinic:
        break;
    }
    // The clinic list takes rows referred (Poli_rujukan) to the unit whose id is the kind id,
    // looked up in units or in units_antrian as clinicListsJoinUnits chooses. onlyCalled keeps
    // only rows whose poli is "Sudah".
    return build(
        c,
        QStringLiteral("SELECT distinct finger_unit.unitid As poli_rujukan,finger_unit.NoPasien As id, "
                       "upper(finger_unit.namapasien) as nama, upper(finger_unit.JenisPasien) as jenis, "
                       "upper(finger_unit.Status) As statussidik,finger_unit.NoUrut As "
                       "nourut,finger_unit.Kode As kode,finger_unit.nokartu As no_kartu,finger_unit.umur as "
                       "umur,") +
            kResepNote + QStringLiteral(", flag") + d.columns +
            QStringLiteral(" From finger_unit Inner Join  ") +
            (t.clinicListsJoinUnits ? QStringLiteral("units") : QStringLiteral("units_antrian as units")) +
            QStringLiteral(" On units.unit = finger_unit.Poli_rujukan") + d.joins +
            QStringLiteral(" Where units.id = \"%1\" And ") + day +
            (onlyCalled ? QStringLiteral(" and finger_unit.poli=\"Sudah\"") : QString()) + noClinicRows +
            QStringLiteral(" Order By statussidik asc, nourut "),
        kindId, date);
}

QString searchStatement(const platform::Connection& c, const QString& kindId, const QString& date,
                        const QString& text, bool onlyCalled, const EditionTraits& t) {
    const PatientDetails d = patientDetails(t);
    const QString day = dayCondition(c, QStringLiteral("finger_unit.TanggalFingger"), date);
    // A row matches when its code equals the text exactly or its patient name contains it. Literal
    // percent signs are written doubled here, which makes the name pattern %text%.
    const QString match =
        QStringLiteral("(finger_unit.Kode=\"%3\" or finger_unit.namapasien like \"%%%3%%\")");
    const QString common =
        QStringLiteral("upper(finger_unit.namapasien) as nama, upper(finger_unit.JenisPasien) as jenis, "
                       "upper(finger_unit.Status) As "
                       "statussidik,finger_unit.NoUrut As nourut,finger_unit.Kode As kode,");
    // Dispatches on the raw kind id, not listKindOf. Of the traits, only patient details and the
    // cashier's action column change a search; listsKeepNoClinicRows, cashierListPayingOnly,
    // pharmacyListNeedsVisit and clinicListsJoinUnits play no part.
    if (kindId == kPharmacy)
        return build(
            c,
            QStringLiteral("SELECT distinct finger_unit.NoPasien As id, upper(finger_unit.obat) as "
                           "obat,upper(finger_unit.kasir) as kasir, ") +
                common +
                QStringLiteral("finger_unit.NoKartu As no_kartu,finger_unit.umur as umur,finger_unit.poli "
                               "As poli, flag, finger_unit.Keterangan as keterangan") +
                d.columns +
                QStringLiteral(" From finger_unit Inner Join units On units.unit = finger_unit.UnitID") +
                d.joins + QStringLiteral(" Where units.id = \"97\" And ") + day +
                QStringLiteral(" and finger_unit.status = \"sudah\" and ") + match +
                QStringLiteral("   Order By finger_unit.obat,finger_unit.nourut"),
            kindId, date, text);
    if (kindId == kCashier)
        return build(
            c,
            QStringLiteral(
                "SELECT distinct finger_unit.NoPasien As id, upper(finger_unit.kasir) as kasir, ") +
                common +
                QStringLiteral("finger_unit.NoKartu As no_kartu,finger_unit.umur as umur,finger_unit.poli "
                               "As poli, flag, finger_unit.Keterangan as keterangan") +
                actionColumn(t) + d.columns +
                QStringLiteral(" From finger_unit Inner Join units On units.unit = finger_unit.UnitID") +
                d.joins + QStringLiteral(" Where units.id = \"98\" And ") + day + QStringLiteral(" and ") +
                match +
                QStringLiteral(
                    "  and finger_unit.status = \"sudah\" Order By finger_unit.kasir,finger_unit.nourut"),
            kindId, date, text);
    // The registration search drops "Tidak Ada" rows, just as its list does.
    if (kindId == kRegistration)
        return build(
            c,
            QStringLiteral("Select distinct finger_unit.NoPasien As id, ") + common +
                QStringLiteral("finger_unit.NoKartu As no_kartu,finger_unit.umur as umur,finger_unit.poli "
                               "As poli,finger_unit.kode_poli As kode_poli, flag, finger_unit.Keterangan as "
                               "keterangan") +
                d.columns +
                QStringLiteral(" From finger_unit Inner Join units On units.unit = finger_unit.UnitID") +
                d.joins + QStringLiteral(" Where units.id = \"%1\" And ") + day +
                QStringLiteral(" and poli !=\"Tidak Ada\" and ") + match +
                QStringLiteral(" Order By statussidik asc,nourut asc"),
            kindId, date, text);
    // Any other id, the absent list's 91 included, searches the clinic list.
    return build(
        c,
        QStringLiteral("SELECT distinct finger_unit.unitid As poli_rujukan,finger_unit.NoPasien As id, ") +
            common +
            QStringLiteral("finger_unit.nokartu As no_kartu,finger_unit.umur as umur, flag, "
                           "finger_unit.Keterangan as keterangan") +
            d.columns +
            QStringLiteral(" From finger_unit Inner Join units On units.unit = finger_unit.Poli_rujukan") +
            d.joins + QStringLiteral(" Where units.id = \"%1\" And ") + day +
            (onlyCalled ? QStringLiteral(" and finger_unit.poli=\"Sudah\"") : QString()) +
            QStringLiteral(" and ") + match + QStringLiteral("   Order By statussidik asc,nourut asc"),
        kindId, date, text);
}

// Names the file the clinic list statement is traced to: onlyCalled writes tidakpoli.txt, and
// otherwise poli.txt.
QString clinicListTraceFile(bool onlyCalled) {
    return onlyCalled ? QStringLiteral("tidakpoli.txt") : QStringLiteral("poli.txt");
}

// Pairs each popup item's name with whether it shows on the grid. On the cashier grid only Ulang1,
// idakAda1 and Keluar1 show. CetakTracer1 and CetakResepKosong1 show on no grid.
std::vector<std::pair<QString, bool>> popupVisibility(GridKind grid, bool filterChecked) {
    const bool pharmacy = grid == GridKind::Pharmacy;
    const bool registration = grid == GridKind::Registration;
    const bool clinic = grid == GridKind::Clinic;
    // These thirteen pairs always come back; idakKhusus1 is added below as a fourteenth except on
    // a clinic grid with its filter on.
    std::vector<std::pair<QString, bool>> items = {
        {QStringLiteral("Ulang1"), true},
        {QStringLiteral("lewat1"), registration},
        {QStringLiteral("idakAda1"), true},
        {QStringLiteral("Khusus1"), registration || clinic},
        {QStringLiteral("HapusNama1"), registration},
        {QStringLiteral("RujukInternal1"), clinic},
        {QStringLiteral("CariPasien1"), registration},
        {QStringLiteral("CetakAntrian1"), registration},
        {QStringLiteral("S1"), registration},
        {QStringLiteral("CetakTracer1"), false},
        {QStringLiteral("CetakResepKosong1"), false},
        {QStringLiteral("CetakResepIsi1"), pharmacy || clinic},
        {QStringLiteral("Keluar1"), true},
    };
    // The clinic list leaves "Tidak Khusus" alone while its filter is on.
    if (!(clinic && filterChecked))
        items.emplace_back(QStringLiteral("idakKhusus1"), registration || clinic);
    return items;
}

bool detailsButtonEnabled(GridKind grid) {
    return grid == GridKind::Registration || grid == GridKind::Clinic;
}

bool registrationButtonsEnabled(GridKind grid) {
    return grid == GridKind::Registration;
}

// Names the list column that holds a row's progress. Pharmacy and cashier lists use their own obat
// and kasir columns, and the other grids use statussidik.
QString statusField(GridKind grid) {
    switch (grid) {
    case GridKind::Pharmacy:
        return QStringLiteral("obat");
    case GridKind::Cashier:
        return QStringLiteral("kasir");
    case GridKind::Clinic:
    case GridKind::Registration:
        break;
    }
    return QStringLiteral("statussidik");
}

// Reads the number as 0x00BBGGRR, with red in the low byte. For example, 0x0000FF gives red 255,
// green 0, blue 0.
QColor colorFromBgr(unsigned int bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

namespace {

// Traced through colorFromBgr: kYellow is red 255, green 255; kLime is green 255; kOrange is red
// 255, green 128, blue 64.
const unsigned int kYellow = 0x00FFFF;
const unsigned int kLime = 0x00FF00;
const unsigned int kOrange = 0x4080FF;

// Same strictness as the program's other integer conversions; not a whole
// number gives nothing (the age rule then does not apply).
std::optional<int> wholeNumber(const QString& text) {
    // Parses in base 10 and refuses text that starts or ends with whitespace, so "70" gives 70,
    // while " 70", "70 " and "7a" give nothing.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    return value;
}

// Sets background, black text and bold. boldOn leaves the text colour as it was, so a later boldOn
// changes the background but never undoes black text.
void boldBlackOn(platform::CellStyle& s, unsigned int bgr) {
    s.background = colorFromBgr(bgr);
    s.foreground = QColor(Qt::black);
    s.bold = true;
}

void boldOn(platform::CellStyle& s, unsigned int bgr) {
    s.background = colorFromBgr(bgr);
    s.bold = true;
}

} // namespace

platform::CellStyle rowStyle(GridKind grid, const RowValues& row, bool listHasRows, const AgeLimits& limits,
                             unsigned int elderlyBgr) {
    // Each matching rule assigns over the one before, so the last rule's background wins, and bold
    // stays once it is set.
    platform::CellStyle s;
    // Statuses are compared upper-case, matching the lists' upper(Status). A flag that starts with
    // "Ya" marks a special row.
    const bool served = row.status == QStringLiteral("SUDAH");
    const bool absent = row.status == QStringLiteral("TIDAK");
    const bool special = row.flag.left(2) == QStringLiteral("Ya");
    // Needs a whole-number age. The elderly colour applies from lansia upward and lime inside
    // min..max; lime is set later and wins when both match. Age 70 with lansia "60", min "0" and
    // max "80" ends lime. A limit that is not a whole number switches its own rule off.
    const auto applyAgeRules = [&] {
        const std::optional<int> age = wholeNumber(row.umur);
        if (!age)
            return;
        const std::optional<int> lansia = wholeNumber(limits.lansia);
        if (lansia && *age >= *lansia)
            boldBlackOn(s, elderlyBgr);
        const std::optional<int> min = wholeNumber(limits.min);
        const std::optional<int> max = wholeNumber(limits.max);
        if (min && max && *min <= *age && *age <= *max)
            boldBlackOn(s, kLime);
    };

    // Registration grid: an empty list gets no style. With an age, a served row goes orange, a
    // special one yellow, then the age rules apply, and absent rows get no colour. Without an age,
    // absent rows also turn black on orange.
    if (grid == GridKind::Registration) {
        if (!listHasRows)
            return s;
        if (!row.umur.isEmpty()) {
            if (served)
                boldOn(s, kOrange);
            if (special)
                boldOn(s, kYellow);
            applyAgeRules();
        } else {
            if (served)
                boldOn(s, kOrange);
            if (absent)
                boldBlackOn(s, kOrange);
            if (special)
                boldOn(s, kYellow);
        }
        return s;
    }

    // Other grids: with an age, the age rules come first and served or special override them, so a
    // served elderly row shows orange. Without an age, absent rows are styled even when
    // listHasRows is false; served and special rows are styled only when it is true.
    if (!row.umur.isEmpty()) {
        if (!listHasRows)
            return s;
        applyAgeRules();
        if (served)
            boldBlackOn(s, kOrange);
        if (special)
            boldOn(s, kYellow);
    } else {
        if (served && listHasRows)
            boldBlackOn(s, kOrange);
        if (absent)
            boldBlackOn(s, kOrange);
        if (special && listHasRows)
            boldOn(s, kYellow);
    }
    return s;
}

} // namespace core
