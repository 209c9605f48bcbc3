#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {
class Connection;
}

namespace core {

class App;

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

// What a database lacks of the upgrade, as one read of information_schema finds it.
struct SiteUpgradeState {
    // False when the read itself failed (lost link, no answer) or showed none of
    // the tables: then nothing is known to be missing.
    bool known = false;
    // "finger_unit: idx_finger_unit_day (TanggalFingger)", an index of that name on
    // other columns with what it has, "finger_laporan: kolom hari"; the indexes
    // of tables the account cannot see are left out.
    QStringList missing;
    // Why the read failed.
    QString failure;
};

// One query on information_schema (TABLES, STATISTICS and COLUMNS of the current
// database). Never throws.
SiteUpgradeState readSiteUpgrade(platform::Connection& connection);

// The name of the notice file, written beside the settings file.
QString siteUpgradeNoticeFileName();

// Once a start, after the first connection: where the database lacks what
// db/upgrade.sql adds, tells the person who sets the program up, and nobody
// else: the notice file beside the settings file, a note on the settings form,
// a line on stderr. A database with everything has its old notice file
// removed. A read that fails is told on stderr only. Shows no box, never throws.
void tellSiteUpgrade(App& app);

} // namespace core
