#include "core/CallStatements.h"
#include "core/DayFilter.h"
#include "core/Edition.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

namespace core {

namespace {

QString lowerWithDay(const platform::Connection& connection, const QString& templ, const QString& date,
                     std::initializer_list<QString> values) {
    return platform::sqlLower(connection, withDayPrefix(connection, templ, date), values);
}

} // namespace

CallStatements::CallStatements(const platform::Connection& connection, const EditionTraits& traits,
                               CallValues values)
    : m_connection(connection), m_traits(traits), m_v(std::move(values)) {}

QString CallStatements::lower(const QString& templ, std::initializer_list<QString> values) const {
    return lowerWithDay(m_connection, templ, m_v.date, values);
}

QString CallStatements::keep(const QString& templ, std::initializer_list<QString> values) const {
    return platform::sqlText(m_connection, withDayPrefix(m_connection, templ, m_v.date), values);
}

QString CallStatements::uClinic(bool start) const {
    QString templ;
    if (m_traits.clinicCallNeedsWaitingRow)
        templ =
            start
                ? QStringLiteral("update finger_unit set status=\"Sudah\" where poli_rujukan = \"%1\" and "
                                 "substring(TanggalFingger,1,10)=\"%2\" and status=\"Belum\" and kode=\"%3\" "
                                 "and nourut=\"%4\"")
                : QStringLiteral("update finger_unit set status=\"Sudah\",kasir=\"Sudah\",obat=\"Sudah\" "
                                 "where poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\"and "
                                 "status=\"Belum\"  and kode=\"%3\" and nourut=\"%4\"");
    else if (m_traits.clinicCallSetsCallFlag)
        templ = start ? QStringLiteral("update finger_unit set status=\"Sudah\", flag_panggil=\"1\" where "
                                       "poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and "
                                       "kode=\"%3\" and nourut=\"%4\"")
                      : QStringLiteral(
                            "update finger_unit set "
                            "status=\"Sudah\",kasir=\"Sudah\",obat=\"Sudah\",flag_panggil=\"1\"  where "
                            "poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and "
                            "kode=\"%3\" and nourut=\"%4\"");
    else
        templ =
            start
                ? QStringLiteral("update finger_unit set status=\"Sudah\" where poli_rujukan = \"%1\" and "
                                 "substring(TanggalFingger,1,10)=\"%2\" and kode=\"%3\" and nourut=\"%4\"")
                : QStringLiteral("update finger_unit set status=\"Sudah\",kasir=\"Sudah\",obat=\"Sudah\"  "
                                 "where poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and "
                                 "kode=\"%3\" and nourut=\"%4\"");
    return lower(templ, {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::uDeskCallFlag() const {
    return lower(QStringLiteral("update finger_unit set flag_panggil=\"1\"  where "
                                "substring(TanggalFingger,1,10)=\"%1\" and kode=\"%2\" and "
                                "poli_rujukan=\"pendaftaran\""),
                 {m_v.date, m_v.code});
}

QString CallStatements::uPharmacyRow() const {
    return lower(
        QStringLiteral("update finger_unit set status=\"Sudah\" where UnitID = \"obat\" and "
                       "(status=\"Belum\" or Status=\"Sudah\") and substring(TanggalFingger,1,10)=\"%1\" "
                       "and noindex=\"%2\" "),
        {m_v.date, m_v.code});
}

QString CallStatements::uCashierRow() const {
    return lower(QStringLiteral("update finger_unit set status=\"Sudah\" where UnitID = \"kasir\" and "
                                "substring(TanggalFingger,1,10)=\"%1\" and noindex=\"%2\" "),
                 {m_v.date, m_v.code});
}

QString CallStatements::uPharmacy(bool start) const {
    const QString templ =
        start ? QStringLiteral("update finger_unit set obat=\"Sudah\" where UnitID = \"%1\" and "
                               "substring(TanggalFingger,1,10)=\"%2\" and noindex=\"%3\" and nourut=\"%4\"")
              : QStringLiteral(
                    "update finger_unit set obat=\"Sudah\" where UnitID = \"%1\" and status=\"Sudah\" "
                    "and substring(TanggalFingger,1,10)=\"%2\" and noindex=\"%3\" and nourut=\"%4\"");
    return lower(templ, {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::uCashier() const {
    return lower(
        QStringLiteral("update finger_unit set kasir=\"Sudah\" where UnitID = \"%1\" and status=\"Sudah\" "
                       "and substring(TanggalFingger,1,10)=\"%2\" and noindex=\"%3\" and nourut=\"%4\""),
        {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::uCashierPharmacy() const {
    return lower(
        QStringLiteral("update finger_unit set kasir=\"Sudah\" where UnitID = \"obat\" and "
                       "status=\"Sudah\" and substring(TanggalFingger,1,10)=\"%1\" and noindex=\"%2\" and "
                       "nourut=\"%3\""),
        {m_v.date, m_v.code, m_v.no});
}

QString CallStatements::qClinicCode() const {
    return lower(
        QStringLiteral("SELECT kode_poli,poli FROM finger_unit WHERE substring(TanggalFingger,1,10)=\"%1\"  "
                       "and kode_poli=\"%2\" and nourut=\"%3\""),
        {m_v.date, m_v.code, m_v.no});
}

// The call record copies the matching queue rows; the display number is
// written only where the call record has that column.
QString CallStatements::callInsert(const QString& source, const QString& condition) const {
    const QString head =
        m_traits.callRecordHasDisplayNumber
            ? QStringLiteral(
                  "insert finger_loket(Tanggal,NoUrut,UnitID,Status,kode,unit,update_at,tv) select "
                  "substring(TanggalFingger,1,10) as TanggalFingger,NoUrut,\"%1\",\"Belum\",kode,") +
                  source + QStringLiteral(",curtime() ,\"%2\" from finger_unit where ")
            : QStringLiteral(
                  "insert finger_loket(Tanggal,NoUrut,UnitID,Status,kode,unit,update_at) select "
                  "substring(TanggalFingger,1,10) as TanggalFingger,NoUrut,\"%1\",\"Belum\",kode,") +
                  source + QStringLiteral(",curtime() from finger_unit where ");
    return lower(head + condition, {m_v.counter, m_v.tv, m_v.unit, m_v.date, m_v.no, m_v.code});
}

QString CallStatements::iCallClinic() const {
    return callInsert(QStringLiteral("poli_rujukan"),
                      QStringLiteral("poli_rujukan = \"%3\" and substring(TanggalFingger,1,10)=\"%4\" and "
                                     "nourut=\"%5\" and kode=\"%6\""));
}

QString CallStatements::iCallPharmacy() const {
    switch (m_traits.pharmacyCallSource) {
    case PharmacyCallSource::ObatRowByCode:
        return callInsert(QStringLiteral("unitid"),
                          QStringLiteral("UnitID = \"obat\" and "
                                         "substring(TanggalFingger,1,10)=\"%4\" and "
                                         "noindex=\"%6\""));
    case PharmacyCallSource::ObatRowByNumber:
        return callInsert(QStringLiteral("unitid"),
                          QStringLiteral("UnitID = \"obat\" and "
                                         "substring(TanggalFingger,1,10)=\"%4\" and "
                                         "nourut=\"%5\""));
    case PharmacyCallSource::UnitRowByNumber:
        break;
    }
    return iCallCashier();
}

QString CallStatements::iCallCashier() const {
    return callInsert(QStringLiteral("unitid"), QStringLiteral("UnitID = \"%3\" and "
                                                               "substring(TanggalFingger,1,10)=\"%4\" and "
                                                               "nourut=\"%5\""));
}

QString CallStatements::uDisplay(BoardText text) const {
    QString board;
    switch (text) {
    case BoardText::PointAndName:
        board = m_v.point + QStringLiteral(" - ") + m_v.name;
        break;
    case BoardText::PharmacyAndName:
        board = QStringLiteral("Obat - ") + m_v.name;
        break;
    case BoardText::PharmacyTight:
        board = QStringLiteral("Obat- ") + m_v.name;
        break;
    }
    if (m_traits.displayRowByCounterId)
        return keep(
            QStringLiteral("update arduino set noantrian=upper(\"%1\"), loket=\"%2\" ,namadokter=\"%3\", "
                           "jabatan=\"%4\" where id_unit=\"%5\""),
            {m_v.code, board, m_v.staff, m_v.position, m_v.counter});
    // Without a counter id the row is the one whose text begins like the new text.
    if (text == BoardText::PointAndName)
        return keep(
            QStringLiteral("update arduino set noantrian=upper(\"%1\"), loket=\"%2\"  where loket like "
                           "\"%3%%\""),
            {m_v.code, board, m_v.point});
    return keep(QStringLiteral("update arduino set noantrian=upper(\"%1\"), loket=\"%2\"  where loket like "
                               "\"Obat%%\""),
                {m_v.code, board});
}

QString CallStatements::iLog() const {
    return lower(QStringLiteral("insert into finger_laporan(nama,idpasien,kode,tanggal) values "
                                "(\"%1\",\"%2\",\"%3\",(select now()))"),
                 {m_v.point, m_v.index, m_v.code});
}

QString CallStatements::dLog() const {
    return keep(QStringLiteral("delete from finger_laporan where kode=\"%1\" and tanggal like \"%2%%\" and "
                               "nama=\"%3\" "),
                {m_v.code, m_v.date, m_v.point});
}

QString CallStatements::uLogFinish() const {
    return keep(
        QStringLiteral("update finger_laporan set finish=(select now()) where kode=\"%1\" and tanggal like "
                       "\"%2%%\" and nama=\"%3\" "),
        {m_v.lastCode, m_v.date, m_v.point});
}

QString CallStatements::qLogCount() const {
    return keep(
        QStringLiteral("select count(*) as hasil from finger_laporan where kode=\"%1\" and tanggal like "
                       "\"%2%%\" and nama=\"%3\" limit 1 "),
        {m_v.code, m_v.date, m_v.point});
}

// The skip marks the row the same way in every edition.
QString CallStatements::uSkipClinic(bool start) const {
    const QString templ =
        start ? QStringLiteral("update finger_unit set status=\"Sudah\" where poli_rujukan = \"%1\" and "
                               "substring(TanggalFingger,1,10)=\"%2\" and kode=\"%3\" and nourut=\"%4\"")
              : QStringLiteral(
                    "update finger_unit set status=\"Sudah\",kasir=\"Sudah\",obat=\"Sudah\" where "
                    "poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and kode=\"%3\" "
                    "and nourut=\"%4\"");
    return lower(templ, {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::uSkipPharmacyRow() const {
    return lower(QStringLiteral("update finger_unit set status=\"Sudah\" where UnitID = \"obat\" and "
                                "substring(TanggalFingger,1,10)=\"%1\" and noindex=\"%2\" "),
                 {m_v.date, m_v.code});
}

namespace {

// The rows of this desk that the branch's call marks: %1 unit, %2 day, %3 code, %4 number.
QString markedRows(CallBranch branch) {
    if (branch == CallBranch::Clinic)
        return QStringLiteral("poli_rujukan = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and "
                              "kode=\"%3\" and nourut=\"%4\"");
    return QStringLiteral("UnitID = \"%1\" and substring(TanggalFingger,1,10)=\"%2\" and noindex=\"%3\" and "
                          "nourut=\"%4\"");
}

// Row ids as the server gave them, for an IN list; anything else is left out.
QString idList(const QStringList& ids) {
    QStringList numbers;
    for (const QString& id : ids) {
        bool ok = false;
        const qlonglong n = id.toLongLong(&ok);
        if (ok)
            numbers << QString::number(n);
    }
    return numbers.isEmpty() ? QStringLiteral("null") : numbers.join(u',');
}

} // namespace

QString CallStatements::qTicketRowIds(CallBranch branch) const {
    return lower(
        QStringLiteral("select id from finger_unit where kode=\"%3\" and "
                       "substring(TanggalFingger,1,10)=\"%2\" union select id from finger_unit where ") +
            markedRows(branch),
        {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::qLockRows(const QStringList& ids) const {
    return QStringLiteral("select id from finger_unit where id in (") + idList(ids) +
           QStringLiteral(") order by id for update");
}

QString CallStatements::qLockTicket(CallBranch branch, const QStringList& ids) const {
    QString status = QStringLiteral("status");
    if (branch == CallBranch::Pharmacy)
        status = QStringLiteral("obat as status");
    else if (branch == CallBranch::Cashier)
        status = QStringLiteral("kasir as status");
    return lower(QStringLiteral("select ") + status + QStringLiteral(" from finger_unit where id in (") +
                     idList(ids) + QStringLiteral(") and ") + markedRows(branch) +
                     QStringLiteral(" for update"),
                 {m_v.unit, m_v.date, m_v.code, m_v.no});
}

QString CallStatements::qLastCall() const {
    return platform::sqlText(m_connection,
                             QStringLiteral("select id, UnitID from finger_loket where Tanggal=\"%1\" and "
                                            "unit=\"%2\" and kode=\"%3\" order by id desc limit 1"),
                             {m_v.date, m_v.unit, m_v.code});
}

bool readCommittedAllowed(platform::Connection& connection) {
    return connection.readCommittedAllowed();
}

QString n1MarkCalledAtRegistration(const platform::Connection& connection, const QString& clinicCode,
                                   const QString& date, const QString& clinic) {
    return lowerWithDay(connection,
                        QStringLiteral("update finger_unit set Poli=\"Sudah\" where kode = \"%1\" and "
                                       "substring(TanggalFingger,1,10)=\"%2\" and unitid=\"%3\" "),
                        date, {clinicCode, date, clinic});
}

QString n2NextWaiting(const platform::Connection& connection, const QString& unit, const QString& date) {
    return lowerWithDay(connection,
                        QStringLiteral("SELECT ifnull(NoUrut,0) as NoUrut,nourut as antrian, kode, Noindex, "
                                       "namapasien FROM finger_unit WHERE UnitID = \"%1\" and "
                                       "substring(TanggalFingger,1,10)=\"%2\" AND STATUS=\"belum\"  order by "
                                       "nourut asc"),
                        date, {unit, date});
}

QString n3CodeOfNumber(const platform::Connection& connection, const QString& number, const QString& unit,
                       const QString& date) {
    return lowerWithDay(connection,
                        QStringLiteral("SELECT kode FROM finger_unit WHERE nourut=\"%1\" and Unitid = \"%2\" "
                                       "and substring(TanggalFingger,1,10)=\"%3\""),
                        date, {number, unit, date});
}

} // namespace core
