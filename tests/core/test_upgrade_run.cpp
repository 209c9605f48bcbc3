// db/upgrade.sql run as the README says: its command, by an account holding
// the rights the README names (or one of them less), over a site's own index of
// an upgrade name, and right after a run that was killed. Its last line and the
// client's exit status say whether everything is there.
#include "core/SiteUpgradeNotice.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

const QString kUpgradeFile = QStringLiteral(DESK_SOURCE_DIR "/db/upgrade.sql");
const QString kDone = QStringLiteral("db/upgrade.sql: done");

QString readmeSection() {
    QFile file(QStringLiteral(DESK_SOURCE_DIR "/README.md"));
    const QString readme = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const qsizetype from = readme.indexOf(QStringLiteral("## Indexes the desk relies on"));
    return from < 0 ? QString() : readme.mid(from, readme.indexOf(QStringLiteral("\n## "), from + 1) - from);
}

// The client's options of the README's command ("mariadb <options> <database> < db/upgrade.sql").
QStringList readmeClientOptions() {
    static const QRegularExpression command(QStringLiteral("^mariadb (.*)<database> < db/upgrade.sql$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = command.match(readmeSection());
    return m.hasMatch() ? m.captured(1).split(u' ', Qt::SkipEmptyParts) : QStringList{QStringLiteral("?")};
}

// The README's GRANT statements, "<database>" and "<account>" in them.
QStringList readmeGrants() {
    static const QRegularExpression grant(QStringLiteral("^GRANT [^\n]*;$"),
                                          QRegularExpression::MultilineOption);
    QStringList grants;
    for (auto i = grant.globalMatch(readmeSection()); i.hasNext();)
        grants << i.next().captured(0);
    return grants;
}

// The lines of the README's example of a run that keeps a site's own index, the
// "..." that stands for the other tables' lines left out.
QStringList readmeKeptIndexExample() {
    const QString section = readmeSection();
    const qsizetype at = section.indexOf(QStringLiteral("```\nfinger_unit: kept its own index"));
    if (at < 0)
        return {QStringLiteral("(no example in the README)")};
    const qsizetype from = at + 4;
    QStringList lines = section.mid(from, section.indexOf(QStringLiteral("```"), from) - from).split(u'\n');
    lines.removeAll(QStringLiteral("..."));
    lines.removeAll(QString());
    return lines;
}

// An account of its own for one database, given the rights of GRANT statements
// (on "<database>" to "<account>"); dropped at the end.
class Account {
public:
    Account(TestDatabase& db, const QStringList& grants)
        : m_db(db), m_user(db.name() + QStringLiteral("_up")) {
        m_db.exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY '%2'").arg(account(), password()));
        for (QString grant : grants)
            m_db.exec(grant.replace(QStringLiteral("<database>"), db.name())
                          .replace(QStringLiteral("<account>"), account()));
    }
    ~Account() {
        try {
            m_db.exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account()));
        } catch (const std::exception&) {
        }
    }
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    const QString& user() const { return m_user; }
    static QString password() { return QStringLiteral("upgrade-test"); }

private:
    QString account() const { return u'\'' + m_user + QStringLiteral("'@'%'"); }

    TestDatabase& m_db;
    QString m_user;
};

// The README's command, as the account, on the account's database.
class UpgradeRun {
public:
    UpgradeRun(const TestDatabase& db, const Account& account) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), Account::password());
        m_client.setProcessEnvironment(environment);
        m_client.setProcessChannelMode(QProcess::MergedChannels);
        m_client.setStandardInputFile(kUpgradeFile);
        m_client.start(QStringLiteral("mariadb"),
                       QStringList{QStringLiteral("--protocol=TCP"), QStringLiteral("-h"), db.server().host,
                                   QStringLiteral("-P"), QString::number(db.server().port),
                                   QStringLiteral("-u"), account.user()} +
                           readmeClientOptions() + QStringList{db.name()});
        m_client.waitForStarted();
    }
    // Its lines, once it has ended.
    QStringList lines() {
        finish();
        return m_output.split(u'\n', Qt::SkipEmptyParts);
    }
    int exitCode() {
        finish();
        return m_client.exitStatus() == QProcess::NormalExit ? m_client.exitCode() : -1;
    }
    void kill() {
        m_client.kill();
        m_client.waitForFinished();
    }

private:
    void finish() {
        if (m_client.state() != QProcess::NotRunning)
            m_client.waitForFinished(120000);
        m_output += QString::fromUtf8(m_client.readAll());
    }

    QProcess m_client;
    QString m_output;
};

std::string text(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

QStringList missingOfTheUpgrade(TestDatabase& db) {
    const core::SiteUpgradeState state = core::readSiteUpgrade(db.admin());
    return state.known ? state.missing : QStringList{state.failure};
}

int helperProcedures(TestDatabase& db) {
    return db
        .scalar(QStringLiteral("select count(*) from information_schema.routines where "
                               "routine_schema=database() and routine_name like 'desk\\_upgrade\\_%'"))
        .toInt();
}

// The line number of the file's first CREATE PROCEDURE: an account without
// CREATE ROUTINE stops there, before it changes anything.
int firstCreateProcedureLine() {
    QFile file(kUpgradeFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("CREATE PROCEDURE")))
            return i + 1;
    return -1;
}

// The README's rights complete the upgrade, exit 0 and say "done" last, with one
// line per table and no column header; a second run says only "done".
TEST(UpgradeRun, TheReadmesRightsCompleteItAndExitZero) {
    TestDatabase site(testing_support::withoutSiteUpgrade());
    Account account(site, readmeGrants());
    UpgradeRun run(site, account);
    const QStringList said = run.lines();
    EXPECT_EQ(run.exitCode(), 0) << text(said);
    EXPECT_FALSE(said.contains(QStringLiteral("upgrade"))) << text(said);
    EXPECT_EQ(said.size(), 22) << text(said);
    EXPECT_EQ(said.value(said.size() - 1).toStdString(), kDone.toStdString()) << text(said);
    EXPECT_EQ(text(missingOfTheUpgrade(site)), "");
    EXPECT_EQ(helperProcedures(site), 0);

    UpgradeRun again(site, account);
    EXPECT_EQ(text(again.lines()), kDone.toStdString());
    EXPECT_EQ(again.exitCode(), 0);
}

// One of the README's rights less: the run exits 1, never says "done" and says
// why; without ALTER or CREATE ROUTINE it applies nothing.
TEST(UpgradeRun, OneRightLessExitsNonZeroAndSaysWhy) {
    struct Case {
        const char* name;
        int grant;       // of the README's GRANT statements
        QString removed; // from it
        QString said;    // a line of the run, or the start of its last
        bool nothingApplied;
    };
    const Case cases[] = {
        {"without ALTER", 0, QStringLiteral("ALTER, "),
         QStringLiteral(
             "db/upgrade.sql: not done on finger_unit, finger_loket, finger_laporan, arduino, "
             "finger_online, finger_online_pasien, finger_online_non, units_antrian, units, "
             "bpjs_polyclinics_puskesmas, bpjs_polyclinics, workers, finger_libur, patients, visits, "
             "histories, expenses, bpjs_registrations, visitlabs, recipes; run it again"),
         true},
        {"without CREATE ROUTINE", 0, QStringLiteral(", CREATE ROUTINE"),
         QStringLiteral("ERROR 1044 (42000) at line %1: Access denied for user")
             .arg(firstCreateProcedureLine()),
         true},
        {"without SELECT on finger_laporan", 1, QStringLiteral("GRANT SELECT"),
         QStringLiteral(
             "finger_laporan: not changed: this account sees none of its columns; grant it SELECT on "
             "finger_laporan and run db/upgrade.sql again"),
         false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase site(testing_support::withoutSiteUpgrade());
        QStringList grants = readmeGrants();
        ASSERT_EQ(grants.size(), 2) << "the README's GRANT statements";
        ASSERT_TRUE(grants[c.grant].contains(c.removed));
        if (c.removed.startsWith(QStringLiteral("GRANT")))
            grants.removeAt(c.grant);
        else
            grants[c.grant].remove(c.removed);
        Account account(site, grants);
        UpgradeRun run(site, account);
        const QStringList said = run.lines();
        EXPECT_NE(run.exitCode(), 0) << text(said);
        EXPECT_FALSE(said.contains(kDone)) << text(said);
        EXPECT_TRUE(said.contains(c.said) || said.value(said.size() - 1).startsWith(c.said)) << text(said);
        EXPECT_EQ(site.secondaryIndexes() == 0, c.nothingApplied);
        EXPECT_EQ(helperProcedures(site), 0);
    }
}

// A site's own index or column under an upgrade name, defined otherwise: kept and
// named; the run is not done and exits 1 until the site drops it, and says so;
// after the drop it completes. The README's example is what the client prints.
TEST(UpgradeRun, ASitesOwnIndexOrColumnOfAnUpgradeNameIsNotDoneUntilDropped) {
    struct Case {
        const char* add;
        const char* drop;
        const char* kept;
        const char* last;
    };
    const Case cases[] = {{"alter table finger_unit add index idx_finger_unit_day (NoKartu)",
                           "alter table finger_unit drop index idx_finger_unit_day",
                           "finger_unit: kept its own index idx_finger_unit_day on (NoKartu), not the "
                           "upgrade's on (TanggalFingger); "
                           "drop it and run db/upgrade.sql again to have the upgrade's",
                           "db/upgrade.sql: not done: first drop the site's own index "
                           "finger_unit.idx_finger_unit_day, then run it "
                           "again"},
                          {"alter table finger_laporan add column hari date",
                           "alter table finger_laporan drop column hari",
                           "finger_laporan: kept its own column hari, not the upgrade's (DATE AS "
                           "(CAST(tanggal AS DATE)) VIRTUAL "
                           "INVISIBLE), and added nothing to the table; drop it and run db/upgrade.sql again "
                           "to have the upgrade's",
                           "db/upgrade.sql: not done: first drop the site's own column finger_laporan.hari, "
                           "then run it again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        TestDatabase site(testing_support::withoutSiteUpgrade());
        site.exec(QLatin1String(c.add));
        Account account(site, readmeGrants());
        for (int run = 1; run <= 2; ++run) {
            UpgradeRun upgrade(site, account);
            const QStringList said = upgrade.lines();
            EXPECT_NE(upgrade.exitCode(), 0) << text(said);
            EXPECT_FALSE(said.contains(kDone)) << text(said);
            EXPECT_TRUE(said.contains(QLatin1String(c.kept))) << text(said);
            EXPECT_TRUE(said.contains(QLatin1String(c.last))) << text(said);
            if (QLatin1String(c.add).contains(QLatin1String("idx_finger_unit_day")) && run == 1) {
                const QStringList example = readmeKeptIndexExample();
                QStringList shown;
                for (const QString& line : said)
                    if (example.contains(line))
                        shown << line;
                EXPECT_EQ(text(shown), text(example));
            }
        }
        site.exec(QLatin1String(c.drop));
        UpgradeRun after(site, account);
        const QStringList afterSaid = after.lines();
        EXPECT_EQ(afterSaid.value(afterSaid.size() - 1).toStdString(), kDone.toStdString())
            << text(afterSaid);
        EXPECT_EQ(after.exitCode(), 0);
        EXPECT_EQ(text(missingOfTheUpgrade(site)), "");
    }
}

// The id of the session of this database in a server state, or 0.
QString sessionIn(TestDatabase& db, const QString& state) {
    return db.scalar(
        QStringLiteral("select ifnull(min(id), 0) from information_schema.processlist where db=database() "
                       "and state='%1'")
            .arg(state));
}

bool waitUntilGone(TestDatabase& db, const QString& session) {
    QElapsedTimer waited;
    waited.start();
    while (db.scalar(QStringLiteral("select count(*) from information_schema.processlist where id=%1")
                         .arg(session)) != QStringLiteral("0")) {
        if (waited.elapsed() > 30000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A run killed while the server still runs its ALTER of finger_unit (held here
// behind a peer's open transaction), the helper procedures left behind: a run
// right after leaves that table to the next run and says so, with the session's
// id, and does the rest; once that session has ended, the next run completes.
TEST(UpgradeRun, ARunRightAfterAKilledOneSaysAnIndexIsBeingBuilt) {
    TestDatabase site(testing_support::withoutSiteUpgrade());
    Account account(site, readmeGrants());
    std::unique_ptr<platform::Connection> peer = site.newConnection();
    peer->connect();
    peer->execute(QStringLiteral("set autocommit=0"));
    peer->execute(QStringLiteral("select count(*) from finger_unit"));

    UpgradeRun killed(site, account);
    ASSERT_TRUE(site.waitForSessionIn(QStringLiteral("Waiting for table metadata lock")));
    const QString builder = sessionIn(site, QStringLiteral("Waiting for table metadata lock"));
    killed.kill();
    ASSERT_GT(helperProcedures(site), 0);

    UpgradeRun next(site, account);
    const QStringList said = next.lines();
    EXPECT_NE(next.exitCode(), 0) << text(said);
    EXPECT_TRUE(
        said.contains(QStringLiteral("finger_unit: not changed: an index is being built on it by another "
                                     "session (id %1); run db/upgrade.sql again when that has ended")
                          .arg(builder)))
        << text(said);
    EXPECT_TRUE(said.contains(QStringLiteral("db/upgrade.sql: not done on finger_unit; run it again")))
        << text(said);
    EXPECT_TRUE(said.contains(QStringLiteral("recipes: added idx_recipes_visit"))) << text(said);
    EXPECT_EQ(helperProcedures(site), 0);

    peer->execute(QStringLiteral("rollback"));
    ASSERT_TRUE(waitUntilGone(site, builder));
    UpgradeRun last(site, account);
    const QStringList lastSaid = last.lines();
    EXPECT_EQ(last.exitCode(), 0) << text(lastSaid);
    EXPECT_EQ(lastSaid.value(lastSaid.size() - 1).toStdString(), kDone.toStdString()) << text(lastSaid);
    EXPECT_EQ(text(missingOfTheUpgrade(site)), "");
}

} // namespace
