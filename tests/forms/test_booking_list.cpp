/*
 * Tests the booking list form. Each test opens it through the fixture's openList, optionally for
 * one deliverable, then checks its grid, its count label, the fields a row click copies into the
 * list and into the app's frm_RegInbox, and the dialogs recorder's messages. The expectations show
 * the data the tests rely on: bookings 1 to 4 today, with the desk channel holding 1 to 3, and one
 * booking for Dodi tomorrow.
 */
#include "booking_fixture.h"
#include "core/U_modul.h"

#include <functional>

using core::Deliverable;

namespace {

class BookingList : public booking_testing::BookingFixture {};

// Opening lists the day's bookings by booking number; the registration builds
// list the desk channel only, the cloud and plain clients every channel.
TEST_F(BookingList, OpeningListsTodaysBookingsOfTheEditionsChannels) {
    // Pairs a deliverable with the booking numbers its listing must show, in order.
    struct Case {
        Deliverable deliverable;
        QStringList bookings;
    };
    const Case cases[] = {
        {Deliverable::TandroReg_2023, {"1", "2", "3"}},
        {Deliverable::TandroReg_u3_2024, {"1", "2", "3"}},
        {Deliverable::TandroCloud, {"1", "2", "3", "4"}},
        {Deliverable::Tandro, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        // The executable name tags each failure, so a failing deliverable can be told apart inside
        // the loop.
        SCOPED_TRACE(core::traitsOf(c.deliverable).executableName.toStdString());
        TFrm_daftar_pasien& list = openList(c.deliverable);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Daftar Pasien"));
        EXPECT_EQ(list.dtp1->date(), QDate::currentDate());
        EXPECT_EQ(listed(list), c.bookings);
        // The count label carries the number of listed rows, for example "3" for the desk
        // channel's bookings and "4" for the others.
        EXPECT_EQ(list.lbl_hitung_pasien_daftarsms->text(), QString::number(c.bookings.size()));
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(BookingList, ChangingTheDayListsThatDaysBookingsAndAnEmptyDayCountsZero) {
    TFrm_daftar_pasien& list = openList();
    // Only the date picker is changed and no button is pressed, so the listing must reload on the
    // date change alone.
    list.dtp1->setDate(QDate::fromString(tomorrow, Qt::ISODate));
    EXPECT_EQ(listed(list), QStringList{QStringLiteral("1")});
    EXPECT_EQ(list.Bookings->value(0, QStringLiteral("nama")), QStringLiteral("Dodi"));
    EXPECT_EQ(list.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("1"));

    // Thirty days after tomorrow has no bookings, and the label must then read "0" rather than
    // stay empty.
    list.dtp1->setDate(QDate::fromString(tomorrow, Qt::ISODate).addDays(30));
    EXPECT_TRUE(listed(list).isEmpty());
    EXPECT_EQ(list.lbl_hitung_pasien_daftarsms->text(), QStringLiteral("0"));
}

// The grid numbers its rows and shows the visit day in the short date format.
TEST_F(BookingList, GridNumbersRowsAndShowsTheVisitDayAsAShortDate) {
    TFrm_daftar_pasien& list = openList();
    // The dataset model gives the column titles and each cell's text as the grid formats it.
    const platform::DatasetModel& m = *list.dbgrd_daftar->datasetModel();
    QStringList titles;
    for (const auto& column : m.columns())
        titles << column.title;
    EXPECT_EQ(titles, (QStringList{"No", "No Antrian", "No Index Pasien", "Nama Pasien", "No HP",
                                   "TGL Kunjungan", "Poli"}));
    // The ISO day is rewritten as zero-padded day/month/year with slashes, the way the grid shows
    // the visit day.
    const QString shortToday = QDate::fromString(today, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    // Column 0 is the row number, not the booking number: rows 0 and 2 show "1" and "3".
    EXPECT_EQ(m.text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(m.text(2, 0), QStringLiteral("3"));
    EXPECT_EQ(m.text(1, 3), QStringLiteral("Budi Santoso"));
    EXPECT_EQ(m.text(1, 5), shortToday);
}

// A row click selects the booking and prepares the inbox's visit fields;
// "Kirim SMS" copies the booking only.
TEST_F(BookingList, RowClickSelectsTheBookingAndPreparesTheInbox) {
    TFrm_daftar_pasien& list = openList();
    clickBooking(list, QStringLiteral("2"));
    const QString shortToday = QDate::fromString(today, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    // The edt_ members are compared directly as strings.
    EXPECT_EQ(list.edt_no, QStringLiteral("2"));
    EXPECT_EQ(list.edt_noindex, QStringLiteral("P0002"));
    EXPECT_EQ(list.edt_nama, QStringLiteral("Budi Santoso"));
    EXPECT_EQ(list.edt_nohp, QStringLiteral("0812"));
    EXPECT_EQ(list.edt_tglkunjungan, shortToday);
    EXPECT_EQ(list.edt_tgldaftar, shortToday);
    EXPECT_EQ(list.edt_poli, QStringLiteral("poli umum"));
    EXPECT_EQ(list.lbl_no_online, QStringLiteral("2"));
    const Tfrm_RegInbox& inbox = *app->frm_RegInbox;
    EXPECT_EQ(inbox.edt_nohpinbox->text(), QStringLiteral("0812"));
    EXPECT_EQ(inbox.tgl_smsinbox->date(), QDate::fromString(today, Qt::ISODate));
    EXPECT_EQ(inbox.tgl_kunjunganinbox->date(), QDate::fromString(today, Qt::ISODate));
    // The clinic name reaches the inbox in upper case: "poli umum" becomes "POLI UMUM".
    EXPECT_EQ(inbox.lbl_poli->text(), QStringLiteral("POLI UMUM"));

    // "Kirim SMS" on another booking: the copy, without the index, the booking number and the inbox.
    list.Bookings->moveTo(0);
    list.KirimSMS1->trigger();
    // Row 0 holds booking 1, so its number, name and clinic replace booking 2's.
    EXPECT_EQ(list.edt_no, QStringLiteral("1"));
    EXPECT_EQ(list.edt_nama, QStringLiteral("Ani Lestari"));
    EXPECT_EQ(list.edt_poli, QStringLiteral("Poli Gigi"));
    EXPECT_EQ(list.edt_noindex, QStringLiteral("P0002"));
    EXPECT_EQ(list.lbl_no_online, QStringLiteral("2"));
    EXPECT_EQ(inbox.lbl_poli->text(), QStringLiteral("POLI UMUM"));
    EXPECT_EQ(inbox.edt_nohpinbox->text(), QStringLiteral("0812"));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A booking row without a visit day cannot give the inbox its dates: the
// click stops with the conversion error after the booking was copied.
TEST_F(BookingList, RowClickOnABookingWithoutVisitDayStopsWithAConversionError) {
    TFrm_daftar_pasien& list = openList();
    clickBooking(list, QStringLiteral("1"));
    // Keeps the inbox's visit day from booking 1's click, to show that the failing click leaves it
    // alone.
    const QDate before = app->frm_RegInbox->tgl_kunjunganinbox->date();
    // Replaces the list's rows with one booking whose visit day is NULL.
    list.Bookings->openWith(
        QStringLiteral("select '9' as antrian, 'P9' as patient_id, 'Eko' as nama, '0819' as "
                       "no_hp, NULL as tgl_kunjungan, 'Poli Umum' as poli"));
    // Clears the recorder, so only the click's own messages are counted.
    dialogs.clear();
    list.dbgrd_daftar->rowClicked(0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Error);
    // The NULL visit day reaches the date conversion as an empty string, which is why the message
    // quotes an empty value.
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("'' is not a valid date"));
    EXPECT_EQ(list.edt_nama, QStringLiteral("Eko"));
    EXPECT_EQ(list.lbl_no_online, QStringLiteral("9"));
    // The phone number reaches the inbox before the conversion fails. The clinic label is set
    // after it, so it keeps booking 1's "POLI GIGI".
    EXPECT_EQ(app->frm_RegInbox->edt_nohpinbox->text(), QStringLiteral("0819"));
    EXPECT_EQ(app->frm_RegInbox->tgl_kunjunganinbox->date(), before);
    EXPECT_EQ(app->frm_RegInbox->lbl_poli->text(), QStringLiteral("POLI GIGI"));
}

TEST_F(BookingList, KeluarClosesTheListAndThePatientView) {
    TFrm_daftar_pasien& list = openList();
    // Opens the patient view first, so the test can see Keluar close it.
    app->Modul1->TampilanPasien->open();
    ASSERT_TRUE(app->Modul1->TampilanPasien->active());
    list.btn_keluar_daftar->click();
    EXPECT_FALSE(app->Modul1->TampilanPasien->active());
    EXPECT_FALSE(list.isShowing());
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
