// The machine's status screen, and the screen as its check-in sees it.
#include "core/App.h"
#include "desk/ULayarClient.h"
#include "desk/UnattendedCheckIn.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The box layout that holds a widget, searched from a root layout down.
QBoxLayout* boxHolding(QLayout* root, QWidget* widget) {
    // A null root, as for an item that holds a widget or spacer rather than a layout, ends that
    // branch of the search.
    if (!root)
        return nullptr;
    // Only a box layout that holds the widget directly matches, since indexOf gives -1 otherwise;
    // nested layouts are searched depth first, and the first match in item order wins.
    if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < root->count(); ++i)
        if (QBoxLayout* found = boxHolding(root->itemAt(i)->layout(), widget))
            return found;
    // No box layout holds the widget, so the caller skips its insertions.
    return nullptr;
}

// The caller screen as its check-in sees it: the working date, two labels
// and the list reload.
class ScreenOfCheckIn final : public QObject, public desk::CheckInScreen {
public:
    // Parented to the screen, the adapter is deleted with it; it keeps no state of its own and
    // only forwards to the screen's fields.
    explicit ScreenOfCheckIn(TFLayarClient& screen) : QObject(&screen), s(screen) {}

    QString workingDate() const override { return s.lbl_date; }
    void showCheckInStatus(const QString& text) override { s.Label13->setText(text); }
    QString visitDayFlag() const override { return s.Label16->text(); }
    void setVisitDayFlag(const QString& flag) override { s.Label16->setText(flag); }
    // Reloading goes through the refresh button's slot, which still runs when that button is
    // hidden on the machine screen.
    void refreshLists() override { s.btn_refreshClick(); }

private:
    TFLayarClient& s;
};

} // namespace

void TFLayarClient::buildMachineScreen() {
    const core::EditionTraits& t = app().traits();
    // The check-in is built before the edition check, so every edition gets one, whether or not
    // its status labels are shown.
    m_checkIn = new desk::UnattendedCheckIn(app(), *new ScreenOfCheckIn(*this), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label16->setObjectName(QStringLiteral("Label16"));
    // Without the status screen, both check-in labels stay hidden and the window keeps its usual
    // layout and commands.
    if (!t.machineStatusScreen) {
        Label13->setVisible(false);
        Label16->setVisible(false);
        return;
    }

    // The window: fixed size, centred, no call or list commands.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The size is fixed before centring because the centre is taken from rect(); a later resize
    // would leave the window off centre.
    setFixedSize(1207, 404);
    // With no primary screen, the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Label6->setText(QStringLiteral("Unit Layanan"));
    QPalette red = Label13->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label13->setPalette(red);
    RzBitBtn2->setText(QStringLiteral("Mapping Simpan Simpus"));
    // Each insert reads indexOf again, because an earlier insert shifts the items after it;
    // Label16 goes in first, at index 0.
    if (QBoxLayout* top = boxHolding(layout(), Edit1)) {
        top->insertWidget(top->indexOf(Edit1) + 1, Label13);
        top->insertWidget(top->indexOf(Button1) + 1, RzBitBtn2);
        top->insertWidget(0, Label16);
    }
    RzBitBtn2->setVisible(true);
    Label16->setVisible(t.showsVisitDayFlag);

    // The number panel keeps its first "0": nothing is called here.
    auto* number = new QLabel(QStringLiteral("0"));
    number->setObjectName(QStringLiteral("RzLEDDisplayNomor"));
    QFont big = number->font();
    big.setPointSize(40);
    big.setBold(true);
    number->setFont(big);
    number->setAlignment(Qt::AlignCenter);
    auto* numberPanel = new QGroupBox(QStringLiteral("Nomor Antrian"));
    (new QVBoxLayout(numberPanel))->addWidget(number);
    // Index 1 places the number panel after the main layout's first item; without a box layout as
    // the main layout, the panel is not added.
    if (QBoxLayout* main = qobject_cast<QBoxLayout*>(layout()))
        main->insertWidget(1, numberPanel);

    // Hiding a parent widget hides its whole panel, children included.
    for (QWidget* w : std::initializer_list<QWidget*>{btn_refresh, BitUlang, BitPanggil, RzBitBtn3, RzBitBtn6,
                                                      RzBitBtn7, RzBitBtn8, RzBitBtn9, RzBitBtn10, edt_cari,
                                                      btn_cari, chk_tampil, RzRadioButton1, RzRadioButton2,
                                                      Memo1->parentWidget(), DisplayNomor->parentWidget(),
                                                      RzPanel10->parentWidget(), Label5->parentWidget()})
        w->setVisible(false);
    // This label is found by its text, since no field refers to it.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Data di Tampilkan"))
            label->setVisible(false);
    for (platform::DataGrid* grid : listGrids())
        grid->setVisible(false);
    // With its grids hidden, the list box may shrink to nothing, so the fixed-size window still
    // fits the rest.
    for (QGroupBox* box : findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("Daftar Antrian Pasien"))
            box->setMinimumHeight(0);
}
