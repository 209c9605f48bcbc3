#include "core/App.h"
#include "core/DayFilter.h"
#include "core/ErrorText.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "forms/GridExport.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"
#include "registration/RegistrationForm.h"
#include "registration/u_RegInputAntrian.h"
#include "registration/u_RegInputSimpus.h"

#include <QScopeGuard>

namespace {

// The ticket's row of the working day (%1) with its insurer clinic: the row
// of the current code, also in the editions that hand over to the
// information-system form. Codes recur every day, so the day keeps another
// day's row (its clinic, card and number) out of today's registration.
const QString kTicketOfCode = QStringLiteral(
    "SELECT distinct a.kode as kodeantrian,a.nourut as id,a.NoKartu as no_bpjs ,date_format(now(), "
    "\"%%d/%%m/%%Y\") as tgl_sms ,date_format(now(), \"%%d/%%m/%%Y\") as tgl_kunjungan,b.kdPoli_bpjs as "
    "unit_id,a.poli as poli, b.kdPoli_puskesmas as kode_pkm, b.nmPoli as namapoli FROM finger_unit as a "
    "inner join bpjs_polyclinics_puskesmas as b on a.poli=b.nmPoli WHERE a.NoPasien=\"%2\" and "
    "a.kode=\"%3\" and substring(a.TanggalFingger,1,10)=\"%1\"  ORDER BY  a.TanggalFingger limit 1;");
const QString kTicketOfCodeForSimpus = QStringLiteral(
    "SELECT distinct a.nourut as id,a.NoKartu as no_bpjs ,date_format(now(), \"%%d-%%m-%%Y\") as tgl_sms "
    ",date_format(now(), \"%%d-%%m-%%Y\") as tgl_kunjungan,b.kdPoli_bpjs as unit_id,a.poli as poli, "
    "b.kdPoli_puskesmas as kode_pkm, b.nmPoli as namapoli FROM finger_unit as a inner join "
    "bpjs_polyclinics_puskesmas as b on a.poli=b.nmPoli WHERE a.NoPasien=\"%2\" and a.kode=\"%3\" and "
    "substring(a.TanggalFingger,1,10)=\"%1\" ORDER BY  a.TanggalFingger limit 1;");
const QString kPatientOfCard = QStringLiteral(
    "select distinct a.id,a.tgl_lahir,a.nama, b.jenis, a.nama_kk, a.sex_id from patients a LEFT JOIN "
    "typepatients b ON b.id=a.typepatient_id where a.no_kartu=\"%1\" and a.id=\"%2\" limit 1");

const QString kNoTicketToday = QStringLiteral("Antrian %1 dengan No Index %2 tidak ditemukan hari ini,\r\n"
                                              "atau polinya tidak ada di pemetaan Poli BPJS");
const QString kNoPatientOfCard =
    QStringLiteral("Pasien dengan No Index %1 dan No Kartu %2 tidak ditemukan,\r\n"
                   "Silahkan Periksa No Kartu Pasien");
const QString kBirthDateMissing = QStringLiteral("Tanggal lahir pasien %1 (No Index %2) belum diisi,\r\n"
                                                 "Silahkan lengkapi tanggal lahir pasien terlebih dahulu");

// A birth date the register never got: the zero date or nothing.
bool birthDateMissing(const QString& serverText) {
    return serverText.isEmpty() || serverText.startsWith(QStringLiteral("0000-00-00"));
}

// A statement of the working day: the date is %1, the values follow from %2,
// and every day filter on TanggalFingger gets its index-friendly twin.
QString daySql(const platform::Connection& connection, const QString& date, const QString& templ,
               const QString& a, const QString& b = {}, const QString& c = {}, const QString& d = {}) {
    return platform::sqlText(connection, core::withDayPrefix(connection, templ, date), {date, a, b, c, d});
}

// Number of the ticket's own clinic row of the working day: the number its
// re-registered clinic row gets back. The hand-over's ticket row cannot give
// it: once the desk has called the ticket the clinic row no longer joins the
// clinic mapping, and the row found is the desk's. Empty without such a row.
QString ticketClinicNumber(platform::Connection& connection, const QString& date, const QString& patient,
                           const QString& clinic, const QString& code) {
    return connection
        .execute(daySql(connection, date,
                        QStringLiteral("SELECT distinct a.nourut as nourut FROM finger_unit as a WHERE "
                                       "a.NoPasien=\"%2\" and a.UnitID=\"%3\" and a.kode=\"%4\" and "
                                       "substring(a.TanggalFingger,1,10)=\"%1\"  ORDER BY  a.TanggalFingger "
                                       "limit 1;"),
                        patient, clinic, code))
        .firstValue(QStringLiteral("nourut"));
}

void run(platform::Query* q, const QString& statement) {
    q->setSql(statement);
    q->execSql();
}

} // namespace

// ---------------------------------------------------------------------------
// Hand-over of the selected queued patient to the registration form

void TFLayarClient::S1Click() {
    btn_serverClick();
    if (!hasPatientIndexOrAsk())
        return;
    const bool ticketFound = readHandoverTicket();
    readHandoverPatient();
    if (lbl_bpjs_id.isEmpty()) {
        if (app().traits().handoverToSimpusForm)
            sayNothingHandedOver(ticketFound);
        return;
    }
    m_handover = handoverTicketOfLabels();
    const auto release = qScopeGuard([this] { m_handover.reset(); });
    openHandoverForm();
}

// The information-system form would otherwise stay closed without a word
// when the ticket has no row today or its card no longer names the patient.
void TFLayarClient::sayNothingHandedOver(bool ticketFound) {
    if (!ticketFound)
        dialogs().showMessage(kNoTicketToday.arg(DisplayNomor->text(), lbl_NoIndexPasien));
    else
        dialogs().showMessage(kNoPatientOfCard.arg(lbl_NoIndexPasien, lbl_bpjs));
}

void TFLayarClient::takeBookingRow(const platform::ResultSet& row) {
    desk::copyBookingRow(row, {&lbl_bpjs, &lbl_bpjs_tgl_daftar, &lbl_bpjs_tgl_kunjungan, &lbl_bpjs_unit_id,
                               &lbl_bpjs_poli, &lbl_bpjs_jenispasien, &lbl_kodepkm, &lbl_namapolipkm});
}

TFLayarClient::HandoverTicket TFLayarClient::handoverTicketOfLabels() const {
    return {lbl_kodeantrian, lbl3, lbl_NoIndexPasien, lbl_bpjs_poli, lbl_date};
}

bool TFLayarClient::readHandoverTicket() {
    const core::EditionTraits& traits = app().traits();
    Label13->setText(QStringLiteral("satu"));
    platform::Connection& connection = app().connection();
    const QString statement =
        daySql(connection, lbl_date, traits.handoverToSimpusForm ? kTicketOfCodeForSimpus : kTicketOfCode,
               lbl_NoIndexPasien, DisplayNomor->text());
    const platform::ResultSet row = connection.execute(statement);
    if (traits.handoverTraceFiles)
        platform::writeTraceFile(QStringLiteral("button13.txt"), statement);
    takeBookingRow(row);
    if (!traits.handoverToSimpusForm) {
        lbl_kodeantrian = row.firstValue(QStringLiteral("kodeantrian"));
        lbl3 = lbl_bpjs_jenispasien;
    }
    return !row.rows.empty();
}

void TFLayarClient::readHandoverPatient() {
    platform::Connection& connection = app().connection();
    const QString statement = platform::sqlText(connection, kPatientOfCard, {lbl_bpjs, lbl_NoIndexPasien});
    const platform::ResultSet patient = connection.execute(statement);
    if (app().traits().handoverTraceFiles)
        platform::writeTraceFile(QStringLiteral("button12.txt"), statement);
    lbl_bpjs_id = patient.firstValue(QStringLiteral("id"));
    // A date column reads as the workstation's short date, as the form converts it back.
    lbl_bpjs_tgl_lahir = forms::fieldText(app().locale(), forms::FieldKind::Date,
                                          patient.firstValue(QStringLiteral("tgl_lahir")));
    lbl_bpjs_nama = patient.firstValue(QStringLiteral("nama"));
    lbl_bpjs_jenispasien = patient.firstValue(QStringLiteral("jenis"));
    lbl_namakk_bpjs = patient.firstValue(QStringLiteral("nama_kk"));
    lbl_sex_id1 = patient.firstValue(QStringLiteral("sex_id"));
}

// Fills the registration form from the hand-over labels and shows it; an
// error on the way is reported with its kind and the form stays as it is.
void TFLayarClient::openHandoverForm() {
    if (lbl_bpjs_id.isEmpty())
        return;
    const core::EditionTraits& traits = app().traits();
    registration::RegistrationForm* form = nullptr;
    if (traits.handoverToSimpusForm)
        form = app().frm_RegInputSimpus;
    else
        form = app().frm_RegInputAntrian;
    if (!form)
        return;
    // The visit's age comes from the birth date; the clerk is told what is
    // missing instead of a conversion error.
    if (birthDateMissing(lbl_bpjs_tgl_lahir)) {
        dialogs().showMessage(kBirthDateMissing.arg(lbl_bpjs_nama, lbl_bpjs_id));
        return;
    }
    try {
        const platform::Locale& locale = app().locale();
        form->edt_nohpinbox->setText(QStringLiteral("0"));
        form->tgl_smsinbox->setDate(forms::dateFromText(locale, lbl_bpjs_tgl_daftar));
        form->tgl_kunjunganinbox->setDate(forms::dateFromText(locale, lbl_bpjs_tgl_kunjungan));
        form->lbl_poli->setText(lbl_bpjs_poli.toUpper());
        form->lbl_bpjs_kode_poli = lbl_bpjs_unit_id.toUpper();
        form->tgl_lahirinbox->setDate(forms::dateFromText(locale, lbl_bpjs_tgl_lahir));
        form->edt_noindexinbox->setText(lbl_bpjs_id);
        form->edt_namapasieninbox->setText(lbl_bpjs_nama);
        form->edt_namajenispasien->setText(lbl_bpjs_jenispasien);
        form->edt_nobpjsinbox->setText(lbl_bpjs);
        form->edt_namakkinbox->setText(lbl_namakk_bpjs);
        form->lbl_sex_id = lbl_sex_id1;
        form->edt_jeniskelamininbox->setText(lbl_sex_id1);
        dialogs().showModal(*form);
    } catch (const std::exception& e) {
        dialogs().showMessage(core::errorClassName(e) + traits.handoverErrorInfix + core::errorText(e));
    }
}

// ---------------------------------------------------------------------------
// Re-coding after the queue registration form has saved: the rows a
// re-registration inserted under lbl1 get the ticket's code, its desk number
// and its clinic number back.

// Outside a save (the hidden button on its own) the re-coding is a
// transaction of its own; the lists reload once it is committed.
void TFLayarClient::btn6Click() {
    {
        platform::Transaction recoding(app().connection());
        recodeWithinSave();
        recoding.commit();
    }
    btn_refreshClick();
}

void TFLayarClient::recodeWithinSave() {
    m_recoding = m_handover.value_or(handoverTicketOfLabels());
    btn4Click();
}

void TFLayarClient::btn4Click() {
    Label13->setText(QStringLiteral("satu"));
    const QString deskRow = app().traits().recodeDeskRowByUnitId
                                ? QStringLiteral("a.unitid=\"pendaftaran\"")
                                : QStringLiteral("a.poli_rujukan=\"pendaftaran\"");
    platform::Connection& connection = app().connection();
    const HandoverTicket& t = m_recoding;
    lbl4 =
        connection
            .execute(daySql(connection, t.date,
                            QStringLiteral("SELECT distinct a.nourut as nourut FROM finger_unit as a WHERE "
                                           "a.NoPasien=\"%2\" and ") +
                                deskRow +
                                QStringLiteral(" and a.kode=\"%3\" and substring(a.TanggalFingger,1,10)="
                                               "\"%1\"  ORDER BY  a.TanggalFingger limit 1;"),
                            t.index, t.code))
            .firstValue(QStringLiteral("nourut"));
    const QString clinicNumber = ticketClinicNumber(connection, t.date, t.index, t.clinic, t.code);
    if (!clinicNumber.isEmpty())
        m_recoding.clinicNumber = clinicNumber;
    lbl3 = m_recoding.clinicNumber;
    btn3Click();
}

// Runs inside the re-coding's transaction: the old rows go only together
// with the new rows taking their place.
void TFLayarClient::btn3Click() {
    platform::Connection& connection = app().connection();
    const HandoverTicket& t = m_recoding;
    switch (app().traits().recodeDeletes) {
    case core::RecodeDelete::None:
        break;
    case core::RecodeDelete::AllButOnsite:
        run(ZQuery1,
            daySql(connection, t.date,
                   QStringLiteral("delete from finger_unit  where kode=\"%2\" and namapasien not like "
                                  "\"%%onsite%%\" and substring(tanggalfingger,1,10)=\"%1\" "),
                   t.code));
        break;
    case core::RecodeDelete::All:
        run(ZQuery1, daySql(connection, t.date,
                            QStringLiteral("delete from finger_unit  where kode=\"%2\" and "
                                           "substring(tanggalfingger,1,10)=\"%1\" "),
                            t.code));
        break;
    }
    btn1Click();
}

// The new rows other than the registration desk's and the clinic's.
void TFLayarClient::btn1Click() {
    const QString notDesk = app().traits().recodeDeskRowByUnitId
                                ? QStringLiteral("UnitID != \"pendaftaran\"")
                                : QStringLiteral("poli_rujukan != \"pendaftaran\"");
    const HandoverTicket& t = m_recoding;
    run(ZQuery1,
        daySql(app().connection(), t.date,
               QStringLiteral(
                   "update finger_unit set  kode=\"%2\",NoIndex=\"%2\",NoUrut=\"%3\" where kode=\"%4\" "
                   "and substring(tanggalfingger,1,10)=\"%1\" and ") +
                   notDesk + QStringLiteral(" and UnitID != \"%5\" "),
               t.code, lbl4, lbl1, t.clinic));
    btn2Click();
}

// The new registration-desk rows. Their clinic code becomes the ticket's too:
// the desk's call finds the clinic row to mark by it.
void TFLayarClient::btn2Click() {
    const QString desk = app().traits().recodeDeskRowByUnitId
                             ? QStringLiteral("UnitID = \"pendaftaran\" ")
                             : QStringLiteral("poli_rujukan = \"pendaftaran\" ");
    run(ZQuery1,
        daySql(app().connection(), m_recoding.date,
               QStringLiteral("update finger_unit set  kode=\"%2\",kode_poli=\"%2\",NoIndex=\"%3\",NoUrut="
                              "\"%3\" where kode = \"%4\" and substring(tanggalfingger,1,10)=\"%1\" and ") +
                   desk,
               m_recoding.code, lbl4, lbl1));
    btn5Click();
}

// The new clinic rows; btn6Click or the saving form reloads the lists once
// the re-coding is committed.
void TFLayarClient::btn5Click() {
    const HandoverTicket& t = m_recoding;
    run(ZQuery1,
        daySql(app().connection(), t.date,
               QStringLiteral(
                   "update finger_unit set  kode=\"%2\",NoIndex=\"%2\",nourut=\"%3\" where kode=\"%4\" "
                   "and substring(tanggalfingger,1,10)=\"%1\" and UnitID = \"%5\" "),
               t.code, t.clinicNumber, lbl1, t.clinic));
}
