#pragma once

#include "registration/VisitWrites.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

namespace platform {
class Connection;
} // namespace platform

namespace webservice {
class TWSConnection;
class TWSQuery;
} // namespace webservice

namespace registration {

// The statements that write a registered visit a second time on the remote
// database behind the gateway, in the order they ran locally, their literals
// in remoteQuoting. The visit insert is sent as it ran; the rows that hang on
// it cannot name the local visit id, so they take the remote database's newest
// visit of the registration date and patient, which is the one the visit
// insert has just written there.
std::vector<WrittenVisit::Statement> mirroredStatements(const platform::Connection& connection,
                                                        const VisitForm& form, const VisitLabels& labels,
                                                        const WrittenVisit& written);

// The text of a failed send: "Data gagal ditambahkan" and the error.
QString mirrorFailureText(const QString& error);

// The statement with its literals quoted the way every SQL mode reads alike:
// an embedded quote doubled instead of escaped by a backslash, a backslash
// still escaped. The statements are built for the local connection, and the
// remote server's SQL mode is unknown.
QString remoteQuoting(const QString& statement);

// Sends a registration's information-system inserts through the gateway, one
// query component per insert step. The local rows are committed before; what
// the gateway did not take is returned as one text for the desk's report.
class MirroredInserts : public QObject {
    Q_OBJECT
public:
    explicit MirroredInserts(QObject* parent = nullptr);

    // Binds every query component to the gateway connection; nullptr leaves
    // them unbound (each send then fails with "Connection isn't set").
    void bindTo(webservice::TWSConnection* connection);

    // Sends the statements of one registration and returns what did not get
    // through (empty when all did): each failure's text and the tables whose
    // rows were not sent. A gateway that is not connected is connected first.
    // The whole send of one registration gets the connection's time-out
    // (wstimeout) in all; statements left when it has run out are not sent.
    // When the remote visit insert did not get through, the rows that would
    // hang on it are not sent either (they would attach to another remote visit).
    QString send(const platform::Connection& connection, const VisitForm& form, const VisitLabels& labels,
                 const WrittenVisit& written);

    // One query component per insert step.
    webservice::TWSQuery* WSQuery1; // visits, general patient
    webservice::TWSQuery* WSQuery2; // histories
    webservice::TWSQuery* WSQuery3; // expenses
    webservice::TWSQuery* WSQuery4; // visits, insured patient
    webservice::TWSQuery* WSQuery5; // bpjs_registrations
    webservice::TWSQuery* WSQuery6; // visitlabs

private:
    webservice::TWSQuery* queryFor(VisitStep step, bool insured) const;
    enum class Outcome { Sent, Failed, NotSent };
    // Sent when the gateway ran the statement; NotSent when the send's time
    // had run out before it; Failed otherwise, with the error's text unless
    // the gateway's error event made it a quiet refusal.
    Outcome sendOne(webservice::TWSQuery& query, const QString& statement, std::optional<QString>& error);
    // Connects a gateway that is not connected (it failed at start-up or
    // since); the reason it is still not connected, or nothing.
    std::optional<QString> reconnect(webservice::TWSConnection* gateway);

    QPointer<webservice::TWSConnection> m_gateway;
};

} // namespace registration
