/*
 * Prints the registration sheet for the caller screen's current patient. The constructor makes
 * three queries with no connection, and each step binds them to the application's connection just
 * before opening them. RzBitBtn1Click reads the education id into lbl_pendidikan. btn_cetakClick
 * reads the health centre and the patient's visit of the day, then prints. sheetPage lays out
 * text, rectangles and rules from the tables below, using whatever those queries and the caller
 * screen hold at that moment. The education id appears on the sheet only if RzBitBtn1Click ran
 * before printing.
 */
#include "forms/uResepKosong.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"
#include "platform/sys/TraceFile.h"

#include <QDir>
#include <QFile>

namespace {

// %1 is the caller screen's patient index number; the id read here lands in lbl_pendidikan, which
// is printed without a caption.
const QString kEducation = QStringLiteral("select education_id from patients where id=\"%1\" ");
// There is no filter: the sheet heading takes the district and centre name from whatever row the
// query's field() reads.
const QString kHealthCentre = QStringLiteral("select puskesmas,kabupaten from healthcenters ");
// The patient's visit of the server's day; the first row the server returns is printed.
const QString kVisit = QStringLiteral(
    "select l.nama as tempat,b.nama as pemeriksa,a.patient_id as NoIndex,a.nik,a.nama_kk,a.nama,"
    "concat(a.umur,\" / \",a.bulanlahir,\" / \",a.harilahir) as umur,c.pekerjaan,o.pendidikan,a.alamat,"
    "d.desa,e.jenis,f.tindak_lanjut,g.unit,a.no_kartu,h.singkatan,i.dusun,j.kelompok_kunjungan,k.pengirim,"
    "k.pengirim,m.polirujukan,n.rs from visits a left join workers b on a.worker_id=b.id left join works c "
    "on a.work_id=c.id left join educations o on a.education_id=o.id left join villages d on "
    "a.village_id=d.id left join typepatients e on a.typepatient_id=e.id left join actions f on "
    "a.action_id=f.id left join units g on a.unit_id=g.id left join sexes h on a.sex_id=h.id left join "
    "orchards i on a.orchard_id=i.id left join groupvisits j on a.groupvisit_id=j.id left join consignors k "
    "on a.consignor_id=k.id left join poschecks l on a.poscheck_id=l.id left join polireferences m on "
    "a.polireference_id=m.id left join hospitals n on a.hospital_id=n.id where a.patient_id=\"%1\" and "
    "a.tanggal=(select substring(now(),1,10)) ");
// When the traits ask for it, btn_cetakClick writes the visit query's final SQL text to this file
// before running the query.
const QString kVisitTraceFile = QStringLiteral("resep.txt");

// Page: 123.03 x 177.8 mm with 12.7 mm margins; one band 97.63 mm wide.
constexpr double kPaperWidth = 123.03;
constexpr double kPaperHeight = 177.8;
constexpr double kMargin = 12.7;
// The page width less both margins, 123.03 - 2 x 12.7 = 97.63, is the width that right-aligned
// text, centred text and full rules span.
constexpr double kBandWidth = 97.63;

// One captioned row of the patient block: top is its vertical position, caption is its printed
// label, and field is the visit column whose value follows the colon.
struct Line {
    double top;
    const char* caption;
    const char* field; // column of the visit query
};

// X positions of a caption, its colon and its value; captioned() writes all three at the same top.
struct Column {
    double caption, colon, value;
};

constexpr Column kLeft{0.00, 17.20, 18.26};
constexpr Column kRight{57.68, 73.55, 74.88};

// Rows step about 4.23 apart from 16.93, below the Tanggal row at 12.70 that sheetPage adds
// itself; each field must match an alias in kVisit or its value stays blank.
const Line kLeftLines[] = {
    {16.93, "Tempat", "tempat"}, {21.17, "Pemeriksa", "pemeriksa"}, {25.40, "No. Index", "NoIndex"},
    {29.63, "NIK", "nik"},       {33.87, "Nama KK", "nama_kk"},     {38.10, "Nama", "nama"},
    {42.33, "Umur", "umur"},     {46.57, "Pekerjaan", "pekerjaan"}, {50.80, "Pendidikan", "pendidikan"},
    {54.50, "Alamat", "alamat"}, {58.74, "Desa", "desa"},           {62.97, "Jns. Psn", "jenis"},
};
// Tops repeat left-hand rows so pairs share a line: Unit with Tanggal at 12.70, No. KS/JPS with
// No. Index at 25.40, and Jns.Km with Umur at 42.33.
const Line kRightLines[] = {
    {12.70, "Unit", "unit"},   {25.40, "No. KS/JPS", "no_kartu"},     {42.33, "Jns.Km", "singkatan"},
    {55.03, "Dusun", "dusun"}, {59.27, "Kunj", "kelompok_kunjungan"}, {63.50, "Pengirim", "pengirim"},
};

// A box for handwriting: its frame, the headings (left, top) and the rule under them.
struct Heading {
    double left, top;
    const char* text;
};
struct Box {
    double top, height;
    Heading headings[3];
    double rule;
};
constexpr double kBoxLeft = 1.06;
constexpr double kBoxWidth = 94.46;
// Three stacked boxes for diagnosis, medicines and fees, each with its headings a little under its
// top and a rule under the headings; the first has its top at 68.26, headings at 70.11 and rule at
// 75.41.
const Box kBoxes[] = {
    {68.26, 22.75, {{3.17, 70.11, "Kode"}, {39.42, 70.11, "Diagnosis"}, {80.70, 69.85, "B/L/KK"}}, 75.41},
    {87.31, 43.13, {{3.17, 92.60, "Kode"}, {41.80, 92.60, "Obat"}, {80.43, 92.60, "Jumlah"}}, 98.42},
    {130.18,
     25.93,
     {{3.17, 131.50, "Kode"}, {37.84, 131.50, "Biaya/Tindakan"}, {82.29, 131.50, "Total"}},
     137.05},
};

void captioned(platform::ReportPage& page, const Column& column, double top, const QString& caption,
               const QString& value) {
    page.addText(column.caption, top, caption);
    page.addText(column.colon, top, QStringLiteral(":"));
    page.addText(column.value, top, value);
}

} // namespace

Tfrm_resepKosong::Tfrm_resepKosong(core::App& app) : core::Form(app, QStringLiteral("frm_resepKosong")) {
    setWindowTitle(QStringLiteral("Lembar Pendaftaran"));
    // The settings form's connection is looked up when a step runs.
    const auto makeQuery = [this](const QString& name) {
        auto* q = new platform::Query(nullptr, this);
        q->setObjectName(name);
        return q;
    };
    qry_pendidikan = makeQuery(QStringLiteral("qry_pendidikan"));
    qry_puskesmas = makeQuery(QStringLiteral("qry_puskesmas"));
    qry_resep = makeQuery(QStringLiteral("qry_resep"));
}

void Tfrm_resepKosong::RzBitBtn1Click() {
    platform::Connection& c = app().connection();
    qry_pendidikan->setConnection(&c);
    // The index is read from the caller screen at the moment of the call, so the screen must
    // already hold the chosen patient.
    qry_pendidikan->setSql(platform::sqlText(c, kEducation, {app().callerScreen->lbl_NoIndexPasien()}));
    qry_pendidikan->open();
    lbl_pendidikan = qry_pendidikan->field(QStringLiteral("education_id"));
}

void Tfrm_resepKosong::btn_cetakClick() {
    platform::Connection& c = app().connection();
    qry_puskesmas->setConnection(&c);
    qry_puskesmas->setSql(kHealthCentre);
    qry_puskesmas->open();

    qry_resep->setConnection(&c);
    // Uses the same index as the education step; the visit's day is the server's date, not the
    // screen's Lbl_tanggal printed beside Tanggal.
    qry_resep->setSql(platform::sqlText(c, kVisit, {app().callerScreen->lbl_NoIndexPasien()}));
    if (app().traits().sheetTracesVisitQuery)
        platform::writeTraceFileOrThrow(kVisitTraceFile, qry_resep->sql());
    qry_resep->open();

    // sheetPage reads both opened queries and the caller screen as they stand now.
    platform::printer().print(sheetPage());
}

platform::ReportPage Tfrm_resepKosong::sheetPage() const {
    const core::CallerScreen& screen = *app().callerScreen;
    const auto visit = [this](const char* field) { return qry_resep->field(QLatin1String(field)); };

    platform::ReportPage page;
    page.documentName = QStringLiteral("LEMBAR REGRISTRASI");
    page.paperMm = QSizeF(kPaperWidth, kPaperHeight);
    page.marginsMm = QMarginsF(kMargin, kMargin, kMargin, kMargin);

    page.addText(0, 0.26,
                 QStringLiteral("DINAS KESEHATAN KABUPATEN ") +
                     qry_puskesmas->field(QStringLiteral("kabupaten")));
    page.addText(0, 3.97, QStringLiteral("PUSKESMAS ") + qry_puskesmas->field(QStringLiteral("puskesmas")));
    page.addAlignedText(0, 4.23, kBandWidth, Qt::AlignRight, screen.DisplayNomor());
    page.addAlignedText(0, 8.20, kBandWidth, Qt::AlignHCenter, QStringLiteral("LEMBAR REGRISTRASI"), 9, true);

    captioned(page, kLeft, 12.70, QStringLiteral("Tanggal"), screen.Lbl_tanggal());
    for (const Line& line : kLeftLines)
        captioned(page, kLeft, line.top, QLatin1String(line.caption), visit(line.field));
    // Follows the Umur value, which kVisit builds as years / months / days.
    page.addText(38.10, 42.33, QStringLiteral("(Th/Bl/Hr)"));
    for (const Line& line : kRightLines)
        captioned(page, kRight, line.top, QLatin1String(line.caption), visit(line.field));
    // The education id from RzBitBtn1Click, placed without caption or colon.
    page.addText(83.08, 48.68, lbl_pendidikan);

    for (const Box& box : kBoxes) {
        page.addRectangle(kBoxLeft, box.top, kBoxWidth, box.height);
        for (const Heading& h : box.headings)
            page.addText(h.left, h.top, QLatin1String(h.text));
        page.addHorizontalLine(kBoxLeft, box.rule, kBoxWidth);
    }
    // Its left and right edges are the column dividers of all three boxes.
    page.addRectangle(12.96, kBoxes[0].top, 63.76, 87.84);
    // These two rules run the band's full width, from 0 to 97.63, past the boxes' 1.06 to 95.52
    // span.
    page.addHorizontalLine(0, 90.75, kBandWidth);
    page.addHorizontalLine(0, 129.91, kBandWidth);

    page.addText(1.32, 157.43, QStringLiteral("Jam Pendaftaran :"));
    page.addText(24.61, 157.43, screen.LblJam());
    // Uses its own x positions, slightly left of kRight's colon and value, for the two referral
    // lines under the boxes.
    const Column footer{57.68, 73.29, 74.61};
    captioned(page, footer, 156.37, QStringLiteral("Poli"), visit("polirujukan"));
    captioned(page, footer, 160.60, QStringLiteral("Rs"), visit("rs"));
    return page;
}
