/*
 * Builds the daily service-time report: for each visit of a chosen day, when the patient
 * registered, was called at the registration desk and at the clinic, and was served there and at
 * the pharmacy, with waits and service times computed by TIMEDIFF. Two builders write the report's
 * statement, one joining grouped service-log subqueries and one made of per-column correlated
 * subqueries, chosen by the serviceReportBySubqueries trait; their column names differ in three
 * places, which m_fields follows. The form reruns the chosen statement when the day changes or the
 * button is pressed, counts the rows, and exports the grid with the same field texts it shows.
 */
#include "forms/U_daftarRincinapasien.h"

#include "core/App.h"
#include "core/DayFilter.h"
#include "core/U_modul.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace forms {

namespace {

// The letter a mapping row's clinic issues: its position letter for
// sick-visit clinics, fifteen places further ("P".."Y") for healthy-visit ones.
const char* const kIssuedLetterMatch =
    "LEFT(fl.kode ,1) = IF(bpp.polisakit=\"0\", MID(\"PQRSTUVWXY\", LOCATE(bpp.nomerurut, \"ABCDEFGHIJ\"), "
    "LENGTH(bpp.nomerurut)), bpp.nomerurut)";

} // namespace

// Three derived tables read finger_laporan: panggil_pendaftaran keeps the latest registration-desk
// call per queue code, panggil_poli the clinic calls (names that are not desk, daftar, kasir, obat
// or farmasi), jamdaftar the "daftar" rows. jamdaftar joins on the desk call's code, so a visit
// without a desk call gets no registration time and no origin flags. Visits join histories by
// INNER JOIN, so a visit without a history row is not listed.
QString serviceReportStatement(platform::Connection& connection, const QString& day) {
    const QString letter = QString::fromLatin1(kIssuedLetterMatch);
    // Each day's cast is followed by the same day as the log's indexes take
    // it: one day's report reads that day's log rows only.
    const QString logDay = core::serviceLogDayCondition(connection, QStringLiteral("fl"), day,
                                                        core::serviceLogHasDayColumn(connection));
    // Every %1 stands for the day passed to sqlText. Each log subquery is limited by the cast day
    // and then by logDay; the origin columns give "1" when jamdaftar.test is "OnSite", "ONLINE" or
    // "M-JKN" and an empty text otherwise.
    const QString templ =
        QStringLiteral(
            "SELECT\tv.tanggal,v.nama as \"Nama Pasien\",tp.jenis as \"Jenis Pasien\",u.unit as \"Poli "
            "Tujuan\", "
            "substr(jamdaftar.tanggal,12,19) AS daftar, "
            "TIMEDIFF(panggil_pendaftaran.tanggal,jamdaftar.tanggal) "
            "as \"Tunggu Pendaftaran\", substr(panggil_pendaftaran.tanggal,12,19) as \"PanggilPendaftaran\", "
            "TIMEDIFF(h.waktu_datang,panggil_pendaftaran.tanggal) as \"Pelayanan Pendaftaran\", "
            "substr(h.waktu_datang,12,19) as SelesaiPendaftaran, "
            "TIMEDIFF(panggil_poli.tanggal,h.waktu_datang) "
            "as \"Tunggu Poli\", substr(panggil_poli.tanggal,12,19) as PanggilPoli, "
            "TIMEDIFF(h.waktu_dilayani,panggil_poli.tanggal) as \"Pelayanan Poli\", "
            "substr(h.waktu_dilayani,12,19) as \"Selesai Poli\", substr(h.waktu_dilayani,12,19) as \"Resep "
            "Sampai Farmasi\", TIMEDIFF(h.waktu_terima_obat,h.waktu_dilayani) as \"Pelayanan Farmasi\", "
            "substr(h.waktu_terima_obat,12,19) as \"Pasien Mendapatkan Obat\", "
            "if(jamdaftar.test=\"OnSite\",\"1\",\"\") AS OnSite, if(jamdaftar.test=\"ONLINE\",\"1\",\"\") AS "
            "ONLINE, if(jamdaftar.test=\"M-JKN\",\"1\",\"\") AS MJKN, UPPER(jamdaftar.kode) as \"No "
            "Antrian\" "
            "FROM visits v  INNER JOIN units u ON u.id = v.unit_id INNER JOIN typepatients tp ON tp.id = "
            "v.typepatient_id  INNER JOIN histories h ON h.visit_id = v.id  LEFT JOIN ( SELECT  Nama,  "
            "idpasien, "
            "kdPoli_puskesmas, kode, nmPoli,  max(tanggal) AS tanggal FROM finger_laporan fl INNER JOIN "
            "bpjs_polyclinics_puskesmas bpp ON ") +
        letter + QStringLiteral(" WHERE nama LIKE \"pendaftaran%%\" AND CAST(fl.tanggal AS date)  = \"%1\"") +
        logDay +
        QStringLiteral(" GROUP BY fl.kode "
                       ") AS panggil_pendaftaran ON (panggil_pendaftaran.idpasien = v.patient_id AND u.id = "
                       "panggil_pendaftaran.kdPoli_puskesmas) LEFT JOIN ( SELECT  Nama,  idpasien,  "
                       "kdPoli_puskesmas, kode, nmPoli, tanggal FROM finger_laporan fl  INNER JOIN "
                       "bpjs_polyclinics_puskesmas bpp ON ") +
        letter +
        QStringLiteral(
            " WHERE ((nama not LIKE \"pendaftaran%%\") AND (nama<>\"daftar\") AND (nama<>\"kasir\") "
            "AND (nama not LIKE \"obat%%\") AND (nama not LIKE \"farmasi%%\")) AND CAST(fl.tanggal AS "
            "date)  = \"%1\"") +
        logDay +
        QStringLiteral(
            " ) AS panggil_poli ON (panggil_poli.idpasien = v.patient_id AND "
            "LOWER(u.unit) = lower(panggil_poli.nama)) LEFT JOIN ( SELECT Nama, idpasien, kode, "
            "tanggal, test  FROM finger_laporan fl WHERE nama LIKE \"daftar\" AND CAST(fl.tanggal AS "
            "date)  = \"%1\"") +
        logDay +
        QStringLiteral("  ) AS jamdaftar ON (jamdaftar.kode = panggil_pendaftaran.kode)  WHERE "
                       "v.tanggal = \"%1\"  order by v.id asc;");
    // The template and the day go to sqlText, which makes the final statement text for this
    // connection.
    return platform::sqlText(connection, templ, {day});
}

// Rows start from the day's log rows (b), joined to that day's visits by patient and grouped by
// patient id, so each patient gives one row. Every time column is its own subquery: the patient's
// latest matching log row of the day (logRow) or a history row of the visit (history).
QString serviceReportBySubqueries(platform::Connection& connection, const QString& day) {
    // A patient's log rows of the day only, by the day as the patient-and-day
    // index takes it: the report of a day neither reads the patient's other
    // years nor takes their codes and origins.
    const bool dayColumn = core::serviceLogHasDayColumn(connection);
    // Made per alias because each subquery names its log table differently (b, e, g), and the day
    // condition must name the right one.
    const auto logDay = [&connection, &day, dayColumn](const char* alias) {
        return core::serviceLogDayCondition(connection, QString::fromLatin1(alias), day, dayColumn);
    };
    // The latest service-log row of the patient on the day that meets a condition.
    const auto logRow = [&logDay](const QString& condition, const QString& value) -> QString {
        return QStringLiteral("(select ") + value +
               QStringLiteral(" from finger_laporan e where e.idpasien=c.patient_id and "
                              "substr(e.tanggal,1,10)=\"%1\"") +
               logDay("e") + QStringLiteral(" and ") + condition +
               QStringLiteral(" order by e.tanggal desc limit 1)");
    };
    // Takes one history row of the visit; with "limit 1" and no order, the row is not chosen by
    // any column.
    const auto history = [](const QString& value) -> QString {
        return QStringLiteral("(select ") + value +
               QStringLiteral(" from histories f where f.visit_id=c.id limit 1)");
    };
    // Gives "1" when any "daftar" row of the patient on the day carries that test value, else an
    // empty text; the check is made separately for each of the three origins.
    const auto origin = [&logDay](const QString& test) -> QString {
        return QStringLiteral("if(exists(select 1 from finger_laporan g where g.idpasien=c.patient_id") +
               logDay("g") + QStringLiteral(" and g.nama = \"daftar\" and g.test=\"") + test +
               QStringLiteral("\"),\"1\",\"\")");
    };
    const QString daftar = QStringLiteral("e.Nama=\"daftar\"");
    const QString desk = QStringLiteral("e.Nama like \"pendaftaran%%\"");
    // A clinic call is a log row whose Nama equals the name of the visit's unit.
    const QString clinic = QStringLiteral("e.Nama=i.unit");
    const QString at = QStringLiteral("e.tanggal");
    const QString timeOf = QStringLiteral("substr(e.tanggal,12,19)");

    // Each timediff puts the later moment first, so waits come out positive when the steps
    // happened in order; for instance "Tunggu Pendaftaran" is the desk call minus the "daftar"
    // time. The order and aliases here match m_fields in the form.
    const QStringList columns = {
        QStringLiteral("c.tanggal as tanggal"),
        QStringLiteral("c.Nama as \"Nama Pasien\""),
        QStringLiteral("h.jenis as \"Jenis Pasien\""),
        QStringLiteral("i.unit as \"Poli Tujuan\""),
        logRow(daftar, timeOf) + QStringLiteral(" as \"Daftar\""),
        QStringLiteral("timediff(") + logRow(desk, at) + u',' + logRow(daftar, at) +
            QStringLiteral(") as \"Tunggu Pendaftaran\""),
        logRow(desk, timeOf) + QStringLiteral(" as \"Panggil Pendaftaran\""),
        QStringLiteral("timediff(") + history(QStringLiteral("f.waktu_datang")) + u',' + logRow(desk, at) +
            QStringLiteral(") as \"Pelayanan Pendaftaran\""),
        history(QStringLiteral("substr(f.waktu_datang,12,19)")) +
            QStringLiteral(" as \"Selesai Pendaftaran\""),
        QStringLiteral("timediff(") + logRow(clinic, at) + u',' + history(QStringLiteral("f.waktu_datang")) +
            QStringLiteral(") as \"Tunggu Poli\""),
        logRow(clinic, timeOf) + QStringLiteral(" as \"Panggil Poli\""),
        QStringLiteral("timediff(") + history(QStringLiteral("f.waktu_dilayani")) + u',' +
            logRow(clinic, at) + QStringLiteral(") as \"Pelayanan Poli\""),
        history(QStringLiteral("substr(f.waktu_dilayani,12,19)")) + QStringLiteral(" as \"Selesai Poli\""),
        history(QStringLiteral("substr(f.waktu_dilayani,12,19)")) +
            QStringLiteral(" as \"Resep Sampai Farmasi\""),
        history(QStringLiteral("timediff(f.waktu_terima_obat,f.waktu_dilayani)")) +
            QStringLiteral(" as \"Pelayanan Farmasi\""),
        history(QStringLiteral("substr(f.waktu_terima_obat,12,19)")) +
            QStringLiteral(" as \"Pasien Mendapatkan Obat\""),
        origin(QStringLiteral("OnSite")) + QStringLiteral(" as OnSite"),
        origin(QStringLiteral("ONLINE")) + QStringLiteral(" as Online"),
        origin(QStringLiteral("M-JKN")) + QStringLiteral(" as MJKN"),
        QStringLiteral("UPPER(b.kode) as \"No Antrian\""),
    };
    // The day limits both the visits (c.tanggal) and the starting log rows (logDay on b); rows
    // come sorted by patient id.
    const QString templ =
        QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
        QStringLiteral(
            " from finger_laporan b left join visits c on b.idpasien=c.patient_id left join histories d "
            "on c.id=d.visit_id left join typepatients h on h.id=c.typepatient_id left join units i on "
            "i.id=c.unit_id where c.tanggal=\"%1\"") +
        logDay("b") + QStringLiteral(" group by b.idpasien order by b.idpasien");
    // The template and the day go to sqlText, as in the joined builder.
    return platform::sqlText(connection, templ, {day});
}

} // namespace forms

TFrm_daftar_rincian_pasien::TFrm_daftar_rincian_pasien(core::App& app)
    : forms::PatientListForm(app, QStringLiteral("Frm_daftar_rincian_pasien")) {
    setWindowTitle(QStringLiteral("Daftar Rincian Pasien"));
    Rincian = new platform::Query(&app.connection(), this);
    Rincian->setObjectName(QStringLiteral("Rincian"));

    using forms::FieldKind;
    // The trait picks the statement and three field names: "Panggil Pendaftaran", "Selesai
    // Pendaftaran" and "Panggil Poli" carry spaces for the subquery statement and are run together
    // for the joined one.
    const bool bySubqueries = app.traits().serviceReportBySubqueries;
    m_fields = {
        {QStringLiteral("tanggal"), FieldKind::Date},
        {QStringLiteral("Nama Pasien"), FieldKind::Text},
        {QStringLiteral("Jenis Pasien"), FieldKind::Text},
        {QStringLiteral("Poli Tujuan"), FieldKind::Text},
        {QStringLiteral("Daftar"), FieldKind::Text},
        {QStringLiteral("Tunggu Pendaftaran"), FieldKind::Time},
        {bySubqueries ? QStringLiteral("Panggil Pendaftaran") : QStringLiteral("PanggilPendaftaran"),
         FieldKind::Text},
        {QStringLiteral("Pelayanan Pendaftaran"), FieldKind::Time},
        {bySubqueries ? QStringLiteral("Selesai Pendaftaran") : QStringLiteral("SelesaiPendaftaran"),
         FieldKind::Text},
        {QStringLiteral("Tunggu Poli"), FieldKind::Time},
        {bySubqueries ? QStringLiteral("Panggil Poli") : QStringLiteral("PanggilPoli"), FieldKind::Text},
        {QStringLiteral("Pelayanan Poli"), FieldKind::Time},
        {QStringLiteral("Selesai Poli"), FieldKind::Text},
        {QStringLiteral("Resep Sampai Farmasi"), FieldKind::Text},
        {QStringLiteral("Pelayanan Farmasi"), FieldKind::Time},
        {QStringLiteral("Pasien Mendapatkan Obat"), FieldKind::Text},
        {QStringLiteral("OnSite"), FieldKind::Text},
        {QStringLiteral("Online"), FieldKind::Text},
        {QStringLiteral("MJKN"), FieldKind::Text},
        {QStringLiteral("No Antrian"), FieldKind::Text}};

    // The subquery layout puts a "No" column first that numbers rows from 1; it is not part of
    // exportFields, so the exported file has no such column.
    std::vector<platform::GridColumn> columns;
    if (bySubqueries)
        columns.push_back({QStringLiteral("No"), QStringLiteral("No"), 40, true,
                           [](int row) { return QString::number(row + 1); }});
    // Each grid column shows exactly the text the export writes, through the same fields.text; f
    // indexes m_fields, not the grid, whose columns are one place further on when "No" is present.
    const forms::ExportFields fields = exportFields();
    for (int f = 0; f < int(m_fields.size()); ++f) {
        QString title = m_fields[size_t(f)].name;
        // Indexes 0, 6 and 10 are tanggal, the desk call and the clinic call in m_fields; their
        // titles stay the same whichever field names the statement uses. Reordering m_fields means
        // changing these indexes too.
        if (f == 0)
            title = QStringLiteral("Tanggal");
        else if (f == 6)
            title = QStringLiteral("Panggil Pendaftaran");
        else if (f == 10)
            title = QStringLiteral("Panggil Poli");
        columns.push_back({m_fields[size_t(f)].name, title, 90, true,
                           [fields, f](int row) { return fields.text(row, f); }});
    }

    dtp1 = new QDateEdit(this);
    dtp1->setCalendarPopup(true);
    dbgrd_daftar = new platform::DataGrid(this);
    dbgrd_daftar->setDataset(Rincian, std::move(columns));
    lbl_hitung_pasien_daftarsms = new QLabel(QStringLiteral("0"), this);
    btn_cari_daftar = new QPushButton(QStringLiteral("Hitung Rincian"), this);
    btn_test_kirim_sms1 = new QPushButton(QStringLiteral("Export Excel"), this);
    btn_keluar_daftar = new QPushButton(QStringLiteral("Keluar"), this);
    for (QPushButton* b : {btn_cari_daftar, btn_test_kirim_sms1, btn_keluar_daftar})
        b->setAutoDefault(false);
    chk1 = new QCheckBox(QStringLiteral("Buka File Excel"), this);

    on(btn_cari_daftar, &QPushButton::clicked, [this] { btn_cari_daftarClick(); });
    // Every change of day reruns the report; FormShow blocks this signal while it sets today's
    // date.
    on(dtp1, &QDateEdit::dateChanged, [this] { btn_cari_daftarClick(); });
    on(btn_test_kirim_sms1, &QPushButton::clicked, [this] { btn_test_kirim_sms1Click(); });
    on(btn_keluar_daftar, &QPushButton::clicked, [this] { btn_keluar_daftarClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tanggal Daftar"), this));
    top->addWidget(dtp1);
    top->addWidget(btn_cari_daftar);
    top->addWidget(new QLabel(QStringLiteral("Jumlah Pasien :"), this));
    top->addWidget(lbl_hitung_pasien_daftarsms);
    top->addStretch();
    top->addWidget(btn_test_kirim_sms1);
    top->addWidget(chk1);
    top->addWidget(btn_keluar_daftar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgrd_daftar);
    resize(1100, 500);
}

// m_fields is copied into the text function, so later changes to m_fields do not reach a function
// already made; the query and locale are held by pointer and must outlive it.
forms::ExportFields TFrm_daftar_rincian_pasien::exportFields() const {
    forms::ExportFields out;
    for (const ReportField& f : m_fields)
        out.names << f.name;
    const platform::Query* q = Rincian;
    const platform::Locale* locale = &app().locale();
    const std::vector<ReportField> fields = m_fields;
    out.text = [q, locale, fields](int row, int field) {
        const ReportField& f = fields[size_t(field)];
        return forms::fieldText(*locale, f.kind, q->value(row, f.name));
    };
    return out;
}

// The report runs once on showing; without the blocker, a day different from today would run it a
// second time through dateChanged.
void TFrm_daftar_rincian_pasien::FormShow() {
    {
        // Setting the day from code is not a change by the user.
        const QSignalBlocker block(dtp1);
        dtp1->setDate(app().clock().today());
    }
    btn_cari_daftarClick();
}

void TFrm_daftar_rincian_pasien::btn_cari_daftarClick() {
    // The day as yyyy-MM-dd, the text the statements compare the visit and log dates with.
    const QString day = dtp1->date().toString(QStringLiteral("yyyy-MM-dd"));
    const bool bySubqueries = app().traits().serviceReportBySubqueries;
    // A failing statement leaves the grid without rows.
    Rincian->close();
    // The statement is rebuilt on every run, since the day and the log's day condition are written
    // into it.
    const QString statement = bySubqueries ? forms::serviceReportBySubqueries(app().connection(), day)
                                           : forms::serviceReportStatement(app().connection(), day);
    Rincian->setSql(statement);
    Rincian->open();
    // After each run with the subquery statement, the statement the query last ran goes to the
    // trace file onlineselect1.txt.
    if (bySubqueries)
        platform::writeTraceFile(QStringLiteral("onlineselect1.txt"), Rincian->lastStatement());
    lbl_hitung_pasien_daftarsms->setText(QString::number(Rincian->recordCount()));
}

void TFrm_daftar_rincian_pasien::btn_test_kirim_sms1Click() {
    QString fileName = dialogs().saveFileName(QStringLiteral("Export Excel"),
                                              QStringLiteral("Microsoft Excel files (*.xls)"), QString());
    if (fileName.isEmpty())
        return;
    // A file name with no dot gets ".xls": "laporan" becomes "laporan.xls", while "laporan.csv" is
    // kept and still receives the HTML table.
    if (!QFileInfo(fileName).fileName().contains(u'.'))
        fileName += QStringLiteral(".xls");
    // Only an explicit Yes overwrites; No and Cancel both give up the export.
    if (QFileInfo::exists(fileName)) {
        const int answer = dialogs().message(
            QStringLiteral("File %1 sudah ada. Timpa?").arg(QFileInfo(fileName).absoluteFilePath()),
            platform::MsgKind::Confirmation, platform::Yes | platform::No | platform::Cancel,
            app().traits().applicationTitle);
        if (answer != platform::mrYes)
            return;
    }
    // The file is opened only when saving returned 0 and "Buka File Excel" is checked.
    if (forms::SaveGridAsXls(*dbgrd_daftar, fileName, exportFields()) == 0 && chk1->isChecked())
        dialogs().openDocument(fileName);
}
