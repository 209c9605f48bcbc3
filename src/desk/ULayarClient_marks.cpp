#include "core/App.h"
#include "core/DayFilter.h"
#include "core/DeadlockRetry.h"
#include "core/ServicePoint.h"
#include "desk/ULayarClient.h"
#include "forms/U_daftarRincinapasien.h"
#include "forms/U_daftarpasien.h"
#include "forms/uKeteranganBiasa.h"
#include "forms/uKeteranganKhusus.h"
#include "forms/uMasukNamaPasien.h"
#include "forms/uResepKosong.h"
#include "forms/uRujuk.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"
#include "registration/u_RegInbox.h"

#include <QDir>
#include <QFile>
#include <vector>

namespace {

// The day filter of every queue statement here; %1 is the date.
const QString kDay = QStringLiteral("substring(TanggalFingger,1,10)=\"%1\"");

// Builds the queue statements of one working day; the values of a template
// start at %3, after the two of the day filter.
class MarkSql {
public:
    MarkSql(const platform::Connection& connection, const QString& date)
        : m_connection(connection), m_date(date) {}

    QString lower(const QString& templ, const QString& a = {}, const QString& b = {},
                  const QString& c = {}) const {
        return platform::sqlLower(m_connection, core::withDayPrefix(m_connection, templ, m_date),
                                  {m_date, QString(), a, b, c});
    }
    QString keep(const QString& templ, const QString& a = {}, const QString& b = {},
                 const QString& c = {}) const {
        return platform::sqlText(m_connection, core::withDayPrefix(m_connection, templ, m_date),
                                 {m_date, QString(), a, b, c});
    }

private:
    const platform::Connection& m_connection;
    QString m_date;
};

void run(platform::Query* q, const QString& statement) {
    q->setSql(statement);
    q->execSql();
}

// A mark is one statement on its own, which the server commits or rolls back
// whole; it locks the ticket's rows of every service point, in an order other
// counters' calls may cross, so a deadlock's victim runs again.
void runMark(platform::Query* q, const QString& statement) {
    core::runStatementAgainAfterDeadlocks([&] { run(q, statement); });
}

// Dialogs that a form set leaves out are not shown.
template <typename FormType> void showModalIfCreated(platform::Dialogs& dialogs, FormType* form) {
    if (form)
        dialogs.showModal(*form);
}

// The registration-desk and clinic absence: five updates of the ticket's rows.
// At the desk <k> (%3) is the clinic code of the clicked registration row,
// elsewhere the current code; the cancel flag goes to the row the mark cancels.
std::vector<QString> fiveAbsenceUpdates(const MarkSql& sql, const core::EditionTraits& traits, bool atDesk,
                                        const QString& k, const QString& nourut) {
    const auto set = [&](bool cancels) -> QString {
        QString s = QStringLiteral("update finger_unit set status=\"Tidak Ada\",poli=\"Tidak Ada\"");
        if (traits.absenceWritesCancelReason)
            s += (cancels ? QStringLiteral(",flag_batal=\"1\"") : QStringLiteral(",flag_batal=\"0\"")) +
                 QStringLiteral(",keteranganbatal=\"Tidak Ada Pasien\"");
        return s + QStringLiteral(" where ");
    };
    // The registration row is the one carrying <k> as its clinic code, never
    // the row of another ticket that happens to be current.
    const QString deskRow = traits.absenceDeskRowByReferral
                                ? QStringLiteral("poli_rujukan = \"pendaftaran\" and ")
                                : QStringLiteral("UnitID = \"pendaftaran\" and ");
    const QString templates[] = {
        set(atDesk) + kDay + QStringLiteral(" and kode=\"%3\" "),
        set(!atDesk) + kDay + QStringLiteral(" and nourut=\"%4\" and ") +
            (atDesk ? QStringLiteral("kode_poli") : QStringLiteral("kode")) + QStringLiteral("=\"%3\""),
        set(false) + QStringLiteral("UnitID = \"kasir\" and ") + kDay + QStringLiteral(" and kode=\"%3\" "),
        set(false) + QStringLiteral("UnitID = \"obat\" and ") + kDay + QStringLiteral(" and kode=\"%3\" "),
        set(false) + deskRow + kDay + QStringLiteral(" and kode_poli=\"%3\" "),
    };
    std::vector<QString> out;
    for (const QString& t : templates)
        out.push_back(sql.lower(t, k, nourut));
    return out;
}

const QString kMissingIndex = QStringLiteral("No Index Pasien Kosong,\r\nSilahkan di Isi Terlebih Dahulu");
const QString kPickRow = QStringLiteral("Klik Nomer Antrian Pasien Terlebih Dahulu");

} // namespace

void TFLayarClient::bindMarkHandlers() {
    on(RzBitBtn9, &QPushButton::clicked, [this] { RzBitBtn9Click(); });
    on(RzBitBtn10, &QPushButton::clicked, [this] { RzBitBtn10Click(); });
    on(RzBitBtn8, &QPushButton::clicked, [this] { RzBitBtn8Click(); });
    on(RzBitBtn3, &QPushButton::clicked, [this] { RzBitBtn3Click(); });
    on(RzBitBtn2, &QPushButton::clicked, [this] { RzBitBtn2Click(); });
    on(RzBitBtn6, &QPushButton::clicked, [this] { RzBitBtn6Click(); });
    on(RzBitBtn7, &QPushButton::clicked, [this] { RzBitBtn7Click(); });
    // The popup's items act on the row it was opened on.
    const std::pair<QAction*, void (TFLayarClient::*)()> items[] = {
        {Hadir, &TFLayarClient::HadirClick},
        {KirimOnsite, &TFLayarClient::KirimOnsiteClick},
        {Khusus1, &TFLayarClient::Khusus1Click},
        {idakKhusus1, &TFLayarClient::idakKhusus1Click},
        {K1, &TFLayarClient::K1Click},
        {HapusNama1, &TFLayarClient::HapusNama1Click},
        {CetakAntrian1, &TFLayarClient::CetakAntrian1Click},
        {RujukInternal1, &TFLayarClient::RujukInternal1Click},
        {CariPasien1, &TFLayarClient::CariPasien1Click},
        {CetakResepKosong1, &TFLayarClient::CetakResepKosong1Click},
        {CetakResepIsi1, &TFLayarClient::CetakResepIsi1Click},
        {S1, &TFLayarClient::S1Click},
    };
    for (const auto& [action, item] : items)
        on(action, &QAction::triggered, [this, item] { runPopupItem(item); });
}

// Present: only the rows of the code that carry a card number.
void TFLayarClient::RzBitBtn9Click() {
    const MarkSql sql(app().connection(), lbl_date);
    const QString statement = sql.lower(
        QStringLiteral("update finger_unit set flag_panggil=\"1\", keterangan=\"hadir\" where ") + kDay +
            QStringLiteral(" and kode=\"%3\" and (nokartu !=\"\" or CHAR_LENGTH(nokartu)=13) "),
        currentTicket().code);
    platform::writeTraceFileOrThrow(QStringLiteral("hadir.txt"), statement);
    runMark(ZQuery4, statement);
    btn_refreshClick();
}

void TFLayarClient::HadirClick() {
    RzBitBtn9Click();
}

// Absent: every row of the code on the working day.
void TFLayarClient::RzBitBtn10Click() {
    const MarkSql sql(app().connection(), lbl_date);
    const QString statement = sql.lower(
        QStringLiteral(
            "update finger_unit set flag_panggil=\"2\",flag_batal=\"1\", keterangan=\"Tidak hadir\" "
            "where ") +
            kDay + QStringLiteral(" and kode=\"%3\""),
        currentTicket().code);
    platform::writeTraceFileOrThrow(QStringLiteral("tidak hadir.txt"), statement);
    runMark(ZQuery4, statement);
    btn_refreshClick();
}

void TFLayarClient::idakAda1Click() {
    if (app().traits().absenceMarkInline)
        markAbsentInline();
    else
        RzBitBtn10Click();
}

// The pharmacy and the cashier put their own row back; elsewhere the ticket's
// rows are taken out of every list. The five updates stand or fall together.
void TFLayarClient::markAbsentInline() {
    const MarkSql sql(app().connection(), lbl_date);
    const QString kind = EDLoket->text();
    const Ticket ticket = currentTicket();
    if (kind == core::kPharmacy || kind == core::kCashier) {
        const QString column = kind == core::kPharmacy ? QStringLiteral("obat") : QStringLiteral("kasir");
        runMark(ZQuery4,
                sql.lower(QStringLiteral("update finger_unit set ") + column +
                              QStringLiteral("=\"Belum\",poli=\"Tidak Ada\" where UnitID = \"%3\" and ") +
                              kDay + QStringLiteral(" and nourut=\"%4\" and kode=\"%5\""),
                          Edit4, ticket.no, ticket.code));
    } else {
        const bool atDesk = kind == core::kRegistration;
        // At the desk the ticket is found by the clinic code of its own
        // registration row; a ticket not taken from that list has none.
        if (atDesk && ticket.clinicCode.isEmpty()) {
            dialogs().showMessage(kPickRow);
            return;
        }
        const QString k = atDesk ? ticket.clinicCode : ticket.code;
        const std::vector<QString> updates = fiveAbsenceUpdates(sql, app().traits(), atDesk, k, ticket.no);
        // They lock the ticket's rows on several service points, in an order
        // other counters' calls may cross: a deadlock's victim runs again.
        core::runTransactionAgainAfterDeadlocks(app().connection(), [&] {
            for (const QString& statement : updates)
                run(ZQuery4, statement);
        });
    }
    Button7Click();
}

void TFLayarClient::KirimOnsiteClick() {
    const MarkSql sql(app().connection(), lbl_date);
    const QString statement = sql.lower(
        QStringLiteral("update finger_unit set flag_Onsite=\"1\", keterangan=\"Pasien Baru Onsite\" where ") +
            kDay + QStringLiteral(" and kode=\"%3\""),
        currentTicket().code);
    platform::writeTraceFileOrThrow(QStringLiteral("kirim onsite.txt"), statement);
    runMark(ZQuery4, statement);
    btn_refreshClick();
}

// The commands that need a patient ask for one when the ticket has none;
// OK opens the patient name dialog.
bool TFLayarClient::hasPatientIndexOrAsk() {
    if (!lbl_NoIndexPasien.isEmpty())
        return true;
    if (dialogs().message(kMissingIndex, platform::MsgKind::Confirmation, platform::Ok | platform::Cancel) ==
        platform::mrOk)
        showModalIfCreated(dialogs(), app().frm_namapasien);
    return false;
}

void TFLayarClient::Khusus1Click() {
    if (hasPatientIndexOrAsk())
        showModalIfCreated(dialogs(), app().frm_KeteranganKhusus);
}

void TFLayarClient::idakKhusus1Click() {
    const MarkSql sql(app().connection(), lbl_date);
    runMark(ZQuery4, sql.keep(QStringLiteral("update finger_unit set flag=\"Tidak\" where ") + kDay +
                                  QStringLiteral(" and kode=\"%3\" "),
                              currentTicket().code));
    btn_refreshClick();
}

void TFLayarClient::K1Click() {
    showModalIfCreated(dialogs(), app().frm_KeteranganBiasa);
}

void TFLayarClient::HapusNama1Click() {
    const Ticket ticket = currentTicket();
    const MarkSql sql(app().connection(), lbl_date);
    const QString statement = sql.lower(
        QStringLiteral("update finger_unit set  NoPasien=\"\",NoKartu=\"\",NamaPasien=\"\",Umur=\"\" where "
                       "kode=\"%3\" and ") +
            kDay + QStringLiteral(" "),
        ticket.code);
    if (dialogs().message(QStringLiteral("Yakin nama ") + ticket.name + QStringLiteral(",\r\nAkan di Hapus"),
                          platform::MsgKind::Confirmation, platform::Ok | platform::Cancel) != platform::mrOk)
        return;
    runMark(ZQuery4, statement);
    btn_refreshClick();
}

// A ticket with a patient name is printed in the medium layout, one without in the basic.
void TFLayarClient::CetakAntrian1Click() {
    const Ticket ticket = currentTicket();
    lbl_hitungnama = QString::number(ticket.name.size());
    const bool named = lbl_hitungnama != QStringLiteral("0");
    const MarkSql sql(app().connection(), lbl_date);
    const QString statement = sql.keep(QStringLiteral("update finger_unit set printer=\"") +
                                           (named ? QStringLiteral("medium") : QStringLiteral("basic")) +
                                           QStringLiteral("\" where nourut=\"%3\" and ") + kDay +
                                           QStringLiteral(" and kode=\"%4\" "),
                                       ticket.no, ticket.code);
    if (app().traits().printMarkTraceFiles)
        platform::writeTraceFileOrThrow(
            named ? QStringLiteral("cetak medium.txt") : QStringLiteral("cetak basic.txt"), statement);
    runMark(ZQuery4, statement);
}

void TFLayarClient::RzBitBtn8Click() {
    runMark(ZQuery4, platform::sqlText(app().connection(),
                                       QStringLiteral("update arduino set namadokter=\" \", jabatan=\" \", "
                                                      "loket=\"%1 - %2\" where id_unit=\"%3\""),
                                       {chosenServicePoint(), lbl_tindakan, Edit1->text()}));
}

void TFLayarClient::RujukInternal1Click() {
    showModalIfCreated(dialogs(), app().frm_rujuk);
}

void TFLayarClient::CariPasien1Click() {
    showModalIfCreated(dialogs(), app().frm_namapasien);
}

void TFLayarClient::CetakResepKosong1Click() {
    btn_serverClick();
    if (!hasPatientIndexOrAsk())
        return;
    app().frm_resepKosong->RzBitBtn1Click();
    app().frm_resepKosong->btn_cetakClick();
}

void TFLayarClient::CetakResepIsi1Click() {
    dialogs().showMessage(QStringLiteral("under construction"));
}

void TFLayarClient::RzBitBtn3Click() {
    // "Cetak Resep" runs the popup item even while the item is hidden.
    if (app().traits().detailsButtonPrintsSheet) {
        CetakResepKosong1Click();
        return;
    }
    showModalIfCreated(dialogs(), app().Frm_daftar_rincian_pasien);
}

void TFLayarClient::RzBitBtn2Click() {
    // The machine's "Mapping Simpan Simpus" opens the booking inbox instead.
    if (app().traits().machineStatusScreen)
        showModalIfCreated(dialogs(), app().frm_RegInbox);
    else
        showModalIfCreated(dialogs(), app().Frm_daftar_pasien);
}

void TFLayarClient::RzBitBtn6Click() {
    CariPasien1Click();
}

void TFLayarClient::RzBitBtn7Click() {
    S1Click();
}
