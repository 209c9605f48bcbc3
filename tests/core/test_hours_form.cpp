/*
 * Tests the form that edits clinic opening hours and holidays. The fixture inserts two units, an
 * hours row for unit 1 and one for unit 77, which has no unit row, and a holiday flagged Sudah. It
 * then builds the app and shows the form so its tables load. The tests change cells through the
 * grids' models and then post or cancel through the row editors. They check both the dataset and
 * the database, since nothing is stored until post.
 */
#include "core/App.h"
#include "core/Unit2.h"
#include "core/uSettingJam.h"
#include "support/AppFixture.h"

namespace {

class HoursForm : public testing_support::AppFixture {
protected:
    void SetUp() override {
        // The rows go in before makeApp and FormShow, so the form's first load contains them.
        db.exec(QStringLiteral(
            "insert into units (id, unit, aktif) values ('1','Poli Umum','1'),('2','Poli Gigi','1')"));
        db.exec(QStringLiteral("insert into finger_waktu (UnitID, JamBuka, JamTutup) values "
                               "('1','07:30:00','12:00:00'),('77','08:00:00','11:00:00')"));
        db.exec(QStringLiteral("insert into finger_libur (id, Tanggal, Keterangan, flag) values "
                               "(1,'2026-12-25','Natal','Sudah')"));
        makeApp();
        form().FormShow();
    }
    Tfrm_settingjam& form() { return *app->frm_settingjam; }
    // Scans the query's records in order and returns the first row whose field equals the value,
    // or -1 when no record matches.
    int rowOf(platform::Query* q, const QString& field, const QString& value) {
        for (int i = 0; i < q->recordCount(); ++i)
            if (q->value(i, field) == value)
                return i;
        return -1;
    }
};

TEST_F(HoursForm, ClinicNameIsLookedUpAndEmptyWhenNoUnitMatches) {
    EXPECT_EQ(form().clinicName(rowOf(form().ZTable1, QStringLiteral("UnitID"), QStringLiteral("1"))),
              QStringLiteral("Poli Umum"));
    // Unit 77 has opening hours but no unit row, so the looked-up name is an empty string.
    EXPECT_EQ(form().clinicName(rowOf(form().ZTable1, QStringLiteral("UnitID"), QStringLiteral("77"))),
              QString());
}

TEST_F(HoursForm, EditingAHolidayEmptiesItsNoteAndMarksItBelum) {
    const int row = rowOf(form().ZTable3, QStringLiteral("id"), QStringLiteral("1"));
    // Starting an edit on a stored holiday clears its note in the dataset at once; the database
    // keeps the old note until post.
    form().ZTable3AfterEdit(row);
    EXPECT_EQ(form().ZTable3->value(row, QStringLiteral("Keterangan")), QString());
    // Column 1 of the holiday grid is the date.
    form().DBGrid2->datasetModel()->setData(form().DBGrid2->model()->index(row, 1),
                                            QStringLiteral("2026-12-26"), Qt::EditRole);
    // Still in edit mode: nothing stored yet.
    EXPECT_EQ(db.scalar(QStringLiteral("select Keterangan from finger_libur where id=1")),
              QStringLiteral("Natal"));
    form().holidaysEditor->post(row);
    // Post writes the new date with the cleared note and sets the flag to Belum, replacing Sudah.
    EXPECT_EQ(db.rows(QStringLiteral("select Tanggal, Keterangan, flag from finger_libur where id=1")),
              QStringList{QStringLiteral("2026-12-26||Belum")});
}

TEST_F(HoursForm, TypingANoteAfterTheEditStartKeepsWhatWasTyped) {
    const int row = rowOf(form().ZTable3, QStringLiteral("id"), QStringLiteral("1"));
    form().ZTable3AfterEdit(row);
    form().DBGrid2->datasetModel()->setData(form().DBGrid2->model()->index(row, 2),
                                            QStringLiteral("Hari Natal"), Qt::EditRole);
    // A second edit start on the same row must not clear the note again; otherwise the text typed
    // in column 2 would be lost.
    form().ZTable3AfterEdit(row); // another cell of the same row: still the same edit
    form().holidaysEditor->post(row);
    EXPECT_EQ(db.rows(QStringLiteral("select Keterangan, flag from finger_libur where id=1")),
              QStringList{QStringLiteral("Hari Natal|Belum")});
}

TEST_F(HoursForm, InsertedHolidayIsNotMarkedAndCancelRestoresARow) {
    const int added = form().holidaysEditor->appendRow();
    auto* model = form().DBGrid2->datasetModel();
    model->setData(model->index(added, 1), QStringLiteral("2027-01-01"), Qt::EditRole);
    model->setData(model->index(added, 2), QStringLiteral("Tahun Baru"), Qt::EditRole);
    // An appended row is an insert, not an edit of a stored holiday, so its note stays.
    form().ZTable3AfterEdit(added); // inserting is not editing: the note stays
    form().holidaysEditor->post(added);
    EXPECT_EQ(db.rows(QStringLiteral("select Keterangan from finger_libur where Tanggal='2027-01-01'")),
              QStringList{QStringLiteral("Tahun Baru")});
    // After post, the new row carries the id the database gave it.
    EXPECT_FALSE(form().ZTable3->value(added, QStringLiteral("id")).isEmpty());

    const int row = rowOf(form().ZTable3, QStringLiteral("id"), QStringLiteral("1"));
    form().ZTable3AfterEdit(row);
    // Cancelling the edit restores the note that the edit start cleared.
    form().holidaysEditor->cancelEdit(row);
    EXPECT_EQ(form().ZTable3->value(row, QStringLiteral("Keterangan")), QStringLiteral("Natal"));
}

TEST_F(HoursForm, HoursAreEditedInPlaceWithHostileText) {
    const int row = rowOf(form().ZTable1, QStringLiteral("UnitID"), QStringLiteral("1"));
    // Column 2 of the hours grid is JamBuka, the opening time.
    form().DBGrid1->datasetModel()->setData(form().DBGrid1->model()->index(row, 2),
                                            QStringLiteral("08:00:00"), Qt::EditRole);
    form().hoursEditor->post(row);
    EXPECT_EQ(db.scalar(QStringLiteral("select JamBuka from finger_waktu where UnitID='1'")),
              QStringLiteral("08:00:00"));
    const int holiday = rowOf(form().ZTable3, QStringLiteral("id"), QStringLiteral("1"));
    // The note mixes a single quote, double quotes and a backslash. It must come back character
    // for character, so post has to store it without breaking the statement.
    form().holidaysEditor->setPending(holiday, QStringLiteral("Keterangan"), QStringLiteral("it's \"x\"\\"));
    form().holidaysEditor->post(holiday);
    EXPECT_EQ(db.scalar(QStringLiteral("select Keterangan from finger_libur where id=1")),
              QStringLiteral("it's \"x\"\\"));
}

TEST_F(HoursForm, KeluarClosesBothForms) {
    // Each modal step runs when the next form is shown modally. This one opens the hours form from
    // inside the settings form, so the second step runs while both are open.
    dialogs.modalSteps.push_back([this](platform::FormBase&) {
        app->Form2->SpeedButton1Click(); // hours form, modal inside the settings form
        return platform::mrNone;
    });
    dialogs.modalSteps.push_back([this](platform::FormBase&) {
        EXPECT_TRUE(app->Form2->isShowing());
        // Clicking Keluar on the hours form must close the hours form and then the settings form
        // that opened it.
        form().SpeedButton1->click();
        EXPECT_FALSE(form().isShowing());
        EXPECT_FALSE(app->Form2->isShowing());
        return platform::mrNone;
    });
    dialogs.showModal(*app->Form2);
    // shownForms records the order of modal shows, settings form first and then the hours form
    // inside it.
    EXPECT_EQ(dialogs.shownForms, (QStringList{QStringLiteral("Form2"), QStringLiteral("frm_settingjam")}));
}

} // namespace
