/*
 * Builds the caller screen, runs its start-up and applies the service-point choice. The
 * constructor creates the widgets, the popup menu and the lists, connects the handlers, builds the
 * machine screen and then starts a reload timer. FormShow reads the notes file, has the settings
 * form connect, reads the server date and the saved settings, and fills the service-point list
 * through Button4Click before the first list load. A service-point choice looks up the point's id,
 * saves it while the list is filled, remaps it into counter and kind ids, looks up the queue's
 * unit name, and reloads. Timer1Timer repeats that reload and handles its failures.
 */
#include "desk/ULayarClient.h"
#include "core/App.h"
#include "core/ErrorText.h"
#include "core/ServicePoint.h"
#include "core/Unit2.h"
#include "desk/UnattendedCheckIn.h"
#include "forms/udbgrid.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Sql.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>

using platform::sqlText;

namespace {

// Settings section under which runServicePointChoice and Button4Click keep the chosen point's
// name, id, counter ("antrian"), unit name ("unitantrian") and staff fields.
const QString kPoli = QStringLiteral("Poli");

// A bold, centred, framed label with no parent; it gets one when group or a layout takes it.
QLabel* bigPanel(const QString& text, int pointSize) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    return label;
}

// The box's layout reparents content to the box, so the content is deleted with it.
QGroupBox* group(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    (new QVBoxLayout(box))->addWidget(content);
    return box;
}

// Fields an edition does not show stay hidden children of the screen, so that
// its handlers can still fill them and they go with the screen.
void keepHidden(QWidget* screen, std::initializer_list<QWidget*> widgets) {
    // Reparenting makes the screen own each widget even though no layout shows it; hiding keeps it
    // off the screen while handlers still read and write its text.
    for (QWidget* w : widgets) {
        w->setParent(screen);
        w->setVisible(false);
    }
}

} // namespace

// The build order matters. bindHandlers and the bindings after it connect signals of widgets that
// buildLayout and buildLists create, so they must run after those.
TFLayarClient::TFLayarClient(core::App& app) : core::Form(app, QStringLiteral("FLayarClient")) {
    setWindowTitle(app.traits().applicationTitle);
    setWindowFlags(Qt::Window);
    buildLayout();
    buildPopupMenu();
    buildLists();
    bindHandlers();
    bindListHandlers();
    bindMarkHandlers();
    buildMachineScreen();

    // The timer is created only after every widget exists, because its handler reads ComboBox1 and
    // the lists.
    Timer1 = new QTimer(this);
    Timer1->setInterval(app.traits().reloadIntervalMs);
    // The reload runs as a posted call, not inside the timer's own event: a
    // timer does not fire again while its event is being handled, so a box
    // opened there would stop the reloads until someone closed it.
    QObject::connect(
        Timer1, &QTimer::timeout, this,
        [this] {
            // A tick already queued when the timer was stopped is dropped, so a stopped timer
            // causes no extra reload.
            if (Timer1->isActive())
                Timer1Timer();
        },
        Qt::QueuedConnection);
    // Ticks start before FormShow. Timer1Timer returns early while ComboBox1 is still empty, so
    // these early ticks do nothing.
    Timer1->start();
}

void TFLayarClient::buildLayout() {
    const core::EditionTraits& t = app().traits();
    // Each dataset is parented to the form, so it is deleted with the form.
    auto makeQuery = [this](const QString& name) {
        // The screen's datasets run on the settings form's connection,
        // which exists only after this form: it is looked up at run time.
        auto* q = new platform::Query(nullptr, this);
        q->setObjectName(name);
        return q;
    };
    ZQuery1 = makeQuery(QStringLiteral("ZQuery1"));
    ZQuery2 = makeQuery(QStringLiteral("ZQuery2"));
    ZQuery3 = makeQuery(QStringLiteral("ZQuery3"));
    ZQuery4 = makeQuery(QStringLiteral("ZQuery4"));
    ZQuery5 = makeQuery(QStringLiteral("ZQuery5"));
    ZQuery6 = makeQuery(QStringLiteral("ZQuery6"));
    ZQuery7 = makeQuery(QStringLiteral("ZQuery7"));
    ZQuery8 = makeQuery(QStringLiteral("ZQuery8"));
    zQry_tanggalserver = makeQuery(QStringLiteral("zQry_tanggalserver"));
    zQry_jamserver = makeQuery(QStringLiteral("zQry_jamserver"));

    // Editable but NoInsert: text typed into the box never becomes a new entry. That lets a typed
    // text differ from the point actually chosen (see chosenServicePoint).
    ComboBox1 = new QComboBox;
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(220);
    // "0" means no service point yet. Button2Click refuses to connect while EDLoket is empty or
    // "0".
    EDLoket = new QLineEdit(QStringLiteral("0"));
    EDLoket->setVisible(false);
    Edit1 = new QLineEdit;
    Edit1->setReadOnly(true);
    Edit1->setMaximumWidth(60);
    // Placeholders until readStartupSettings reads the saved values, which take these as defaults.
    PLoket = QStringLiteral("0");
    PNomor = QStringLiteral("0");
    DisplayNomor = bigPanel(QString(), 40);
    RzPanel10 = bigPanel(QString(), 28);
    DisplayLoket = bigPanel(QString(), 24);
    Label5 = new QLabel(QStringLiteral("Label5"));
    Label7 = new QLabel(QStringLiteral("Label7"));
    cbb1 = new QComboBox;
    cbb1->setEditable(true);
    cbb1->setInsertPolicy(QComboBox::NoInsert);
    cbb1->setMinimumWidth(180);
    RzEdit1 = new QLineEdit;
    RzEdit1->setReadOnly(true);
    RzEdit1->setMaximumWidth(60);
    lbl_jabatan = new QLabel(QStringLiteral("..."));
    cbb2 = new QComboBox;
    cbb2->setEditable(true);
    cbb2->setInsertPolicy(QComboBox::NoInsert);
    // Ten fixed choices, "Display TV 1" to "Display TV 10", with the first selected.
    for (int i = 1; i <= 10; ++i)
        cbb2->addItem(QStringLiteral("Display TV %1").arg(i));
    cbb2->setCurrentIndex(0);
    edt_tv = new QLineEdit(QStringLiteral("1"));
    edt_tv->setReadOnly(true);
    edt_tv->setMaximumWidth(40);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    CBRun = new QCheckBox(QStringLiteral("Auto Connect"));
    CBRun->setVisible(false);
    Label1 = new QLabel(QStringLiteral("Status: Disconnected To Server Display Antrian "));
    Label1->setVisible(false);

    BitUlang = new QPushButton(QStringLiteral("Panggil Nomer Antrian"));
    BitUlang->setMinimumHeight(48);
    BitPanggil = new QPushButton(QStringLiteral("Panggil"));
    BitPanggil->setVisible(false);
    btn_refresh = new QPushButton(QStringLiteral("Refresh"));
    Button1 = new QPushButton(t.connectButtonCaption);
    Button3 = new QPushButton(QStringLiteral("Keluar"));
    RzBitBtn2 = new QPushButton(QStringLiteral("Sinkronisasi Antrian Online"));
    // One caption per edition. The prescription-sheet edition gets "Cetak Resep". Otherwise,
    // editions with attendance marks get "Rincian Pelayanan" and the rest get "Cetak Rincian
    // Pelayanan".
    RzBitBtn3 = new QPushButton(t.detailsButtonPrintsSheet ? QStringLiteral("Cetak Resep")
                                : t.hasAttendanceMarks     ? QStringLiteral("Rincian Pelayanan")
                                                           : QStringLiteral("Cetak Rincian Pelayanan"));
    RzBitBtn6 = new QPushButton(QStringLiteral("Masukkan Nama Pasien"));
    RzBitBtn7 = new QPushButton(QStringLiteral("Simpan Ke Simpus"));
    RzBitBtn8 = new QPushButton(QStringLiteral("Ada Tindakan"));
    RzBitBtn9 = new QPushButton(QStringLiteral("HADIR"));
    RzBitBtn10 = new QPushButton(QStringLiteral("TIDAK HADIR"));
    // Attendance-mark editions hide the name and hand-over buttons and show HADIR / TIDAK HADIR
    // instead (set further down).
    RzBitBtn2->setVisible(t.hasBookingListButton);
    RzBitBtn6->setVisible(!t.hasAttendanceMarks);
    RzBitBtn7->setVisible(!t.hasAttendanceMarks);

    chk_tampil = new QCheckBox(QStringLiteral("Semua"));
    RzRadioButton1 = new QRadioButton(QStringLiteral("Sudah dipanggil Pendaftaran"));
    RzRadioButton2 = new QRadioButton(QStringLiteral("Semua antrian tampil"));
    auto* dataShown = new QLabel(QStringLiteral("Data di Tampilkan"));
    // Each edition shows one filter: the radio pair when hasRadioFilter is set, otherwise the
    // "Semua" check box.
    chk_tampil->setVisible(!t.hasRadioFilter);
    RzRadioButton1->setVisible(t.hasRadioFilter);
    RzRadioButton2->setVisible(t.hasRadioFilter);
    edt_cari = new QLineEdit;
    btn_cari = new QPushButton(t.plainClientCaptions ? QStringLiteral("Cari No Antrian / Nama Pasien ")
                                                     : QStringLiteral("No Antrian / Nama Pasien "));

    VolgaDBGrid1 = new platform::DataGrid;
    VolgaDBGrid2 = new platform::DataGrid;
    VolgaDBGrid3 = new platform::DataGrid;
    VolgaDBGrid1->setObjectName(QStringLiteral("VolgaDBGrid1"));
    VolgaDBGrid2->setObjectName(QStringLiteral("VolgaDBGrid2"));
    VolgaDBGrid3->setObjectName(QStringLiteral("VolgaDBGrid3"));
    // Only one cashier grid kind is created, depending on cashierGridHasActions. The other pointer
    // keeps its null default, and cashierGrid hands back whichever exists.
    if (t.cashierGridHasActions) {
        dbgrdVolgaDBGrid4 = new TDBGrid;
        dbgrdVolgaDBGrid4->setObjectName(QStringLiteral("dbgrdVolgaDBGrid4"));
    } else {
        VolgaDBGrid4 = new platform::DataGrid;
        VolgaDBGrid4->setObjectName(QStringLiteral("VolgaDBGrid4"));
    }

    // Top panel: service point, counter, staff, display and the main buttons.
    auto* top = new QHBoxLayout;
    Label6 = new QLabel(t.plainClientCaptions ? QStringLiteral("Poli") : QStringLiteral("Unit Pelayanan"));
    top->addWidget(Label6);
    top->addWidget(ComboBox1);
    top->addWidget(Edit1);
    // Without a staff choice the staff widgets still exist as hidden children, so Button4Click's
    // hasStaffChoice branch and the handlers find valid pointers.
    if (t.hasStaffChoice) {
        top->addWidget(new QLabel(QStringLiteral("Petugas")));
        top->addWidget(cbb1);
        top->addWidget(RzEdit1);
        top->addWidget(lbl_jabatan);
    } else {
        keepHidden(this, {cbb1, RzEdit1, lbl_jabatan});
    }
    if (t.hasDisplayChoice) {
        top->addWidget(cbb2);
        top->addWidget(edt_tv);
    } else {
        keepHidden(this, {cbb2, edt_tv});
    }
    top->addStretch();
    // Label11 and Label12 exist only for plain captions; in every other edition they stay nullptr.
    if (t.plainClientCaptions) {
        Label11 = new QLabel(QStringLiteral("Setting"));
        Label12 = new QLabel(QStringLiteral("Cek Data Daftar Online"));
        top->addWidget(Label11);
        top->addWidget(Label12);
    }
    top->addWidget(btn_refresh);
    top->addWidget(Button1);
    top->addWidget(Button3);

    // Ticket panels and commands.
    auto* codes = new QWidget;
    auto* codesLayout = new QHBoxLayout(codes);
    codesLayout->addWidget(new QLabel(QStringLiteral("Kode Poli")));
    codesLayout->addWidget(Label5);
    codesLayout->addWidget(Label7);
    auto* tickets = new QGridLayout;
    tickets->addWidget(group(QStringLiteral("Nama Poli"), DisplayLoket), 0, 0, 1, 2);
    tickets->addWidget(group(QStringLiteral("Antrian Berikutnya"), DisplayNomor), 1, 0);
    tickets->addWidget(group(QStringLiteral("Antrian Sebelumnya"), RzPanel10), 1, 1);
    tickets->addWidget(codes, 2, 0, 1, 2);
    tickets->addWidget(BitUlang, 3, 0, 1, 2);
    auto* commands = new QHBoxLayout;
    // The command row holds all seven buttons in this order. Visibility per edition is set
    // afterwards, so a hidden button still keeps its place in the layout.
    for (QPushButton* b : {RzBitBtn9, RzBitBtn10, RzBitBtn8, RzBitBtn3, RzBitBtn2, RzBitBtn6, RzBitBtn7})
        commands->addWidget(b);
    RzBitBtn8->setVisible(t.hasActionBoardButton);
    RzBitBtn9->setVisible(t.hasAttendanceMarks);
    RzBitBtn10->setVisible(t.hasAttendanceMarks);
    tickets->addLayout(commands, 4, 0, 1, 2);
    tickets->addWidget(CBRun, 5, 0);
    tickets->addWidget(Label1, 5, 1);

    auto* upper = new QHBoxLayout;
    upper->addLayout(tickets, 3);
    upper->addWidget(group(QStringLiteral("Catatan"), Memo1), 2);

    // The list: filter, search and the four grids (one visible at a time).
    auto* filter = new QHBoxLayout;
    filter->addWidget(dataShown);
    filter->addWidget(RzRadioButton1);
    filter->addWidget(RzRadioButton2);
    filter->addWidget(chk_tampil);
    filter->addStretch();
    filter->addWidget(edt_cari);
    filter->addWidget(btn_cari);
    auto* grids = new QVBoxLayout;
    // All four lists share one layout. The three hidden below leave the clinic list (VolgaDBGrid1)
    // as the one shown first.
    for (platform::DataGrid* g : listGrids())
        grids->addWidget(g);
    VolgaDBGrid2->setVisible(false);
    VolgaDBGrid3->setVisible(false);
    cashierGrid()->setVisible(false);
    auto* list = new QGroupBox(QStringLiteral("Daftar Antrian Pasien"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addLayout(filter);
    listLayout->addLayout(grids);

    // The list box also gets the layout's only stretch factor, so extra height goes to the queue
    // list.
    list->setMinimumHeight(280);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(upper);
    layout->addWidget(list, 1);
    // The size it takes where the window cannot be maximised.
    resize(1280, 900);
    // The two hidden widgets are added here only so they get a parent and are deleted with the
    // screen.
    layout->addWidget(EDLoket);
    layout->addWidget(BitPanggil);
}

void TFLayarClient::buildPopupMenu() {
    // Each item's object name matches the member it is stored in, while the caption is what the
    // clerk sees.
    PopupMenu1 = new QMenu(this);
    auto add = [this](const QString& caption, const QString& name) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    Ulang1 = add(QStringLiteral("Panggil"), QStringLiteral("Ulang1"));
    lewat1 = add(QStringLiteral("Lewati"), QStringLiteral("lewat1"));
    idakAda1 = add(QStringLiteral("Tidak Ada Pasien"), QStringLiteral("idakAda1"));
    Hadir = add(QStringLiteral("Hadir"), QStringLiteral("Hadir"));
    KirimOnsite = add(QStringLiteral("KirimOnsite"), QStringLiteral("KirimOnsite"));
    Khusus1 = add(QStringLiteral("Pasien Khusus"), QStringLiteral("Khusus1"));
    idakKhusus1 = add(QStringLiteral("Tidak Khusus"), QStringLiteral("idakKhusus1"));
    K1 = add(QStringLiteral("Keterangan"), QStringLiteral("K1"));
    HapusNama1 = add(QStringLiteral("Hapus Nama Pasien"), QStringLiteral("HapusNama1"));
    CetakAntrian1 = add(QStringLiteral("Cetak Nomer Antrian"), QStringLiteral("CetakAntrian1"));
    RujukInternal1 = add(QStringLiteral("Pindah Pelayanan"), QStringLiteral("RujukInternal1"));
    CariPasien1 = add(QStringLiteral("Cari Pasien"), QStringLiteral("CariPasien1"));
    // This caption comes from the edition traits, unlike the fixed captions around it.
    S1 = add(app().traits().handoverMenuCaption, QStringLiteral("S1"));
    CetakTracer1 = add(QStringLiteral("Cetak Tracer"), QStringLiteral("CetakTracer1"));
    CetakResepKosong1 = add(QStringLiteral("Cetak Resep Kosong"), QStringLiteral("CetakResepKosong1"));
    CetakResepIsi1 = add(QStringLiteral("Cetak Resep Isi"), QStringLiteral("CetakResepIsi1"));
    Keluar1 = add(QStringLiteral("Keluar"), QStringLiteral("Keluar1"));
    // Editions without attendance marks have no such items.
    Hadir->setVisible(app().traits().hasAttendanceMarks);
    KirimOnsite->setVisible(app().traits().hasAttendanceMarks);
    // Tracer and blank-prescription printing are always hidden, whatever the edition.
    for (QAction* hidden : {CetakTracer1, CetakResepKosong1})
        hidden->setVisible(false);
    // These items go through runPopupItem, which acts on the row the menu was opened on rather
    // than on whatever the timer's reload has made current since.
    on(Ulang1, &QAction::triggered, [this] { runPopupItem(&TFLayarClient::Ulang1Click); });
    on(lewat1, &QAction::triggered, [this] { runPopupItem(&TFLayarClient::lewat1Click); });
    on(idakAda1, &QAction::triggered, [this] { runPopupItem(&TFLayarClient::idakAda1Click); });
    // Exit from the menu simulates a click on Button3, so it takes exactly the same path as the
    // "Keluar" button.
    on(Keluar1, &QAction::triggered, [this] { Button3->click(); });
}

void TFLayarClient::bindHandlers() {
    // Each widget's signal is bound to the handler of the same name, e.g. Button1 → Button1Click.
    on(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    on(Button3, &QPushButton::clicked, [this] { Button3Click(); });
    on(btn_refresh, &QPushButton::clicked, [this] { btn_refreshClick(); });
    on(BitUlang, &QPushButton::clicked, [this] { BitUlangClick(); });
    // activated fires only on a user's choice, not when start-up sets the index from code, so
    // restoring the saved point does not run a new choice.
    on(ComboBox1, &QComboBox::activated, [this] { ComboBox1Select(); });
    watchServicePointTyping();
    // A change in either field copies EDLoket into PLoket (not Edit1's text), so PLoket always
    // follows the kind id.
    on(EDLoket, &QLineEdit::textChanged, [this] { EDLoketChange(); });
    on(Edit1, &QLineEdit::textChanged, [this] { EDLoketChange(); });
    on(CBRun, &QCheckBox::toggled, [this] { CBRunClick(); });
    on(cbb1, &QComboBox::activated, [this] { cbb1Select(); });
    // Typing counts as a change; filling or restoring the lists from code does not.
    on(cbb1->lineEdit(), &QLineEdit::textEdited, [this] { cbb1Select(); });
    on(cbb2, &QComboBox::activated, [this] { cbb2Select(); });
    on(cbb2->lineEdit(), &QLineEdit::textEdited, [this] { cbb2Select(); });
}

// Start-up order: the notes file, the settings form's connect, the server date, the saved
// settings, the service-point list, and then the lists and the display connection.
void TFLayarClient::FormShow() {
    const core::EditionTraits& t = app().traits();
    if (t.greetsAtStart) {
        dialogs().showMessage(
            QStringLiteral("Silahkan Cek Terlebih Dahulu Nama Unit Pelayanan dan Nama Petugas"));
        ComboBox1->setFocus();
    }

    Memo1->clear();
    // The path is resolved against the process's working directory, not the executable's folder.
    const QString notes = QDir::current().filePath(QStringLiteral("noted sederhana.txt"));
    QFile file(notes);
    // A missing or unreadable notes file throws, so start-up stops before the date query and
    // everything after it.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw platform::AppError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(notes, file.errorString()));
    QTextStream in(&file);
    while (!in.atEnd())
        Memo1->appendPlainText(in.readLine());

    TForm2* settingsForm = app().Form2;
    // The settings form connects first, because its date dataset is opened right after.
    settingsForm->Button1Click();
    // The day comes back as "yyyy-mm-dd", the same shape as a booking's visit day.
    settingsForm->zQry_tanggalserver->setSql(
        QStringLiteral("select date_format(curdate(), \"%Y-%m-%d\") as tanggal"));
    // Guarded editions show "Error3" and return. Settings, lists and Timer2 then stay unstarted.
    // Other editions let the failure propagate out of FormShow.
    if (t.startupGuardsDateAndPolls) {
        // Without a working date the check-in must not start.
        try {
            settingsForm->zQry_tanggalserver->open();
        } catch (const std::exception& e) {
            dialogs().showMessage(QStringLiteral("Error3: \r\n\r\n") + core::errorText(e));
            return;
        }
    } else {
        settingsForm->zQry_tanggalserver->open();
    }
    lbl_date = settingsForm->zQry_tanggalserver->field(QStringLiteral("tanggal"));
    if (t.startupGuardsDateAndPolls) {
        // The same query shifted by one day gives the check-in its "tomorrow" date, used for
        // visits booked ahead.
        settingsForm->zQry_tanggalserver->setSql(
            QStringLiteral("select date_format(curdate(), \"%Y-%m-%d\")+interval 1 day as tanggal"));
        settingsForm->zQry_tanggalserver->open();
        m_checkIn->lbl_datebesok = settingsForm->zQry_tanggalserver->field(QStringLiteral("tanggal"));
    }

    // Settings are read only after the date is known. Button4Click below then overrides the point
    // and counter restored here with kPoli's values.
    readStartupSettings();
    if (t.startupGuardsDateAndPolls)
        QThread::msleep(100);
    Button4Click();
    Button5Click();
    // Button2Caption still holds its initial "Connect Server Display" here, so this call connects,
    // provided Button2Click's field checks pass.
    if (t.readsRunAndShowAll && CBRun->isChecked())
        Button2Click();
    Button6Click();
    // "0" marks a start-up load; runServicePointChoice sets "1" once a point has been chosen.
    lbl_awal = QStringLiteral("0");
    if (t.hasRadioFilter) {
        BitPanggil->setEnabled(false);
        RzRadioButton1->setChecked(true);
    } else {
        BitPanggil->setEnabled(false);
        // BitUlang is enabled only if Button2Click above actually connected, which sets the
        // caption to "Disconnect".
        BitUlang->setEnabled(Button2Caption == QStringLiteral("Disconnect"));
    }
    if (t.startupGuardsDateAndPolls) {
        BitPanggil->setVisible(false);
        m_checkIn->Timer2->start();
    }
}

// Each read passes the current value as its default, so a missing key keeps what the constructor
// set, e.g. PLoket "0" and PNomor "0".
void TFLayarClient::readStartupSettings() {
    const core::AppSettings& s = app().settings();
    const core::EditionTraits& t = app().traits();
    RzLEDDisplay1 = s.read(QStringLiteral("TEKS"), QStringLiteral("Running"), RzLEDDisplay1);
    PLoket = s.read(QStringLiteral("NOURUT"), QStringLiteral("Loket"), PLoket);
    PNomor = s.read(QStringLiteral("NOURUT"), QStringLiteral("Urut"), PNomor);
    DisplayNomor->setText(PNomor);
    DisplayLoket->setText(ComboBox1->currentText());
    DisplayLoket->setText(s.read(QStringLiteral("POLI"), QStringLiteral("Nama")));
    Edit1->setText(s.read(QStringLiteral("POLI"), QStringLiteral("antrian")));
    Edit4 = s.read(QStringLiteral("POLI"), QStringLiteral("unitantrian"));
    if (t.hasDisplayChoice) {
        cbb2->setCurrentText(s.read(QStringLiteral("TV"), QStringLiteral("display")));
        edt_tv->setText(s.read(QStringLiteral("TV"), QStringLiteral("kodedisplay")));
    }
    EDLoket->setText(PLoket);
    Edit2 = s.read(QStringLiteral("SERVER"), QStringLiteral("IPSERVER"), PNomor);
    if (t.readsRunAndShowAll) {
        // CBRun is checked only for "Ya". chk_tampil is inverted: a saved "Semua" = "Ya" (show
        // all) leaves it unchecked, since checked means only tickets called at registration.
        CBRun->setChecked(s.read(QStringLiteral("RUN"), QStringLiteral("AKTIF")) == QStringLiteral("Ya"));
        chk_tampil->setChecked(s.read(QStringLiteral("Tampil"), QStringLiteral("Semua")) !=
                               QStringLiteral("Ya"));
    }
}

// Fills the staff and service-point boxes from the settings form's datasets, then restores the
// saved point, counter and staff, and remaps the ids.
void TFLayarClient::Button4Click() {
    const core::EditionTraits& t = app().traits();
    TForm2* f = app().Form2;
    platform::Connection& c = app().connection();
    if (t.hasStaffChoice) {
        f->ZQuery9->setSql(QStringLiteral("select nama from workers where aktif=\"1\" order by id asc"));
        f->ZQuery9->open();
        // Entries are appended to whatever the box already holds; the box is not cleared first.
        for (int i = 0; i < f->ZQuery9->recordCount(); ++i)
            cbb1->addItem(f->ZQuery9->value(i, QStringLiteral("nama")));
        // With no active staff the index becomes -1 and currentText is empty, so the job-title
        // lookup runs with an empty name.
        cbb1->setCurrentIndex(cbb1->count() > 0 ? 0 : -1);
        f->ZQuery3->setSql(
            sqlText(c,
                    QStringLiteral(
                        "select id,jabatan from workers where nama=\"%1\" and aktif=\"1\" order by id asc"),
                    {cbb1->currentText()}));
        f->ZQuery3->open();
    }
    f->ZQuery1->open();
    for (int i = 0; i < f->ZQuery1->recordCount(); ++i)
        ComboBox1->addItem(f->ZQuery1->value(i, QStringLiteral("unit")));
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    // The first listed unit is looked up here. The saved point restored below replaces it only in
    // the box, not in this query.
    f->ZQuery2->setParam(QStringLiteral("unit"), ComboBox1->currentText());
    f->ZQuery2->open();

    const core::AppSettings& s = app().settings();
    // The saved point's entry becomes the current one, so that the box's index
    // and text agree and leaving the box is no new choice.
    const QString savedPoint = s.read(kPoli, QStringLiteral("Nama"));
    // Example: a saved "Poli Umum" at entry 3 makes index 3 current. A name not in the list only
    // sets the text and leaves the index where it was.
    if (const int entry = ComboBox1->findText(savedPoint); entry >= 0)
        ComboBox1->setCurrentIndex(entry);
    else
        ComboBox1->setCurrentText(savedPoint);
    // The saved id goes into EDLoket before remapCounterAtStart, which reads it from there.
    EDLoket->setText(s.read(kPoli, QStringLiteral("id")));
    if (t.hasStaffChoice) {
        cbb1->setCurrentText(s.read(kPoli, QStringLiteral("dokter")));
        RzEdit1->setText(s.read(kPoli, QStringLiteral("kodedokter")));
        lbl_jabatan->setText(s.read(kPoli, QStringLiteral("jabatan")));
    }
    remapCounterAtStart();
}

// EDLoket always becomes the remapped kind id. Edit1 keeps the counter restored from settings only
// when keepsRestoredCounter is set; otherwise it is overwritten.
void TFLayarClient::remapCounterAtStart() {
    const core::ServicePointIds ids = core::remapServicePoint(EDLoket->text(), app().traits());
    if (!ids.keepsRestoredCounter)
        Edit1->setText(ids.kind);
    EDLoket->setText(ids.kind);
}

// Choosing an entry ends any typing in progress before the choice is applied.
void TFLayarClient::ComboBox1Select() {
    m_servicePointTyped = false;
    runServicePointChoice(ComboBox1->currentText());
}

// Looks up the point's id, saves the choice, remaps the ids, looks up the unit name and reloads
// the lists. Btn_refreshClick and Timer1Timer run this same path.
void TFLayarClient::runServicePointChoice(const QString& point) {
    lbl_awal = QStringLiteral("1");
    TForm2* f = app().Form2;
    f->ZQuery2->setParam(QStringLiteral("unit"), point);
    f->ZQuery2->open();
    // EDLoket briefly holds the unit table's id; the remap below turns it into the kind id.
    EDLoket->setText(f->ZQuery2->field(QStringLiteral("id")));

    // Before start-up has filled the service-point list there is no choice to
    // keep: a timer tick then must not overwrite the saved service point.
    const bool listed = ComboBox1->count() > 0;
    const core::AppSettings& s = app().settings();
    if (listed) {
        s.write(kPoli, QStringLiteral("Nama"), point);
        s.write(kPoli, QStringLiteral("id"), EDLoket->text());
    }
    DisplayLoket->setText(s.read(kPoli, QStringLiteral("Nama")));

    // Remapped from the freshly looked-up id: the counter goes to Edit1 and the kind to EDLoket.
    const core::ServicePointIds ids = core::remapServicePoint(EDLoket->text(), app().traits());
    Edit1->setText(ids.counter);
    EDLoket->setText(ids.kind);
    BitPanggil->setVisible(false);
    // The counter is saved only for named mappings and only once the list is filled.
    if (ids.named && listed)
        s.write(kPoli, QStringLiteral("antrian"), Edit1->text());
    // Edit4 must be looked up before it is saved as "unitantrian", so this call comes between the
    // remap and the write.
    Button10Click();
    if (listed)
        s.write(kPoli, QStringLiteral("unitantrian"), Edit4);

    // The final text is the point itself. The saved name shown above remains only if Button5Click
    // throws.
    Button5Click();
    DisplayLoket->setText(point);
}

// Sets Edit4, the unit name of this desk's queue rows, from EDLoket's kind id. The edition chooses
// between the units table and units_antrian.
void TFLayarClient::Button10Click() {
    platform::Connection& c = app().connection();
    if (app().traits().unitNameFromUnits) {
        ZQuery8->setSql(
            sqlText(c, QStringLiteral("select unit from units where id=\"%1\" "), {EDLoket->text()}));
        // Without reconnecting, a failure propagates to the caller, e.g. into Timer1Timer's catch.
        if (!app().traits().unitNameReconnects) {
            ZQuery8->open();
            Edit4 = ZQuery8->field(QStringLiteral("unit"));
            return;
        }
        // On failure Edit4 keeps its previous name, and the reload goes on after the box.
        try {
            ZQuery8->open();
            Edit4 = ZQuery8->field(QStringLiteral("unit"));
        } catch (const std::exception& e) {
            dialogs().showMessage(QStringLiteral("Error3: \r\n\r\n") + core::errorText(e));
            // A link that went bad is opened anew; a failing reopen reaches the default report.
            if (c.connected()) {
                c.disconnect();
                c.connect();
            }
        }
        return;
    }
    ZQuery8->setSql(
        sqlText(c, QStringLiteral("select unit,id from units_antrian where id=\"%1\" "), {EDLoket->text()}));
    ZQuery8->open();
    const QString id = ZQuery8->field(QStringLiteral("id"));
    // Rows with these ids are named "Pendaftaran" instead of their unit column.
    if (id == QStringLiteral("99") || id == QStringLiteral("88") || id == QStringLiteral("96"))
        Edit4 = QStringLiteral("Pendaftaran");
    else
        Edit4 = ZQuery8->field(QStringLiteral("unit"));
}

// Keeps PLoket equal to EDLoket, for Button2Click and the code that reads PLoket.
void TFLayarClient::EDLoketChange() {
    PLoket = EDLoket->text();
}

void TFLayarClient::btn_refreshClick() {
    // The reload keeps the chosen point, whatever is being typed into the box.
    runServicePointChoice(chosenServicePoint());
}

// A server out of reach for a while (a restart, a lost link, a killed
// session) costs no box: the next tick tries again on a new session. Any
// other failure is shown once the reload is over, one box per text, and the
// ticks go on meanwhile.
void TFLayarClient::Timer1Timer() {
    // Until start-up has listed the service points there is nothing to reload.
    if (ComboBox1->count() == 0)
        return;
    // Boxes raised during the reload are queued, not shown, so no modal box opens inside the tick.
    // They appear together after release.
    platform::QueuedMessages& boxes = app().queuedMessages();
    boxes.hold();
    try {
        btn_refreshClick();
        // A successful reload forgets the last failure, so the next out-of-reach failure is
        // printed again even if its text is the same.
        m_reloadFailure.clear();
    } catch (const std::exception& e) {
        reportReloadFailure(e);
    }
    boxes.release();
    boxes.showQueued();
}

// Failures that are not database errors with an out-of-reach code go to reportError, which is
// queued while boxes are held. Out-of-reach failures only go to stderr.
void TFLayarClient::reportReloadFailure(const std::exception& e) {
    const QString text = core::errorText(e);
    const auto* database = dynamic_cast<const platform::DatabaseError*>(&e);
    if (!database || !platform::isServerOutOfReach(database->code())) {
        dialogs().reportError(text);
        return;
    }
    // One line for whoever looks after the desk, not one per tick.
    if (std::exchange(m_reloadFailure, text) != text)
        std::fprintf(stderr, "Daftar antrian belum dapat dimuat ulang: %s\n",
                     qUtf8Printable(QString(text).replace(u'\n', u' ').replace(u'\r', u' ')));
}

// The date comes back as dd-mm-yyyy. The time is now()'s text from character 11 on, which for
// "yyyy-mm-dd hh:mm:ss" gives " hh:mm:ss" with a leading space.
void TFLayarClient::btn_serverClick() {
    zQry_tanggalserver->setSql(QStringLiteral("select date_format(now(), \"%d-%m-%Y\") as tanggal"));
    zQry_tanggalserver->open();
    Lbl_tanggal = zQry_tanggalserver->field(QStringLiteral("tanggal"));
    zQry_jamserver->setSql(QStringLiteral("select substring(now(),11,18) as jam"));
    zQry_jamserver->open();
    LblJam = zQry_jamserver->field(QStringLiteral("jam"));
}

// The settings form opens modally; the caller screen waits until it closes.
void TFLayarClient::Button1Click() {
    dialogs().showModal(*app().Form2);
}

// The caption is reset to the disconnected state before the application is terminated.
void TFLayarClient::Button3Click() {
    Button2Caption = QStringLiteral("Connect Server Display");
    QThread::msleep(25);
    app().terminate();
}

// Stored as "Ya" or "No"; readStartupSettings checks the box only for "Ya".
void TFLayarClient::CBRunClick() {
    app().settings().write(QStringLiteral("RUN"), QStringLiteral("AKTIF"),
                           CBRun->isChecked() ? QStringLiteral("Ya") : QStringLiteral("No"));
}

// Toggles on the caption. Any caption other than "Connect Server Display" disconnects. Otherwise a
// connect first checks the fields: e.g. EDLoket "0" shows an error box and leaves the caption
// unchanged.
void TFLayarClient::Button2Click() {
    if (Button2Caption != QStringLiteral("Connect Server Display")) {
        Button2Caption = QStringLiteral("Connect Server Display");
        BitPanggil->setEnabled(false);
        BitUlang->setEnabled(false);
        Edit2Enabled = Edit3Enabled = EDLoketEnabled = true;
        Label1->setText(QStringLiteral("Status: Disconnected To Server Display Antrian "));
        return;
    }
    if (Edit2.isEmpty() || Edit3.isEmpty() || EDLoket->text().isEmpty() ||
        EDLoket->text() == QStringLiteral("0")) {
        dialogs().message(QStringLiteral("Isi Data dengan benar pada kolom Pilihan Poli !!"),
                          platform::MsgKind::Error, platform::Ok);
        return;
    }
    Button2Caption = QStringLiteral("Disconnect");
    BitPanggil->setEnabled(false);
    BitUlang->setEnabled(true);
    Edit2Enabled = Edit3Enabled = EDLoketEnabled = false;
    PLoket = EDLoket->text();
    Label1->setText(QStringLiteral("Status: Connected To Server Display Antrian "));
}

// Closing the window ends the whole application, not just this screen.
void TFLayarClient::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    app().terminate();
}
