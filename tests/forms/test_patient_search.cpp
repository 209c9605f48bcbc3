#include "booking_fixture.h"

#include <functional>

using core::Deliverable;

namespace {

class PatientSearch : public booking_testing::BookingFixture {
protected:
    // Ids of the patients the result list holds.
    QStringList found() const {
        QStringList ids;
        const platform::Query& q = *app->FormHasilCari->CariPasien;
        for (int row = 0; row < q.recordCount(); ++row)
            ids << q.value(row, QStringLiteral("id"));
        return ids;
    }
    // A modal step for the search prompt: optionally a new text, then a button.
    static std::function<int(platform::FormBase&)> prompt(std::optional<QString> text, bool ok) {
        return [text, ok](platform::FormBase& f) {
            auto& cari = static_cast<TFormCari&>(f);
            if (text)
                cari.Edit1->setText(*text);
            (ok ? cari.OK : cari.Batal)->click();
            return platform::mrNone;
        };
    }
};

// "Cari Index" asks with the booking's name (the cloud and plain clients with
// its patient id), searches ids and names for the text anywhere and shows the
// result list for the booking.
TEST_F(PatientSearch, CariIndexSearchesIdsAndNamesForTheText) {
    struct Case {
        const char* name;
        Deliverable deliverable;
        QString booking;
        std::optional<QString> typed;
        QString asked; // the prompt's text when it was shown
        QStringList found;
    };
    const Case cases[] = {
        {"name of the booking", Deliverable::TandroReg_2023, "2", {}, "BUDI SANTOSO", {"P0002"}},
        {"part of a name", Deliverable::TandroReg_2023, "2", "budi", "BUDI SANTOSO", {"P0002", "P0012"}},
        {"part of an id",
         Deliverable::TandroReg_2023,
         "2",
         "001",
         "BUDI SANTOSO",
         {"P0001", "P0012", "Q0001"}},
        {"name with a quote", Deliverable::TandroReg_2023, "3", {}, "O'NEIL", {"Q0001"}},
        {"cloud: patient id", Deliverable::TandroCloud, "1", {}, "P0001", {"P0001"}},
        {"plain: patient id", Deliverable::Tandro, "4", {}, "P0003", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_daftar_pasien& list = openList(c.deliverable);
        clickBooking(list, c.booking);
        dialogs.clear();
        QString asked;
        QStringList shownWith;
        QString inboxes;
        dialogs.modalSteps.push_back([&, c](platform::FormBase& f) {
            asked = static_cast<TFormCari&>(f).Edit1->text();
            return prompt(c.typed, true)(f);
        });
        dialogs.modalSteps.push_back([&](platform::FormBase&) {
            shownWith = found();
            inboxes = app->FormHasilCari->lbl_inboxes;
            return platform::mrNone;
        });
        list.btn_test_kirim_sms1->click();

        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(app->FormCari->windowTitle(), QStringLiteral("Mencari Pasien"));
        if (c.found.isEmpty()) {
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Tidak ada data yang cocok")});
            EXPECT_EQ(dialogs.shownForms, QStringList{QStringLiteral("FormCari")});
            EXPECT_EQ(app->FormHasilCari->lbl_inboxes, QStringLiteral("0"));
            dialogs.modalSteps.clear();
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(u'\n').toStdString();
            EXPECT_EQ(dialogs.shownForms, (QStringList{"FormCari", "FormHasilCari"}));
            EXPECT_EQ(shownWith, c.found);
            EXPECT_EQ(inboxes, QStringLiteral("1"));
        }
        // The search is closed once the result list is done.
        EXPECT_FALSE(app->FormHasilCari->CariPasien->active());
    }
}

TEST_F(PatientSearch, CariIndexStopsOnBatalAndOnAnEmptyText) {
    struct Case {
        const char* name;
        std::optional<QString> typed;
        bool ok;
        QStringList messages;
    };
    const Case cases[] = {
        {"Batal", {}, false, {}},
        {"empty text", QString(), true, {"Belum ada Nomer Index Pasien dimasukkan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_daftar_pasien& list = openList();
        clickBooking(list, QStringLiteral("2"));
        dialogs.clear();
        dialogs.modalSteps.push_back(prompt(c.typed, c.ok));
        list.btn_test_kirim_sms1Click();
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(dialogs.shownForms, QStringList{QStringLiteral("FormCari")});
        EXPECT_FALSE(app->FormHasilCari->CariPasien->active());
    }
}

TEST_F(PatientSearch, PromptShowsLettersInUpperCase) {
    makeApp();
    TFormCari& cari = *app->FormCari;
    cari.Edit1->setText(QStringLiteral("budi s"));
    EXPECT_EQ(cari.Edit1->text(), QStringLiteral("BUDI S"));
}

// The result list shows the search's columns; a card of one blank shows as "0"
// and the birth date in the short date format.
TEST_F(PatientSearch, ResultListShowsThePatientColumns) {
    TFrm_daftar_pasien& list = openList();
    clickBooking(list, QStringLiteral("1"));
    dialogs.modalSteps.push_back(prompt(QStringLiteral("P000"), true));
    QStringList titles;
    QStringList first, second;
    dialogs.modalSteps.push_back([&](platform::FormBase&) {
        const platform::DatasetModel& m = *app->FormHasilCari->DBGrid1->datasetModel();
        for (int c = 0; c < m.columnCount(); ++c) {
            titles << m.columns()[size_t(c)].title;
            first << m.text(0, c);
            second << m.text(1, c);
        }
        return platform::mrNone;
    });
    list.btn_test_kirim_sms1Click();
    EXPECT_EQ(titles, (QStringList{"ID Pasien", "Nama Pasien", "No HP", "Jenis Rutin", "Tanggal Rutin",
                                   "Alamat Pasien", "Jenis Kelamin", "No Kartu", "Nama KK", "Tanggal Lahir",
                                   "Jenis Pasien"}));
    EXPECT_EQ(first, (QStringList{"P0001", "Ani Lestari", "0813", "Prolanis", "12", "Jl. Mawar", "P",
                                  "0001234", "Joko", "05/04/1990", "BPJS"}));
    EXPECT_EQ(second, (QStringList{"P0002", "Budi Santoso", "0812", "", "", "Jl. Melati", "L", "0",
                                   "Budi Santoso", "31/12/1985", "UMUM"}));
}

// "Daftarkan/Edit pasien" hands the row to the registration inbox and shows it.
TEST_F(PatientSearch, HandOverFillsTheInboxAndShowsIt) {
    TFrm_daftar_pasien& list = openList();
    clickBooking(list, QStringLiteral("1"));
    dialogs.modalSteps.push_back(prompt(QStringLiteral("ANI"), true));
    dialogs.modalSteps.push_back([](platform::FormBase& f) {
        auto& hasil = static_cast<TFormHasilCari&>(f);
        hasil.CariPasien->moveTo(0);
        hasil.BitBtn2->click();
        return platform::mrNone;
    });
    list.btn_test_kirim_sms1Click();

    // The only message is the inbox's own request to check the booked clinic.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Poli Tujuaan Nama Pasien ANI LESTARI Adalah POLI GIGI\r\n"
                                                          "Silahkan Periksa Kembali Poli Tujuan")});
    EXPECT_EQ(dialogs.shownForms, (QStringList{"FormCari", "FormHasilCari", "frm_RegInbox"}));
    const Tfrm_RegInbox& inbox = *app->frm_RegInbox;
    EXPECT_EQ(app->FormHasilCari->Edit3, QStringLiteral("05/04/1990"));
    EXPECT_EQ(inbox.edt_noindexinbox->text(), QStringLiteral("P0001"));
    EXPECT_EQ(inbox.edt_nobpjsinbox->text(), QStringLiteral("0001234"));
    EXPECT_EQ(inbox.edt_namakkinbox->text(), QStringLiteral("Joko"));
    EXPECT_EQ(inbox.edt_namapasieninbox->text(), QStringLiteral("Ani Lestari"));
    EXPECT_EQ(inbox.edt_jeniskelamininbox->text(), QStringLiteral("P"));
    EXPECT_EQ(inbox.tgl_lahirinbox->date(), QDate(1990, 4, 5));
    EXPECT_EQ(inbox.edt_namajenispasien->text(), QStringLiteral("BPJS"));
    // The booking's visit fields came from the row click.
    EXPECT_EQ(inbox.lbl_poli->text(), QStringLiteral("POLI GIGI"));
}

// A patient without a recorded birth date cannot be handed over: the
// conversion error stops it before the inbox is shown.
TEST_F(PatientSearch, HandOverOfAPatientWithoutBirthDateStopsWithAConversionError) {
    TFrm_daftar_pasien& list = openList();
    clickBooking(list, QStringLiteral("2"));
    dialogs.modalSteps.push_back(prompt(QStringLiteral("BUDIMAN"), true));
    dialogs.modalSteps.push_back([](platform::FormBase& f) {
        static_cast<TFormHasilCari&>(f).Edit1->trigger();
        return platform::mrNone;
    });
    list.btn_test_kirim_sms1Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("'0000-00-00' is not a valid date"));
    EXPECT_EQ(dialogs.shownForms, (QStringList{"FormCari", "FormHasilCari"}));
    EXPECT_EQ(app->frm_RegInbox->edt_noindexinbox->text(), QStringLiteral("P0012"));
    EXPECT_TRUE(app->frm_RegInbox->edt_namajenispasien->text().isEmpty());
}

// Opened for no booking, the hand-over puts the row's id and name into the list's own fields.
TEST_F(PatientSearch, HandOverWithoutABookingFillsTheListsFields) {
    makeApp();
    TFormHasilCari& hasil = *app->FormHasilCari;
    hasil.Edit2->setText(QStringLiteral("santoso"));
    hasil.SpeedButton1Click();
    ASSERT_EQ(found(), QStringList{QStringLiteral("P0002")});
    hasil.BitBtn2Click();
    EXPECT_EQ(hasil.Edit, QStringLiteral("P0002"));
    EXPECT_EQ(hasil.Edit2->text(), QStringLiteral("Budi Santoso"));
    EXPECT_TRUE(dialogs.shownForms.isEmpty());

    hasil.lbl_inboxes = QStringLiteral("x");
    hasil.Edit = QString();
    hasil.BitBtn2Click();
    EXPECT_TRUE(hasil.Edit.isEmpty());
    EXPECT_TRUE(dialogs.shownForms.isEmpty());
}

// "Refresh/Cari" (also Enter in its edit) searches ids and names for the edit's
// text; a double click takes the row's id; "Keluar" ends the booking's search.
TEST_F(PatientSearch, RefreshSearchesByTheEditsTextAndKeluarEndsTheBookingsSearch) {
    makeApp();
    TFormHasilCari& hasil = *app->FormHasilCari;
    hasil.Edit2->setText(QStringLiteral("Q00"));
    hasil.SpeedButton1->click();
    EXPECT_EQ(found(), QStringList{QStringLiteral("Q0001")});
    hasil.Edit2->setText(QStringLiteral("o'neil"));
    emit hasil.Edit2->returnPressed();
    EXPECT_EQ(found(), QStringList{QStringLiteral("Q0001")});
    hasil.Edit2->setText(QStringLiteral("lestari"));
    hasil.SpeedButton1Click();
    EXPECT_EQ(found(), QStringList{QStringLiteral("P0001")});

    hasil.DBGrid1->rowDoubleClicked(0);
    EXPECT_EQ(hasil.Edit, QStringLiteral("P0001"));

    hasil.lbl_inboxes = QStringLiteral("1");
    hasil.BitBtn1->click();
    EXPECT_EQ(hasil.lbl_inboxes, QStringLiteral("0"));
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
