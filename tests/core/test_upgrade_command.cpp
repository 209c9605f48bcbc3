// The command a site's notice gives for db/upgrade.sql is run by an
// administrator exactly as printed, from any folder, on the site's server with
// the site's account: it must reach that server and database, find the file,
// and keep names with spaces or quotes as names.
#include "core/SiteUpgradeNotice.h"
#include "core/Unit2.h"
#include "support/AppFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TestDatabase;

namespace {

struct TerminalRun {
    int exitCode = -1;
    bool askedPassword = false;
    QString output;
};

// Runs a command line with sh in a terminal of its own, from "/", and types the
// password when the client asks for it, as an administrator at a console does.
TerminalRun runInTerminal(const QString& command, const QString& password) {
    const QByteArray line = command.toUtf8();
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        return {};
    if (child == 0) {
        if (::chdir("/") == 0)
            ::execl("/bin/sh", "sh", "-c", line.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TerminalRun run;
    QByteArray output;
    for (int waited = 0; waited < 120000;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 100) == 0) {
            waited += 100;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break; // the terminal closes with the command's end
        output.append(buffer, n);
        if (!run.askedPassword && output.contains("Enter password:")) {
            run.askedPassword = true;
            const QByteArray typed = password.toUtf8() + '\n';
            if (::write(terminal, typed.constData(), typed.size()) != typed.size())
                break;
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = QString::fromUtf8(output);
    return run;
}

// The lines of a notice that are client commands, in their order.
QStringList commandsOf(const QString& notice) {
    QStringList commands;
    for (const QString& line : notice.split(u'\n'))
        if (line.trimmed().startsWith(QStringLiteral("mariadb ")))
            commands << line.trimmed();
    return commands;
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A site whose database and account have a space, quotes and a dollar sign in
// their names, on the test server, with the tables as a site that never ran the
// upgrade has them; the settings file names them, and the program's folder (the
// settings file's) holds db/upgrade.sql as the install puts it.
class UpgradeCommandOnAnOddlyNamedSite : public testing_support::OnTablesWithoutUpgrade,
                                         public testing_support::AppFixture {
protected:
    void SetUp() override {
        siteDb = db.name() + QStringLiteral(" site's \"db\" $HOME");
        siteUser = QStringLiteral("clerk o'k ") + db.name();
        db.exec(QStringLiteral("CREATE DATABASE `%1`").arg(siteDb));
        for (const QString& table : db.rows(QStringLiteral("SHOW TABLES")))
            db.exec(QStringLiteral("CREATE TABLE `%1`.`%2` LIKE `%3`.`%2`").arg(siteDb, table, db.name()));
        db.exec(
            QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(quoted(siteUser), sitePassword));
        db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(siteDb, quoted(siteUser)));
        const core::AppSettings settings(settingsPath());
        settings.write(QStringLiteral("db"), QStringLiteral("User"), siteUser);
        settings.write(QStringLiteral("db"), QStringLiteral("Password"), sitePassword);
        settings.write(QStringLiteral("db"), QStringLiteral("Namadb"), siteDb);
        ASSERT_TRUE(QDir(workDir.path()).mkpath(QStringLiteral("db")));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DESK_SOURCE_DIR "/db/upgrade.sql"), workPath("db/upgrade.sql")));
    }
    void TearDown() override {
        app.reset();
        db.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(quoted(siteUser)));
        db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(siteDb));
    }
    static QString quoted(QString text) { return text.replace(u'\'', QStringLiteral("''")); }

    core::SiteUpgradeState siteState() {
        db.exec(QStringLiteral("USE `%1`").arg(siteDb));
        const core::SiteUpgradeState state = core::readSiteUpgrade(db.admin());
        db.exec(QStringLiteral("USE `%1`").arg(db.name()));
        return state;
    }
    // The notice of a start, and its commands run as printed one after the other.
    void runTheNoticeCommands(int expected) {
        testing::internal::CaptureStderr();
        makeApp();
        const QString note = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QString notice = readAll(workPath(core::siteUpgradeNoticeFileName()));
        EXPECT_FALSE(notice.contains(sitePassword) || note.contains(sitePassword));
        EXPECT_TRUE(notice.contains(workPath("db/upgrade.sql"))) << notice.toStdString();
        const QStringList commands = commandsOf(notice);
        ASSERT_EQ(commands.size(), expected) << notice.toStdString();
        EXPECT_TRUE(note.contains(commands.last())) << note.toStdString();
        EXPECT_TRUE(app->Form2->lbl_upgrade->text().contains(commands.last()));
        app.reset();
        for (const QString& command : commands) {
            SCOPED_TRACE(command.toStdString());
            const TerminalRun run = runInTerminal(command, sitePassword);
            EXPECT_TRUE(run.askedPassword);
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            // The upgrade's lines come bare, without the client's column header.
            EXPECT_FALSE(run.output.split(QStringLiteral("\r\n")).contains(QStringLiteral("upgrade")))
                << run.output.toStdString();
        }
    }

    QString siteDb;
    QString siteUser;
    const QString sitePassword = QStringLiteral("s3cret pw");
};

// The notice's one command, typed as printed with the password at the client's
// prompt, upgrades the site's database on its server: nothing is missing after.
TEST_F(UpgradeCommandOnAnOddlyNamedSite, RunAsPrintedItUpgradesTheSitesDatabase) {
    ASSERT_GT(siteState().missing.size(), 40);
    runTheNoticeCommands(1);
    const core::SiteUpgradeState after = siteState();
    EXPECT_TRUE(after.known) << after.failure.toStdString();
    EXPECT_EQ(after.missing.join(u'\n').toStdString(), "");
}

// A site's own index under one of the upgrade's names, on other columns, is
// kept by every run of the upgrade: the notice names it and gives the command
// that drops it before the upgrade's; both run as printed complete the upgrade.
TEST_F(UpgradeCommandOnAnOddlyNamedSite, ASitesOwnIndexOfAnUpgradeNameIsDroppedFirst) {
    db.exec(QStringLiteral("ALTER TABLE `%1`.visits ADD INDEX idx_visits_unit (tanggal)").arg(siteDb));
    runTheNoticeCommands(2);
    const QString notice = readAll(workPath(core::siteUpgradeNoticeFileName()));
    const QStringList commands = commandsOf(notice);
    ASSERT_EQ(commands.size(), 2);
    EXPECT_TRUE(commands.first().contains(QStringLiteral("ALTER TABLE visits DROP INDEX idx_visits_unit")));
    EXPECT_TRUE(notice.indexOf(QStringLiteral("visits.idx_visits_unit (tanggal)")) <
                notice.indexOf(commands.first()));
    const core::SiteUpgradeState after = siteState();
    EXPECT_EQ(after.missing.join(u'\n').toStdString(), "");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(column_name) FROM information_schema.statistics "
                                       "WHERE table_schema='%1' AND index_name='idx_visits_unit'")
                            .arg(quoted(siteDb))),
              QStringLiteral("unit_id"));
}

// A value the notice puts into a command comes back from the shell as the same
// one word, whatever it holds.
TEST(UpgradeCommand, AQuotedValueIsOneWordForTheShell) {
    const QString values[] = {
        QStringLiteral("desk"),          QStringLiteral("my db"),
        QStringLiteral("o'brien"),       QStringLiteral("''"),
        QStringLiteral("say \"x\""),     QStringLiteral("$HOME `id` $(id) \\ ; & | > < * ? ~ # !"),
        QStringLiteral("-e drop"),       QStringLiteral(""),
        QStringLiteral("pusk\u00e9smas")};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + core::shellQuoted(value)});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), value + u'|');
    }
}

// The file beside the program wins; the source tree's stands in only where it
// exists; with neither the answer says so and names where the file belongs.
TEST(UpgradeCommand, TheUpgradeFileIsFoundBesideTheProgramElseInTheSourceTree) {
    QTemporaryDir program;
    QTemporaryDir source;
    QTemporaryDir empty;
    for (const QTemporaryDir* dir : {&program, &source}) {
        ASSERT_TRUE(QDir(dir->path()).mkpath(QStringLiteral("db")));
        QFile file(dir->filePath(QStringLiteral("db/upgrade.sql")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString programDir, sourceDir, path;
        bool found, beside;
    };
    const QString besideEmpty = empty.filePath(QStringLiteral("db/upgrade.sql"));
    const Case cases[] = {
        {program.path(), source.path(), program.filePath(QStringLiteral("db/upgrade.sql")), true, true},
        {empty.path(), source.path(), source.filePath(QStringLiteral("db/upgrade.sql")), true, false},
        {empty.path(), empty.filePath(QStringLiteral("gone")), besideEmpty, false, false},
        {empty.path(), QString(), besideEmpty, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.programDir + u' ' + c.sourceDir).toStdString());
        const core::SiteUpgradeFile file = core::findSiteUpgradeFile(c.programDir, c.sourceDir);
        EXPECT_EQ(file.path, c.path);
        EXPECT_EQ(file.found, c.found);
        EXPECT_EQ(file.besideProgram, c.beside);
    }
}

} // namespace
