#pragma once

#include "core/Form.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

namespace webservice {
class TWSConnection;
}

// The settings form: owns the program's database connection, edits the
// connection and age settings, saves them and restarts the program.
class TForm2 : public core::Form {
    Q_OBJECT
public:
    explicit TForm2(core::App& app);

    // Queue database column.
    QLineEdit* edt_hostname;
    QLineEdit* edt_user;
    QLineEdit* edt_password;
    QLineEdit* edt_port;
    QLineEdit* edt_namadatabase;
    // Information-system column.
    QLineEdit* edt_hostname1;
    QLineEdit* edt_user1;
    QLineEdit* edt_password1;
    QLineEdit* edt_port1;
    QLineEdit* edt_namadatabase1;
    QLineEdit* edt_wsurl = nullptr;
    QLabel* Label12;
    // Age limits of the list colours.
    QLineEdit* edt_min;
    QLineEdit* edt_max;
    QLineEdit* edt_lansia;

    // What the database lacked of db/upgrade.sql at the start; hidden when nothing.
    QLabel* lbl_upgrade;

    QPushButton* SpeedButton1;
    QPushButton* btn_tutup;
    QPushButton* btn_simpan;
    // Hidden connect button; its caption tells the connection state.
    QString Button1Caption = QStringLiteral("Connect");

    platform::Connection* ZConnection1;
    platform::Connection* ZConnection2;
    // The web-service gateway, in the editions that mirror to it; else null.
    webservice::TWSConnection* WSConnection1 = nullptr;

    platform::Query* ZQuery1;
    platform::Query* ZQuery2;
    platform::Query* ZQuery3;
    platform::Query* ZQuery4;
    platform::Query* ZQuery5;
    platform::Query* ZQuery6;
    platform::Query* ZQuery9 = nullptr;
    platform::Query* ZQuery10 = nullptr;
    platform::Query* zQry_tanggalserver;

    void Button1Click();
    void ZConnection1BeforeConnect();
    void btn_simpanClick();
    void btn_tutupClick();
    void SpeedButton1Click();
    // Key filter of both port fields: returns false (and informs the user)
    // when the key is dropped.
    bool edt_portKeyPress(QChar key);
    // Shows the note on the database upgrade under the fields; empty hides it.
    void showUpgradeNote(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readAgeLimits();
    void readQueueColumn();
    void applyQueueColumn(platform::Connection& connection);
    void connectWithFileSettings();
    void connectLocalAndGateway();
    void connectGateway();
    void setDisplayServerFields();
    void disconnectByUser();
    // ---- machine connect failure (Unit2.cpp) ----
    void reportConnectFailure(const std::exception& e);
};
