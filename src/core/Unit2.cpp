/*
 * Builds and runs the settings form TForm2. The form shows two columns of database fields, the age
 * limits, and buttons to connect, save and open the hours form. It owns ZConnection1, the queries
 * that run on it and, in web-service editions, the gateway connection. A connect reads the
 * settings file into the fields, copies the fields into the connections, connects, and then passes
 * host and port to the caller screen. Saving writes the fields back to the file, toggles the
 * connection and restarts the program.
 */
#include "core/Unit2.h"
#include "core/App.h"
#include "core/CallerScreen.h"
#include "core/ErrorText.h"
#include "core/uSettingJam.h"
#include "platform/db/DatabaseError.h"
#include "platform/sys/IniFile.h"
#include "webservice/uWSQuery.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

using platform::MsgKind;

namespace {

// Puts the caption in the given column and the edit box in the next one of the same row. So
// left-column fields use grid columns 0 and 1, and right-column fields use 2 and 3, under the two
// headers that span two columns each.
QLineEdit* addField(QGridLayout* grid, int row, int column, const QString& label, const QString& name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    grid->addWidget(new QLabel(label), row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

} // namespace

TForm2::TForm2(core::App& app) : core::Form(app, QStringLiteral("Form2")) {
    setWindowTitle(QStringLiteral("Setting Database"));
    setWindowFlag(Qt::FramelessWindowHint);

    auto* banner = new QLabel(QStringLiteral("Setting Database"));
    QFont f = banner->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    banner->setFont(f);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Server Antrian")), 0, 0, 1, 2);
    // The right column's header text depends on the edition.
    Label12 = new QLabel(app.traits().infoColumnCaption);
    grid->addWidget(Label12, 0, 2, 1, 2);
    edt_hostname = addField(grid, 1, 0, QStringLiteral("Hostname/IP DB"), QStringLiteral("edt_hostname"));
    edt_user = addField(grid, 2, 0, QStringLiteral("Username DB"), QStringLiteral("edt_user"));
    edt_password = addField(grid, 3, 0, QStringLiteral("Password DB"), QStringLiteral("edt_password"));
    edt_port = addField(grid, 4, 0, QStringLiteral("Port DB"), QStringLiteral("edt_port"));
    edt_namadatabase =
        addField(grid, 5, 0, QStringLiteral("Nama Database"), QStringLiteral("edt_namadatabase"));
    edt_hostname1 = addField(grid, 1, 2, QStringLiteral("Hostname/IP DB"), QStringLiteral("edt_hostname1"));
    edt_user1 = addField(grid, 2, 2, QStringLiteral("Username DB"), QStringLiteral("edt_user1"));
    edt_password1 = addField(grid, 3, 2, QStringLiteral("Password DB"), QStringLiteral("edt_password1"));
    edt_port1 = addField(grid, 4, 2, QStringLiteral("Port DB"), QStringLiteral("edt_port1"));
    edt_namadatabase1 =
        addField(grid, 5, 2, QStringLiteral("Nama Database"), QStringLiteral("edt_namadatabase1"));
    // edt_wsurl stays null in editions without the web service; it is only touched on the gateway
    // path, which runs only when WSConnection1 exists under the same trait.
    if (app.traits().hasWebService)
        edt_wsurl = addField(grid, 6, 2, QStringLiteral("WS URL"), QStringLiteral("edt_wsurl"));
    edt_min = addField(grid, 7, 0, QStringLiteral("Umur Bayi Minimal"), QStringLiteral("edt_min"));
    edt_max = addField(grid, 8, 0, QStringLiteral("Umur Bayi Maksimal"), QStringLiteral("edt_max"));
    edt_lansia = addField(grid, 9, 0, QStringLiteral("Umur Lansia >"), QStringLiteral("edt_lansia"));
    // Defaults shown until a connect runs readAgeLimits, which replaces them with the file's umur
    // values.
    edt_min->setText(QStringLiteral("0"));
    edt_max->setText(QStringLiteral("5"));
    edt_lansia->setText(QStringLiteral("59"));
    for (QLineEdit* pwd : {edt_password, edt_password1})
        pwd->setEchoMode(QLineEdit::Password);
    // Key presses on both port fields go through eventFilter, which drops anything but digits and
    // a few control keys.
    for (QLineEdit* port : {edt_port, edt_port1})
        port->installEventFilter(this);

    // Hidden until showUpgradeNote is given non-empty text.
    lbl_upgrade = new QLabel;
    lbl_upgrade->setObjectName(QStringLiteral("lbl_upgrade"));
    lbl_upgrade->setWordWrap(true);
    lbl_upgrade->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_upgrade->setStyleSheet(QStringLiteral("color: #a00000;"));
    lbl_upgrade->setVisible(false);

    SpeedButton1 = new QPushButton(QStringLiteral("Setting Jam Pendaftaran"));
    btn_tutup = new QPushButton(QStringLiteral("Tutup"));
    btn_simpan = new QPushButton(QStringLiteral("Connect"));
    btn_simpan->setObjectName(QStringLiteral("btn_simpan"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(btn_simpan);
    buttons->addWidget(btn_tutup);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(grid);
    layout->addWidget(lbl_upgrade);
    layout->addLayout(buttons);

    on(SpeedButton1, &QPushButton::clicked, [this] { SpeedButton1Click(); });
    on(btn_tutup, &QPushButton::clicked, [this] { btn_tutupClick(); });
    on(btn_simpan, &QPushButton::clicked, [this] { btn_simpanClick(); });

    ZConnection1 = new platform::Connection(this);
    ZConnection1->setObjectName(QStringLiteral("ZConnection1"));
    // Before any connect of ZConnection1, the hook reloads the age and queue fields from the
    // settings file and copies them into the connection, so values typed but not saved are
    // replaced.
    ZConnection1->beforeConnect = [this] { ZConnection1BeforeConnect(); };
    ZConnection2 = new platform::Connection(this);
    ZConnection2->setObjectName(QStringLiteral("ZConnection2"));
    ZConnection2->beforeConnect = [this] { ZConnection1BeforeConnect(); };

    // Every query runs on ZConnection1, with the form as its parent.
    auto makeQuery = [this](const QString& name, const QString& sql) {
        auto* q = new platform::Query(ZConnection1, this);
        q->setObjectName(name);
        q->setSql(sql);
        return q;
    };
    ZQuery1 = makeQuery(QStringLiteral("ZQuery1"),
                        QStringLiteral("select unit,id from units_antrian where aktif=1 order by unit asc"));
    ZQuery2 =
        makeQuery(QStringLiteral("ZQuery2"), QStringLiteral("SELECT id FROM units_antrian WHERE unit=:unit"));
    // ZQuery3 to ZQuery6 start without SQL; callers such as cbb1Select set the text before
    // opening.
    ZQuery3 = makeQuery(QStringLiteral("ZQuery3"), QString());
    ZQuery4 = makeQuery(QStringLiteral("ZQuery4"), QString());
    ZQuery5 = makeQuery(QStringLiteral("ZQuery5"), QString());
    ZQuery6 = makeQuery(QStringLiteral("ZQuery6"), QString());
    // ZQuery9 and ZQuery10 exist only in editions with staff datasets and stay null otherwise.
    if (app.traits().hasStaffDatasets) {
        ZQuery9 = makeQuery(QStringLiteral("ZQuery9"), QString());
        ZQuery10 = makeQuery(QStringLiteral("ZQuery10"), QString());
    }
    zQry_tanggalserver = makeQuery(QStringLiteral("zQry_tanggalserver"), QString());

    // A non-null WSConnection1 is what makes connectWithFileSettings take the local-plus-gateway
    // path.
    if (app.traits().hasWebService) {
        WSConnection1 = new webservice::TWSConnection(this);
        WSConnection1->setObjectName(QStringLiteral("WSConnection1"));
        // The values the form stores; every connect replaces them from the settings file.
        WSConnection1->Port = 0;
    }
}

// Loads the umur section (min, max, lansia) into the three age fields.
void TForm2::readAgeLimits() {
    const core::AppSettings& s = app().settings();
    edt_min->setText(s.read(QStringLiteral("umur"), QStringLiteral("min")));
    edt_max->setText(s.read(QStringLiteral("umur"), QStringLiteral("max")));
    edt_lansia->setText(s.read(QStringLiteral("umur"), QStringLiteral("lansia")));
}

void TForm2::readQueueColumn() {
    const core::AppSettings& s = app().settings();
    const QString db = QStringLiteral("db");
    edt_hostname->setText(s.read(db, QStringLiteral("host")));
    edt_user->setText(s.read(db, QStringLiteral("user")));
    edt_password->setText(s.read(db, QStringLiteral("password")));
    edt_namadatabase->setText(s.read(db, QStringLiteral("namadb")));
    edt_port->setText(s.read(db, QStringLiteral("port")));
}

// Copies the left column into a connection; only the port text is converted, through
// platform::toInt, and the rest is taken as typed.
void TForm2::applyQueueColumn(platform::Connection& connection) {
    connection.hostName = edt_hostname->text();
    connection.user = edt_user->text();
    connection.password = edt_password->text();
    connection.database = edt_namadatabase->text();
    connection.port = platform::toInt(edt_port->text());
}

// Order matters: the fields are refreshed from the file first, so ZConnection1 always gets the
// stored values rather than the form's edits.
void TForm2::ZConnection1BeforeConnect() {
    readAgeLimits();
    readQueueColumn();
    applyQueueColumn(*ZConnection1);
}

// Button1Caption holds the connection state: "Connect" means not connected, so the click connects;
// any other caption disconnects.
void TForm2::Button1Click() {
    if (Button1Caption == QStringLiteral("Connect"))
        connectWithFileSettings();
    else
        disconnectByUser();
}

void TForm2::connectWithFileSettings() {
    // Web-service editions read the second column from dbsimpus and also connect the gateway, so
    // this path is skipped for them.
    if (WSConnection1) {
        connectLocalAndGateway();
        return;
    }
    // The connection is closed before its settings are changed and reapplied.
    ZConnection1->disconnect();
    readAgeLimits();
    readQueueColumn();
    // In this path the second column mirrors the queue column, so ZConnection2 gets the same
    // server, user, database and port as ZConnection1.
    edt_hostname1->setText(edt_hostname->text());
    edt_user1->setText(edt_user->text());
    edt_password1->setText(edt_password->text());
    edt_port1->setText(edt_port->text());
    edt_namadatabase1->setText(edt_namadatabase->text());

    applyQueueColumn(*ZConnection1);
    ZConnection2->hostName = edt_hostname1->text();
    ZConnection2->user = edt_user1->text();
    ZConnection2->password = edt_password1->text();
    ZConnection2->database = edt_namadatabase1->text();
    ZConnection2->port = platform::toInt(edt_port1->text());

    // Editions that name the cause catch every std::exception and let reportConnectFailure sort
    // it. The others catch only DatabaseError, so any other exception leaves this method with the
    // caption unchanged.
    if (app().traits().connectFailureNamesCause) {
        try {
            ZConnection1->connect();
        } catch (const std::exception& e) {
            reportConnectFailure(e);
            return;
        }
    } else {
        try {
            ZConnection1->connect();
        } catch (const platform::DatabaseError&) {
            dialogs().showMessage(QStringLiteral("Periksa Kembali Koneksi Database"));
            return;
        }
    }
    // Only a successful connect reaches this point: the caption and button turn to Disconnect, the
    // form closes and the caller screen gets the server fields.
    Button1Caption = QStringLiteral("Disconnect");
    btn_simpan->setText(QStringLiteral("Disconnect"));
    closeForm();
    setDisplayServerFields();
}

// Tells a refused login from an unreachable server; the fields of the display
// server are set as after a connect.
void TForm2::reportConnectFailure(const std::exception& e) {
    ZConnection1->disconnect();
    const auto* sqlError = dynamic_cast<const platform::DatabaseError*>(&e);
    // A DatabaseError whose text starts with the MySQL access-denied prefix counts as a refused
    // login. Any other DatabaseError gets the generic message. A non-database exception shows its
    // own text through errorText.
    if (sqlError && sqlError->text().startsWith(QStringLiteral("SQL Error: Access denied for user")))
        dialogs().showMessage(QStringLiteral(
            "Access denied. You have propably entered incorrect database connection information."));
    else if (sqlError)
        dialogs().showMessage(QStringLiteral("Connection to database cannot be done."));
    else
        dialogs().showMessage(QStringLiteral("Unhandled connection error. ") + core::errorText(e));
    setDisplayServerFields();
}

void TForm2::setDisplayServerFields() {
    // Does nothing when no caller screen is attached. The port passed on is the database port text
    // with "09" appended; for example, "3306" becomes "330609".
    if (core::CallerScreen* screen = app().callerScreen)
        screen->setDisplayServer(edt_hostname->text(), edt_port->text() + QStringLiteral("09"));
}

// The local database first, then the gateway: a failure of one does not keep
// the other from being tried, and each outcome is reported on its own.
void TForm2::connectLocalAndGateway() {
    ZConnection1->disconnect();
    const core::AppSettings& s = app().settings();
    const QString simpus = QStringLiteral("dbsimpus");
    readAgeLimits();
    readQueueColumn();
    // Unlike the plain path, the second column and the URL come from the dbsimpus section, not
    // from the queue column.
    edt_hostname1->setText(s.read(simpus, QStringLiteral("host")));
    edt_user1->setText(s.read(simpus, QStringLiteral("user")));
    edt_password1->setText(s.read(simpus, QStringLiteral("password")));
    edt_namadatabase1->setText(s.read(simpus, QStringLiteral("namadb")));
    edt_port1->setText(s.read(simpus, QStringLiteral("port")));
    edt_wsurl->setText(s.read(simpus, QStringLiteral("wsurl")));

    // Both ports are converted before either connection is tried.
    applyQueueColumn(*ZConnection1);
    WSConnection1->Host = edt_hostname1->text();
    WSConnection1->User = edt_user1->text();
    WSConnection1->Password = edt_password1->text();
    WSConnection1->Database = edt_namadatabase1->text();
    WSConnection1->Port = platform::toInt(edt_port1->text());
    WSConnection1->WSURL = edt_wsurl->text();
    // Token and timeout settings are read from the same file as the app settings. A token problem
    // only shows a warning; the connects still go ahead.
    const platform::IniFile gatewaySettings(s.path());
    const QString tokenProblem = WSConnection1->LoadTokenSetting(gatewaySettings);
    if (!tokenProblem.isEmpty())
        dialogs().message(tokenProblem, MsgKind::Warning, platform::Ok);
    WSConnection1->LoadTimeoutSettings(gatewaySettings);

    const auto inform = [this](const QString& text) {
        dialogs().message(text, MsgKind::Information, platform::Ok);
    };
    // On success, the caption flips and the form closes after the message. A DatabaseError is only
    // reported, and the gateway is still tried after it.
    try {
        ZConnection1->connect();
        Button1Caption = QStringLiteral("Disconnect");
        inform(QStringLiteral("Berhasil konek ke Local"));
        btn_simpan->setText(QStringLiteral("Disconnect"));
        closeForm();
    } catch (const platform::DatabaseError&) {
        inform(QStringLiteral("Gagal konek ke Database Local"));
    }
    connectGateway();
    setDisplayServerFields();
}

// The gateway's own error text may carry the reply; only the outcome is shown.
void TForm2::connectGateway() {
    bool connected = false;
    try {
        // connected stays false when Connect throws, so an exception and a false return both show
        // the same failure message.
        connected = WSConnection1->Connect();
    } catch (const std::exception&) {
    }
    dialogs().message(connected ? QStringLiteral("Berhasil konek ke Server Cloud")
                                : QStringLiteral("Gagal konek ke Server Cloud"),
                      MsgKind::Information, platform::Ok);
}

void TForm2::disconnectByUser() {
    // Resetting the caption first makes the next Button1Click connect again.
    Button1Caption = QStringLiteral("Connect");
    ZConnection1->disconnect();
    // The gateway keeps its session: only the local database is let go.
    if (WSConnection1)
        dialogs().message(QStringLiteral("Koneksi Terputus"), MsgKind::Information, platform::Ok);
    else
        dialogs().showMessage(QStringLiteral("Koneksi Terputus"));
    btn_simpan->setText(QStringLiteral("Connect"));
}

// Saves both columns and the age limits to the settings file, then runs the connect toggle and
// restarts the program.
void TForm2::btn_simpanClick() {
    const core::AppSettings& s = app().settings();
    const QString db = QStringLiteral("db");
    const QString simpus = QStringLiteral("dbsimpus");
    const QString umur = QStringLiteral("umur");
    s.write(db, QStringLiteral("host"), edt_hostname->text());
    s.write(db, QStringLiteral("User"), edt_user->text());
    s.write(db, QStringLiteral("Password"), edt_password->text());
    s.write(db, QStringLiteral("Namadb"), edt_namadatabase->text());
    s.write(db, QStringLiteral("Port"), edt_port->text());
    s.write(simpus, QStringLiteral("Port"), edt_port1->text());
    s.write(simpus, QStringLiteral("host"), edt_hostname1->text());
    s.write(simpus, QStringLiteral("User"), edt_user1->text());
    s.write(simpus, QStringLiteral("Password"), edt_password1->text());
    s.write(simpus, QStringLiteral("Namadb"), edt_namadatabase1->text());
    s.write(umur, QStringLiteral("min"), edt_min->text());
    s.write(umur, QStringLiteral("max"), edt_max->text());
    s.write(umur, QStringLiteral("lansia"), edt_lansia->text());
    // The restart happens even when the connect step fails.
    try {
        // Button1Click toggles the connection, so saving while connected disconnects rather than
        // reconnecting.
        Button1Click();
    } catch (...) {
        // The exception is passed on after the restart call, so a connect failure still reaches
        // the caller.
        app().restart();
        throw;
    }
    app().restart();
}

void TForm2::btn_tutupClick() {
    closeForm();
}

// Opens the hours form modally; that form's exit button in turn calls btn_tutupClick here, so both
// forms close.
void TForm2::SpeedButton1Click() {
    dialogs().showModal(*app().frm_settingjam);
}

// Accepts backspace (8), line feed (10), carriage return (13) and the digits 0 to 9. For example,
// typing "a" shows the message and returns false, and eventFilter then swallows the key.
bool TForm2::edt_portKeyPress(QChar key) {
    const char16_t k = key.unicode();
    if (k == 8 || k == 10 || k == 13 || (k >= u'0' && k <= u'9'))
        return true;
    dialogs().message(QStringLiteral("Inputan Hanya Angka"), MsgKind::Information, platform::Ok);
    return false;
}

// Empty text hides the label, so the area below the fields stays compact when nothing is missing.
void TForm2::showUpgradeNote(const QString& text) {
    lbl_upgrade->setText(text);
    lbl_upgrade->setVisible(!text.isEmpty());
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == edt_port || watched == edt_port1)) {
        // Only typed characters reach the filter: Tab moves the focus and
        // Delete deletes, whatever text the key carries.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool typed =
            key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Delete;
        const QString text = key->text();
        // Returning true consumes the key so the port field never sees it. Keys with empty text,
        // such as arrows, pass straight to Form's filter.
        if (typed && !text.isEmpty() && !edt_portKeyPress(text.front()))
            return true;
    }
    return core::Form::eventFilter(watched, event);
}
