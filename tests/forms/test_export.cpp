#include "forms/GridExport.h"
#include "report_fixture.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const char* const kHead =
    "<!DOCTYPE HTML>\r\n<html>\r\n<head>\r\n"
    "<meta http-equiv=\"content-type\" content=\"text/html\" />\r\n"
    "<meta name=\"author\" content=\"Antrian Puskesmas\" />\r\n"
    "<meta name=\"title\" content=\"Daftar Rincian Pasien\" />\r\n"
    "<title>Daftar Rincian Pasien</title>\r\n"
    "<style type=\"text/css\">\r\n  table\r\n  {\r\n    border-collapse: collapse;\r\n  }\r\n\r\n"
    "  table, td, th\r\n  {\r\n    border: 1px solid black;\r\n    padding: 3px;\r\n  }\r\n"
    "</style>\r\n</head>\r\n<body>\r\n<table>\r\n";
const char* const kTail = "</table>\r\n</body>\r\n</html>\r\n";

// The file is the fixed head, a header row without its closing tag, one row
// per record with every field of the dataset, and the fixed tail; texts are
// escaped and written in the single-byte code page.
class GridHtml : public ::testing::Test {
protected:
    testing_support::TestDatabase db;
    QTemporaryDir dir;
    platform::Query query{&db.admin()};
    platform::DataGrid grid;
};

TEST_F(GridHtml, WritesEveryFieldOfEveryRecordEscapedInTheSingleByteCodePage) {
    query.setSql(QStringLiteral("select 'Ani & <b>' as `Nama <Pasien>`, 'Jos\u00e9' as kode union all "
                                "select 'Budi', 'B002'"));
    query.open();
    // The grid shows one column only: the file still carries every field.
    grid.setDataset(&query, {{QStringLiteral("kode"), QStringLiteral("Kode")}});
    const QString path = dir.filePath(QStringLiteral("daftar.xls"));

    EXPECT_EQ(forms::WriteGridAsHtml(grid, path), 0);
    const QByteArray expected = QByteArray(kHead) +
                                "<tr>\r\n<th>Nama &lt;Pasien&gt;</th>\r\n<th>kode</th>\r\n"
                                "<tr>\r\n<td>Ani &amp; &lt;b&gt;</td>\r\n<td>Jos\xe9</td>\r\n</tr>\r\n"
                                "<tr>\r\n<td>Budi</td>\r\n<td>B002</td>\r\n</tr>\r\n" +
                                kTail;
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(query.recNo(), 1);
}

TEST_F(GridHtml, AnEmptyDatasetGivesTheHeaderRowOnlyAndAnUnwritableFileGivesMinusOne) {
    query.setSql(QStringLiteral("select 'x' as a, 'y' as b from dual where 1=0"));
    query.open();
    grid.setDataset(&query, {});
    const QString path = dir.filePath(QStringLiteral("kosong"));
    EXPECT_EQ(forms::SaveGridAsXls(grid, path), 0);
    EXPECT_EQ(readAll(path), QByteArray(kHead) + "<tr>\r\n<th>a</th>\r\n<th>b</th>\r\n" + kTail);

    EXPECT_EQ(forms::SaveGridAsXls(grid, dir.filePath(QStringLiteral("missing/folder/x.xls"))), -1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

class ReportExport : public report_testing::ReportFixture {};

// "Export Excel": the chosen name gets ".xls" when it has no extension, an
// existing file is replaced only after Yes, and the file is opened when asked.
TEST_F(ReportExport, ExportWritesTheChosenFileAndOpensItWhenAsked) {
    struct Case {
        const char* name;
        QString chosen;  // relative to the work folder; empty: cancelled
        QString written; // the file that gets the report
        bool exists;     // the file is there before the export
        int answer;      // to the overwrite question
        bool open;       // "Buka File Excel"
        bool replaced;
    };
    const Case cases[] = {
        {"no extension", "laporan", "laporan.xls", false, platform::mrYes, false, true},
        {"other extension", "laporan.html", "laporan.html", false, platform::mrYes, true, true},
        {"open after export", "laporan.xls", "laporan.xls", false, platform::mrYes, true, true},
        {"overwrite: Yes", "laporan", "laporan.xls", true, platform::mrYes, true, true},
        {"overwrite: No", "laporan", "laporan.xls", true, platform::mrNo, true, false},
        {"overwrite: Cancel", "laporan.xls", "laporan.xls", true, platform::mrCancel, false, false},
        {"cancelled", "", "laporan.xls", false, platform::mrYes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_daftar_rincian_pasien& report = openReport();
        const QString target = workPath(c.written);
        QFile::remove(target);
        if (c.exists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("lama");
        }
        report.chk1->setChecked(c.open);
        dialogs.clear();
        dialogs.openedDocuments.clear();
        dialogs.saveAnswer = c.chosen.isEmpty() ? QString() : workPath(c.chosen);
        dialogs.answers = {c.answer};
        report.btn_test_kirim_sms1->click();
        dialogs.answers.clear();

        if (c.exists) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text,
                      QStringLiteral("File %1 sudah ada. Timpa?").arg(QFileInfo(target).absoluteFilePath()));
            EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Confirmation);
            EXPECT_EQ(dialogs.messages[0].buttons, platform::Yes | platform::No | platform::Cancel);
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
        }
        const QByteArray content = readAll(target);
        if (c.replaced) {
            EXPECT_TRUE(content.startsWith(kHead));
            EXPECT_TRUE(content.contains("<td>Ani &amp; Co</td>")) << content.toStdString();
            EXPECT_EQ(content.count("<tr>"), 6); // the header row and five report rows
            EXPECT_TRUE(content.contains("<th>PanggilPendaftaran</th>\r\n<th>Pelayanan Pendaftaran</th>"));
            EXPECT_EQ(dialogs.openedDocuments, c.open ? QStringList{target} : QStringList{});
        } else {
            EXPECT_EQ(content, c.exists ? QByteArray("lama") : QByteArray());
            EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
        }
    }
}

// The file carries the report's fields under their names, the dates and
// durations as the grid shows them, and no row-number column.
TEST_F(ReportExport, FileCarriesTheReportFieldsAsTheGridShowsThem) {
    for (core::Deliverable deliverable :
         {core::Deliverable::TandroReg_u3_2024, core::Deliverable::TandroReg_2023}) {
        SCOPED_TRACE(core::traitsOf(deliverable).executableName.toStdString());
        TFrm_daftar_rincian_pasien& report = openReport(deliverable);
        dialogs.saveAnswer = workPath(QStringLiteral("rincian.xls"));
        QFile::remove(dialogs.saveAnswer);
        report.btn_test_kirim_sms1Click();
        const QString content = QString::fromLatin1(readAll(dialogs.saveAnswer));
        const QStringList lines = content.split(QStringLiteral("\r\n"));
        const int header = int(lines.indexOf(QStringLiteral("<tr>")));
        ASSERT_GT(header, 0);
        QStringList names = report.exportFields().names;
        for (QString& n : names)
            n = QStringLiteral("<th>") + n + QStringLiteral("</th>");
        EXPECT_EQ(lines.mid(header + 1, 20), names);
        EXPECT_EQ(
            lines.mid(header + 21, 7),
            (QStringList{"<tr>", "<td>" + shortDay(today) + "</td>", "<td>Ani &amp; Co</td>", "<td>UMUM</td>",
                         "<td>Poli Umum</td>", "<td>08:00:00</td>", "<td>00.05.00</td>"}));
        EXPECT_EQ(report.Rincian->recNo(), report.Rincian->recordCount() - 1);
    }
}

// A file that cannot be written ends the export silently and opens nothing.
TEST_F(ReportExport, AnUnwritableFileEndsTheExportSilently) {
    TFrm_daftar_rincian_pasien& report = openReport();
    report.chk1->setChecked(true);
    dialogs.saveAnswer = workPath(QStringLiteral("tidak/ada/laporan.xls"));
    dialogs.clear();
    report.btn_test_kirim_sms1Click();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.openedDocuments.isEmpty());
}

} // namespace

namespace {

// Letters outside the single-byte code page reach the file as "?", as a
// single-byte conversion writes them, and never as the control byte 0x1A
// that spreadsheet programs drop.
TEST_F(ReportExport, LettersOutsideTheCodePageBecomeQuestionMarks) {
    struct Case {
        const char* name; // UTF-8
        QByteArray cell;  // bytes in the file
    };
    const Case cases[] = {
        {"\xC5\x9E"
         "ahin \xC3\x9Cnal",
         "<td>?ahin \xDCnal</td>"},
        {"Nguy\xE1\xBB\x85n \xE2\x82\xAC", "<td>Nguy?n \x80</td>"},
        {"Ani \xF0\x9F\x98\x80", "<td>Ani ?</td>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("UPDATE visits SET nama='%1' WHERE id=1").arg(QString::fromUtf8(c.name)));
        TFrm_daftar_rincian_pasien& report = openReport();
        dialogs.saveAnswer = workPath(QStringLiteral("rincian.xls"));
        QFile::remove(dialogs.saveAnswer);
        report.btn_test_kirim_sms1->click();
        const QByteArray content = readAll(dialogs.saveAnswer);
        EXPECT_TRUE(content.contains(c.cell)) << content.toStdString();
        EXPECT_FALSE(content.contains('\x1a'));
    }
}

} // namespace
