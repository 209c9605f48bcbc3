#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {
class Connection;
}

namespace core {

class App;
class AppSettings;

// One index db/upgrade.sql adds: its table, its name, its columns in order
// ("kode, TanggalFingger").
struct SiteUpgradeIndex {
    const char* table;
    const char* name;
    const char* columns;
};

// Every index the upgrade adds, read from the README's table of them when the
// program is built.
const std::vector<SiteUpgradeIndex>& siteUpgradeIndexes();

// An index a site made itself under one of the upgrade's names: its table, its
// name and the columns it has.
struct SiteOwnIndex {
    QString table;
    QString name;
    QString columns;
};

// What a database lacks of the upgrade, as one read of information_schema finds it.
struct SiteUpgradeState {
    // False when the read itself failed (lost link, no answer) or showed none of
    // the tables: then nothing is known to be missing.
    bool known = false;
    // "finger_unit: idx_finger_unit_day (TanggalFingger)", an index of that name on
    // other columns with what it has, "finger_laporan: kolom hari"; the indexes
    // of tables the account cannot see are left out.
    QStringList missing;
    // The site's own indexes under one of the upgrade's names but on other
    // columns: the upgrade keeps them, so they must be dropped before it runs.
    std::vector<SiteOwnIndex> ownIndexes;
    // Why the read failed.
    QString failure;
};

// One query on information_schema (TABLES, STATISTICS and COLUMNS of the current
// database). Never throws.
SiteUpgradeState readSiteUpgrade(platform::Connection& connection);

// The name of the notice file, written beside the settings file.
QString siteUpgradeNoticeFileName();

// Where the upgrade file is for a program whose settings file lies in
// programDir: db/upgrade.sql in that folder (where the install puts it), else
// the one of the source tree the program was built from. found is false when
// neither exists; path is then where the install would have put it.
struct SiteUpgradeFile {
    QString path;
    bool found = false;
    bool besideProgram = false;
};
SiteUpgradeFile findSiteUpgradeFile(const QString& programDir, const QString& sourceDir);
SiteUpgradeFile findSiteUpgradeFile(const QString& programDir);

// The text as one word of a POSIX shell: bare when it holds only characters
// the shell leaves alone, else in single quotes.
QString shellQuoted(const QString& text);

// The one command that applies the upgrade file to the database of the
// settings' [db] section, for a POSIX shell: host, port, user and database
// from the settings, the password asked by the client (-p), and the options
// with which the client prints the upgrade's lines bare.
QString siteUpgradeCommand(const AppSettings& settings, const QString& upgradeFile);

// Once a start, after the first connection: where the database lacks what
// db/upgrade.sql adds, tells the person who sets the program up, and nobody
// else: the notice file beside the settings file, a note on the settings form,
// a line on stderr. A database with everything has its old notice file
// removed. A read that fails is told on stderr only. Shows no box, never throws.
void tellSiteUpgrade(App& app);

} // namespace core
