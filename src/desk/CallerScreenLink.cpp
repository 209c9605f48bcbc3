/*
 * Adapts TFLayarClient to core::CallerScreen, so forms below the screen reach it without depending
 * on its class. Each override forwards to a member of the screen, reading its labels and
 * DisplayNomor or setting lbl1, Edit2 and Edit3. The link is a QObject child of the screen and is
 * deleted with it. linkCallerScreen makes a new link on every call.
 */
#include "desk/CallerScreenLink.h"
#include "desk/ULayarClient.h"

namespace desk {

namespace {

// Hands the screen's fields and hidden buttons to the forms it opens.
class CallerScreenLink final : public QObject, public core::CallerScreen {
public:
    explicit CallerScreenLink(TFLayarClient& screen) : QObject(&screen), s(screen) {}

    void btn_refreshClick() override { s.btn_refreshClick(); }
    void btn6Click() override { s.btn6Click(); }
    void recodeWithinSave() override { s.recodeWithinSave(); }
    QString lbl_date() const override { return s.lbl_date; }
    QString DisplayNomor() const override { return s.DisplayNomor->text(); }
    QString lbl_NoIndexPasien() const override { return s.lbl_NoIndexPasien; }
    QString Lbl_tanggal() const override { return s.Lbl_tanggal; }
    QString LblJam() const override { return s.LblJam; }
    void setLbl1(const QString& code) override { s.lbl1 = code; }
    // Stores the address and port text as given; setDisplayServerFields has already appended "09"
    // to the port.
    void setDisplayServer(const QString& address, const QString& port) override {
        s.Edit2 = address;
        s.Edit3 = port;
    }

private:
    // The reference stays valid for the link's whole life, because the link is the screen's child
    // and dies with it.
    TFLayarClient& s;
};

} // namespace

core::CallerScreen* linkCallerScreen(TFLayarClient& screen) {
    return new CallerScreenLink(screen);
}

} // namespace desk
