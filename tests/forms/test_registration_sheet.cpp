/*
 * Tests the blank prescription print that CetakResepKosong1Click starts on the caller screen. It
 * reads the screen patient's visit of the server's day and that patient's education id, then lays
 * out one page through the fixture's printer. SetUp fills every look-up table and one visit of
 * today. screen() builds a fresh app for a deliverable with ticket A012 and a patient index.
 * print() runs the command under runGuarded, so failures arrive as messages. The assertions find
 * printed texts by their position in millimetres within the band inside the margins, and check the
 * trace file, failure paths and the rendered image.
 */
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "forms/uResepKosong.h"
#include "platform/db/Sql.h"
#include "platform/ui/Printer.h"
#include "support/AppFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cmath>

using core::Deliverable;

namespace {

// One text expected to start at a position in millimetres, with left and top measured inside the
// page margins.
struct Expected {
    double left;
    double top;
    QString text;
};

class RegistrationSheet : public testing_support::AppFixture {
protected:
    // A health centre, one patient with every look-up of a visit, and that
    // patient's visit of today.
    void SetUp() override {
        // The look-up ids here match the ids that visit() writes, so every joined name is found.
        for (const char* row :
             {"insert into healthcenters (puskesmas, kabupaten) values ('Sukamaju','Garut')",
              "insert into educations (id, pendidikan) values (2,'SMA'),(3,'SD')",
              "insert into workers (id, nama) values (5,'dr. Budi')",
              "insert into works (id, pekerjaan) values (4,'Petani')",
              "insert into villages (id, desa) values (6,'Cibiru')",
              "insert into typepatients (id, jenis) values (1,'BPJS')",
              "insert into actions (id, tindak_lanjut) values (1,'Pulang')",
              "insert into units (id, unit) values (12,'Poli Umum')",
              "insert into sexes (id, singkatan) values (2,'P')",
              "insert into orchards (id, dusun) values (3,'Dusun II')",
              "insert into groupvisits (id, kelompok_kunjungan) values (1,'Baru')",
              "insert into consignors (id, pengirim) values (1,'Sendiri')",
              "insert into poschecks (id, nama) values (1,'Puskesmas Induk')",
              "insert into polireferences (id, polirujukan) values (1,'Poli Mata')",
              "insert into hospitals (id, rs) values (1,'RSUD Kota')",
              "insert into patients (id, nama, education_id) values ('7','Ani',3)"})
            db.exec(QLatin1String(row));
        visit(QStringLiteral("7"), QStringLiteral("curdate()"), QStringLiteral("Ani"),
              QStringLiteral("NULL"));
    }

    // The patient and name are handed to sqlText apart from the statement. The day and education
    // are concatenated into it, so callers can pass curdate() or NULL as SQL. The fixed values
    // make the printed age 4 / 0 / 1 and the NIK "3201-" plus the name.
    void visit(const QString& patient, const QString& day, const QString& name, const QString& education) {
        db.exec(platform::sqlText(
            db.admin(),
            QStringLiteral(
                "insert into visits (patient_id, tanggal, poscheck_id, worker_id, nik, nama_kk, nama, umur, "
                "bulanlahir, harilahir, work_id, education_id, alamat, village_id, typepatient_id, "
                "action_id, "
                "unit_id, no_kartu, sex_id, orchard_id, groupvisit_id, consignor_id, polireference_id, "
                "hospital_id) values (\"%1\",") +
                day + QStringLiteral(",1,5,\"3201-%2\",\"Budi\",\"%2\",4,0,1,4,") + education +
                QStringLiteral(",\"Jl. Melati 1\",6,1,1,12,\"0001\",2,3,1,1,1,1)"),
            {patient, name}));
    }

    // The caller screen of a deliverable, holding a ticket of a patient.
    TFLayarClient& screen(Deliverable d = Deliverable::Tandro, const QString& patient = QStringLiteral("7")) {
        // makeApp runs on every call, so each loop pass starts from a fresh app. dialogs is
        // cleared afterwards, so messages from start-up are not counted.
        makeApp(d);
        TFLayarClient& s = *app->FLayarClient;
        s.DisplayNomor->setText(QStringLiteral("A012"));
        s.lbl_NoIndexPasien = patient;
        dialogs.clear();
        return s;
    }

    // Runs the print command the way its handler runs: errors become messages.
    void print(TFLayarClient& s) {
        platform::runGuarded(dialogs, [&] { s.CetakResepKosong1Click(); });
    }

    // Texts of the printed page that start at a position, in drawing order.
    QStringList textsAt(double left, double top) const {
        QStringList out;
        // A 0.005 mm tolerance matches positions given to two decimals without relying on exact
        // floating-point equality.
        for (const platform::ReportItem& item : printer.lastPage().items)
            if (item.kind == platform::ReportItem::Kind::Text && std::abs(item.mm.left() - left) < 0.005 &&
                std::abs(item.mm.top() - top) < 0.005)
                out << item.text;
        return out;
    }
    // Texts sharing one position join as "a|b", so a duplicate drawn at the same spot fails a
    // single-text expectation.
    QString textAt(double left, double top) const { return textsAt(left, top).join(u'|'); }

    // Every value line of the sheet for its three positions: caption, ":", value.
    static std::vector<Expected> valueLines(const QStringList& values) {
        // Left-hand lines put the caption at 0, the colon at 17.20 and the value at 18.26.
        // Right-hand lines use 57.68, 73.55 and 74.88. A value is matched to a line by index, and
        // a missing value is expected empty. For example, "Pendidikan" at top 50.80 takes
        // values[9].
        struct Line {
            double top;
            const char* caption;
            bool right;
        };
        const Line lines[] = {
            {12.70, "Tanggal", false},    {16.93, "Tempat", false}, {21.17, "Pemeriksa", false},
            {25.40, "No. Index", false},  {29.63, "NIK", false},    {33.87, "Nama KK", false},
            {38.10, "Nama", false},       {42.33, "Umur", false},   {46.57, "Pekerjaan", false},
            {50.80, "Pendidikan", false}, {54.50, "Alamat", false}, {58.74, "Desa", false},
            {62.97, "Jns. Psn", false},   {12.70, "Unit", true},    {25.40, "No. KS/JPS", true},
            {42.33, "Jns.Km", true},      {55.03, "Dusun", true},   {59.27, "Kunj", true},
            {63.50, "Pengirim", true},
        };
        std::vector<Expected> out;
        for (size_t i = 0; i < std::size(lines); ++i) {
            const Line& l = lines[i];
            out.push_back({l.right ? 57.68 : 0.00, l.top, QLatin1String(l.caption)});
            out.push_back({l.right ? 73.55 : 17.20, l.top, QStringLiteral(":")});
            out.push_back({l.right ? 74.88 : 18.26, l.top, values.value(int(i))});
        }
        return out;
    }

    void expectTexts(const std::vector<Expected>& expected) const {
        for (const Expected& e : expected)
            EXPECT_EQ(textAt(e.left, e.top), e.text) << "at " << e.left << ", " << e.top;
    }

    // The date is taken from the database server, matching the server day the visit query uses,
    // not the workstation clock.
    QString serverDate() { return db.scalar(QStringLiteral("select date_format(curdate(),'%d-%m-%Y')")); }
};

TEST_F(RegistrationSheet, PrintsTodaysVisitOfThePatientWithTheScreensTexts) {
    TFLayarClient& s = screen();
    print(s);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    ASSERT_EQ(printer.pagesPrinted(), 1);
    const platform::ReportPage& page = printer.lastPage();
    // The paper is 123.03 by 177.8 mm with 12.7 mm margins, so the printable band is 123.03 - 2 ×
    // 12.7 = 97.63 mm wide.
    EXPECT_EQ(page.paperMm, QSizeF(123.03, 177.8));
    EXPECT_EQ(page.marginsMm, QMarginsF(12.7, 12.7, 12.7, 12.7));
    EXPECT_EQ(page.fontFamily, QStringLiteral("Arial"));

    expectTexts({
        {0, 0.26, "DINAS KESEHATAN KABUPATEN Garut"},
        {0, 3.97, "PUSKESMAS Sukamaju"},
        {0, 4.23, "A012"},
        {0, 8.20, "LEMBAR REGRISTRASI"},
        {38.10, 42.33, "(Th/Bl/Hr)"},
        {1.32, 157.43, "Jam Pendaftaran :"},
        {24.61, 157.43, s.LblJam},
        {57.68, 156.37, "Poli"},
        {73.29, 156.37, ":"},
        {74.61, 156.37, "Poli Mata"},
        {57.68, 160.60, "Rs"},
        {73.29, 160.60, ":"},
        {74.61, 160.60, "RSUD Kota"},
        // The patient's education id, without a caption.
        {83.08, 48.68, "3"},
    });
    // The age is years / months / days; the visit's own education is empty.
    expectTexts(valueLines({serverDate(), "Puskesmas Induk", "dr. Budi", "7", "3201-Ani", "Budi", "Ani",
                            "4 / 0 / 1", "Petani", "", "Jl. Melati 1", "Cibiru", "BPJS", "Poli Umum", "0001",
                            "P", "Dusun II", "Baru", "Sendiri"}));
    // The follow-up action is selected but not printed.
    for (const platform::ReportItem& item : page.items)
        EXPECT_NE(item.text, QStringLiteral("Pulang"));
    // Only the length of the clock text is checked, eight characters after trimming, because its
    // value changes from run to run.
    EXPECT_EQ(s.LblJam.trimmed().size(), 8) << s.LblJam.toStdString();
    EXPECT_TRUE(QFile::exists(printer.path()));
}

TEST_F(RegistrationSheet, HeaderCodeIsRightAlignedAndTheTitleCentredInBold) {
    print(screen());
    ASSERT_EQ(printer.pagesPrinted(), 1);
    int checked = 0;
    for (const platform::ReportItem& item : printer.lastPage().items) {
        if (item.text == QStringLiteral("A012")) {
            EXPECT_EQ(item.alignment, Qt::AlignRight);
            // 97.63 is the full band width, so the code ends flush with the right margin.
            EXPECT_DOUBLE_EQ(item.mm.right(), 97.63);
            ++checked;
        } else if (item.text == QStringLiteral("LEMBAR REGRISTRASI")) {
            EXPECT_EQ(item.alignment, Qt::AlignHCenter);
            EXPECT_DOUBLE_EQ(item.mm.width(), 97.63);
            EXPECT_TRUE(item.bold);
            EXPECT_EQ(item.pointSize, 9);
            ++checked;
        } else if (item.kind == platform::ReportItem::Kind::Text) {
            EXPECT_EQ(item.pointSize, 8) << item.text.toStdString();
            EXPECT_FALSE(item.bold) << item.text.toStdString();
        }
    }
    // Both special texts must have been found. Every other text is checked to be 8 point and not
    // bold.
    EXPECT_EQ(checked, 2);
}

// Three boxes for handwriting with their headings, the dividers and the rules.
TEST_F(RegistrationSheet, DrawsTheHandwritingBoxes) {
    print(screen());
    ASSERT_EQ(printer.pagesPrinted(), 1);
    QList<QRectF> frames;
    QList<QRectF> rules;
    for (const platform::ReportItem& item : printer.lastPage().items) {
        if (item.kind == platform::ReportItem::Kind::Rectangle)
            frames << item.mm;
        else if (item.kind == platform::ReportItem::Kind::Line)
            rules << item.mm;
    }
    // The last frame spans from 68.26 to 156.10 mm (68.26 + 87.84), across all three boxes.
    // Zero-height rectangles are the rules: three inside the boxes at 94.46 mm, and two full-band
    // dividers at 97.63 mm.
    EXPECT_EQ(frames, (QList<QRectF>{{1.06, 68.26, 94.46, 22.75},
                                     {1.06, 87.31, 94.46, 43.13},
                                     {1.06, 130.18, 94.46, 25.93},
                                     {12.96, 68.26, 63.76, 87.84}}));
    EXPECT_EQ(rules, (QList<QRectF>{{1.06, 75.41, 94.46, 0},
                                    {1.06, 98.42, 94.46, 0},
                                    {1.06, 137.05, 94.46, 0},
                                    {0, 90.75, 97.63, 0},
                                    {0, 129.91, 97.63, 0}}));
    expectTexts({{3.17, 70.11, "Kode"},
                 {39.42, 70.11, "Diagnosis"},
                 {80.70, 69.85, "B/L/KK"},
                 {3.17, 92.60, "Kode"},
                 {41.80, 92.60, "Obat"},
                 {80.43, 92.60, "Jumlah"},
                 {3.17, 131.50, "Kode"},
                 {37.84, 131.50, "Biaya/Tindakan"},
                 {82.29, 131.50, "Total"}});
}

// Without a visit of the server's day the sheet still prints: fixed texts,
// the screen's texts and the education id, every visit value empty.
TEST_F(RegistrationSheet, WithoutAVisitTodayPrintsEmptyValues) {
    // Moving the only visit to yesterday leaves no row for the server's day.
    db.exec(QStringLiteral("update visits set tanggal = curdate() - interval 1 day"));
    print(screen());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
    ASSERT_EQ(printer.pagesPrinted(), 1);
    expectTexts(valueLines({serverDate()}));
    // The education id still prints, because it comes from the patient and not from the visit.
    // Poli and Rs are empty.
    expectTexts({{0, 4.23, "A012"}, {83.08, 48.68, "3"}, {74.61, 156.37, ""}, {74.61, 160.60, ""}});
}

// The "Pendidikan" line is the visit's education name; the caption-less
// field is always the patient's education id.
TEST_F(RegistrationSheet, EducationLineComesFromTheVisitAndTheFieldFromThePatient) {
    struct Case {
        const char* name;
        QString visitEducation;
        QString patientEducation;
        QString line;
        QString field;
    };
    const Case cases[] = {
        {"visit without education", "NULL", "3", "", "3"},
        {"visit with education", "2", "3", "SMA", "3"},
        {"patient without education", "2", "NULL", "SMA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("update visits set education_id = ") + c.visitEducation);
        db.exec(QStringLiteral("update patients set education_id = ") + c.patientEducation);
        print(screen());
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        // The Pendidikan value follows the visit's education_id. The caption-less field and
        // lbl_pendidikan follow the patient's id. A NULL on either side gives an empty text.
        EXPECT_EQ(textAt(18.26, 50.80), c.line);
        EXPECT_EQ(textAt(83.08, 48.68), c.field);
        EXPECT_EQ(app->frm_resepKosong->lbl_pendidikan, c.field);
    }
}

TEST_F(RegistrationSheet, TwoVisitsTodayPrintOneOfThemWhole) {
    // With two visits today either may print, but the NIK must carry the same name, so no line
    // mixes the two visits.
    visit(QStringLiteral("7"), QStringLiteral("curdate()"), QStringLiteral("Ana"), QStringLiteral("NULL"));
    print(screen());
    ASSERT_EQ(printer.pagesPrinted(), 1);
    const QString name = textAt(18.26, 38.10);
    EXPECT_TRUE(name == QStringLiteral("Ani") || name == QStringLiteral("Ana")) << name.toStdString();
    EXPECT_EQ(textAt(18.26, 29.63), QStringLiteral("3201-") + name);
}

// The patient's index reaches the statements as a value, whatever it holds.
TEST_F(RegistrationSheet, PatientIndexWithQuotesIsAValueNotSql) {
    struct Case {
        const char* name;
        QString index;
        QString printedName;
    };
    const Case cases[] = {
        {"quotes and backslash", QStringLiteral("a\"b'c\\d"), QStringLiteral("Dewi")},
        {"always-true condition", QStringLiteral("x\" or \"1\"=\"1"), QString()},
    };
    // The '' and the doubled backslashes are SQL escapes, so the stored id equals the C++ text
    // a"b'c\d that visit() receives.
    db.exec(QStringLiteral("insert into patients (id, nama, education_id) values ('a\"b''c\\\\d','Dewi',2)"));
    visit(QStringLiteral("a\"b'c\\d"), QStringLiteral("curdate()"), QStringLiteral("Dewi"),
          QStringLiteral("2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        print(screen(Deliverable::Tandro, c.index));
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        EXPECT_EQ(textAt(18.26, 38.10), c.printedName);
        EXPECT_EQ(textAt(83.08, 48.68), c.printedName.isEmpty() ? QString() : QStringLiteral("2"));
    }
}

// The cloud and plain clients save the visit query to "resep.txt" before it
// runs; the registration editions save nothing.
TEST_F(RegistrationSheet, CloudAndPlainClientsSaveTheVisitQuery) {
    struct Case {
        Deliverable deliverable;
        bool saves;
    };
    const Case cases[] = {
        {Deliverable::Tandro, true},
        {Deliverable::TandroCloud, true},
        {Deliverable::TandroReg_u3_2024, false},
        {Deliverable::Kelvasi_u1_2024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        // The file is removed first, so its existence afterwards reflects only this print.
        QFile::remove(workPath(QStringLiteral("resep.txt")));
        TFLayarClient& s = screen(c.deliverable);
        print(s);
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        QFile trace(workPath(QStringLiteral("resep.txt")));
        ASSERT_EQ(trace.exists(), c.saves);
        if (!c.saves)
            continue;
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(trace.readAll()).trimmed();
        // The file must hold the same SQL the visit query ran, including the screen patient's
        // index in its where clause.
        EXPECT_EQ(text, app->frm_resepKosong->qry_resep->sql().trimmed());
        EXPECT_TRUE(text.contains(QStringLiteral("where a.patient_id=\"7\" and a.tanggal=(select "
                                                 "substring(now(),1,10))")))
            << text.toStdString();
    }
}

// Failures stop the printing: the message names the cause and no page comes out.
TEST_F(RegistrationSheet, FailuresAreReportedAndNothingIsPrinted) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        QString messageStart;
    };
    // hide renames a table to "gone" so queries on it fail, and restore renames it back. undo runs
    // straight after the print, so the next case finds every table again.
    const auto hide = [this](const char* table) {
        return
            [this, table] { db.exec(QStringLiteral("rename table %1 to gone").arg(QLatin1String(table))); };
    };
    const auto restore = [this](const char* table) {
        return
            [this, table] { db.exec(QStringLiteral("rename table gone to %1").arg(QLatin1String(table))); };
    };
    const QString traceFile = workPath(QStringLiteral("resep.txt"));
    const Case cases[] = {
        {"trace file cannot be written", [&] { QDir().mkdir(traceFile); }, [&] { QDir().rmdir(traceFile); },
         QStringLiteral("Cannot create file")},
        {"visit query fails", hide("hospitals"), restore("hospitals"), QStringLiteral("SQL Error: ")},
        {"education query fails", hide("patients"), restore("patients"), QStringLiteral("SQL Error: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        print(screen());
        c.undo();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Error);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(c.messageStart))
            << dialogs.messages[0].text.toStdString();
        // No page is counted in any failing case, so printing starts only after every step has
        // succeeded.
        EXPECT_EQ(printer.pagesPrinted(), 0);
    }
}

// A workstation without a default printer gets a message, not a crash.
TEST_F(RegistrationSheet, WithoutADefaultPrinterTheUserIsTold) {
    // The default printer look-up returns an empty name, and the print must end in one error
    // message.
    platform::DefaultPrinter none([] { return QString(); });
    platform::InstalledPrinter installed(none);
    print(screen());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Error);
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QStringLiteral("There is no default printer currently selected")))
        << dialogs.messages[0].text.toStdString();
}

// The footer lies beyond the bottom margin but still on the paper: the
// rendered page shows ink there.
TEST_F(RegistrationSheet, RenderedPageShowsTheFooterOnThePaper) {
    print(screen());
    ASSERT_EQ(printer.pagesPrinted(), 1);
    QImage image(printer.path());
    ASSERT_FALSE(image.isNull());
    // At 300 dpi a millimetre is 300 / 25.4 ≈ 11.81 px, so the page is about 1453 by 2100 pixels.
    const double pxPerMm = 300 / 25.4;
    EXPECT_NEAR(image.width(), 123.03 * pxPerMm, 1);
    EXPECT_NEAR(image.height(), 177.8 * pxPerMm, 1);
    // "Rs" at 57.68 / 160.60 from the band, 12.7 mm in from the paper's edges.
    const QRect rs(qRound((12.7 + 57.68) * pxPerMm), qRound((12.7 + 160.60) * pxPerMm), qRound(4 * pxPerMm),
                   qRound(3 * pxPerMm));
    int ink = 0;
    for (int y = rs.top(); y <= rs.bottom(); ++y)
        for (int x = rs.left(); x <= rs.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 10);
}

} // namespace
