/*
 * Checks, once per start, whether the database has every index and the day column that
 * db/upgrade.sql adds, and tells whoever sets the program up. tellSiteUpgrade calls
 * readSiteUpgrade, which sends one information_schema query built by siteUpgradeQuery and turns
 * its rows into a SiteUpgradeState through stateOf. With nothing missing it removes the old notice
 * file and clears the note on app.Form2. Otherwise it finds the upgrade file, writes a long notice
 * beside the settings file, and puts a short note on stderr and on Form2. The client commands in
 * both texts come from the settings' [db] section, with each value passed through shellQuoted.
 */
#include "core/SiteUpgradeNotice.h"
#include "core/App.h"
#include "core/DayFilter.h"
#include "core/ErrorText.h"
#include "core/Unit2.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace core {

namespace {

// The table whose day column is checked; it leads the table list so that stateOf can see whether
// the table is visible before it reports the column.
const QString kDayColumnTable = QStringLiteral("finger_laporan");

// Each value is escaped by the connection and put in single quotes, then joined with commas, so
// {"a","b"} becomes 'a','b' for an in (...) list.
QString quotedList(const platform::Connection& connection, const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << u'\'' + connection.escape(v) + u'\'';
    return quoted.join(u',');
}

// Tables, index names and index columns compare as the server matches them.
QString key(const QString& table, const QString& name) {
    // Both parts are lowercased, so "Finger_Unit" with "IDX_A" and the server's "finger_unit" with
    // "idx_a" meet on the same hash key.
    return table.toLower() + u'.' + name.toLower();
}

QString normalisedColumns(const QString& columns) {
    // Lowercases and drops spaces, so "kode, TanggalFingger" equals "kode,tanggalfingger"; column
    // order still counts.
    return columns.toLower().remove(u' ');
}

// One statement: the tables the account sees, the upgrade's indexes by table and
// name with their columns in order, and the day column.
QString siteUpgradeQuery(const platform::Connection& connection) {
    // Each table goes into the list once, even when several upgrade indexes share it.
    QStringList tables{kDayColumnTable};
    QStringList names;
    for (const SiteUpgradeIndex& index : siteUpgradeIndexes()) {
        if (!tables.contains(QLatin1String(index.table)))
            tables << QLatin1String(index.table);
        names << QLatin1String(index.name);
    }
    const QString inTables = quotedList(connection, tables);
    // Three selects joined by union all, each tagged in its first column. Index rows concatenate
    // their columns in seq_in_index order with ", ", the same form as SiteUpgradeIndex::columns.
    // The where clause of the column part comes from serviceLogDayColumnFilter.
    return QStringLiteral("select 'table' as kind, table_name as tbl, '' as name, '' as cols from "
                          "information_schema.tables where table_schema=database() and table_name in (") +
           inTables +
           QStringLiteral(
               ") union all select 'index', table_name, index_name, group_concat(column_name order "
               "by seq_in_index separator ', ') from information_schema.statistics where "
               "table_schema=database() and table_name in (") +
           inTables + QStringLiteral(") and index_name in (") + quotedList(connection, names) +
           QStringLiteral(") group by table_name, index_name union all select 'column', table_name, "
                          "column_name, '' from information_schema.columns where ") +
           serviceLogDayColumnFilter();
}

SiteUpgradeState stateOf(const platform::ResultSet& result) {
    QSet<QString> tables;
    QHash<QString, QString> indexColumns;
    bool dayColumn = false;
    // A row tagged neither "table" nor "index" can only come from the column select, so any such
    // row means the day column exists.
    for (const std::vector<QString>& row : result.rows) {
        if (row.at(0) == QStringLiteral("table"))
            tables.insert(row.at(1).toLower());
        else if (row.at(0) == QStringLiteral("index"))
            indexColumns.insert(key(row.at(1), row.at(2)), row.at(3));
        else
            dayColumn = true;
    }
    SiteUpgradeState state;
    // With no visible table, missing stays empty, so an empty missing list means nothing unless
    // known is true.
    state.known = !tables.isEmpty();
    if (!state.known) {
        state.failure = QStringLiteral("none of the queue's tables is visible in information_schema");
        return state;
    }
    for (const SiteUpgradeIndex& index : siteUpgradeIndexes()) {
        const QString table = QLatin1String(index.table);
        const QString name = QLatin1String(index.name);
        const QString columns = QLatin1String(index.columns);
        // An index on a table the account cannot see is neither reported nor counted as missing.
        if (!tables.contains(table.toLower()))
            continue;
        const auto found = indexColumns.constFind(key(table, name));
        // Absent index: one item "table: name (columns)". Same name on other columns: a longer
        // item, plus an ownIndexes entry with the site's columns that ownIndexesFirst turns into a
        // drop command. Matching columns add nothing.
        if (found == indexColumns.cend())
            state.missing << QStringLiteral("%1: %2 (%3)").arg(table, name, columns);
        else if (normalisedColumns(*found) != normalisedColumns(columns)) {
            state.missing << QStringLiteral("%1: %2 (%3), ada dengan kolom lain (%4)")
                                 .arg(table, name, columns, *found);
            state.ownIndexes.push_back({table, name, *found});
        }
    }
    // The day column is reported only when its table is itself visible.
    if (tables.contains(kDayColumnTable) && !dayColumn)
        state.missing << kDayColumnTable + QStringLiteral(": kolom hari");
    return state;
}

int upgradeItemCount() {
    // One item per index plus the day column, so 5 indexes give 6; this is the "of N" in the
    // notice and the note.
    return static_cast<int>(siteUpgradeIndexes().size()) + 1;
}

// How a site without the upgrade fares, in the notice file and in the note.
const QString kWithoutUpgradeFares = QStringLiteral(
    "Program tetap berjalan, tetapi antrian akan makin lambat seiring bertambahnya riwayat: tanpa "
    "indeks ini setiap panggilan, pendaftaran, daftar dan laporan membaca seluruh tabel. Diukur "
    "dengan 8 loket sekaligus: sekali tekan lebih dari 1 detik mulai sekitar 100.000 baris "
    "riwayat antrian (finger_unit), sekitar 7 detik pada 500.000 baris; mulai sekitar 500.000 "
    "baris pendaftaran bisa ditolak karena menunggu nomor antrian loket lain lebih dari 10 detik "
    "(\"sedang dibuat oleh loket lain\", simpan ulang), dan perintah yang melewati 20 detik gagal "
    "(Lost connection; panggilan poli pada sekitar 2.000.000 baris).");

const QString kDb = QStringLiteral("db");

// The client with the site's server, account and database; the password is
// left to the client's prompt so that it never stands in a notice.
QString clientCommand(const AppSettings& settings, const QString& options = QString()) {
    // Options come right after the client name. An empty host or user is left out so that the
    // client's own default applies. A port such as " 3306 " is trimmed and written as 3306; a
    // non-numeric port is quoted as it stands. The database is always appended, and an empty name
    // becomes ''.
    QString command = options.isEmpty() ? QStringLiteral("mariadb") : QStringLiteral("mariadb ") + options;
    const QString host = settings.read(kDb, QStringLiteral("host"));
    const QString port = settings.read(kDb, QStringLiteral("port")).trimmed();
    const QString user = settings.read(kDb, QStringLiteral("user"));
    if (!host.isEmpty())
        command += QStringLiteral(" --host=") + shellQuoted(host);
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    if (isNumber)
        command += QStringLiteral(" --port=") + QString::number(portNumber);
    else if (!port.isEmpty())
        command += QStringLiteral(" --port=") + shellQuoted(port);
    if (!user.isEmpty())
        command += QStringLiteral(" --user=") + shellQuoted(user);
    return command + QStringLiteral(" -p --database=") +
           shellQuoted(settings.read(kDb, QStringLiteral("namadb")));
}

// Runs one ALTER TABLE through -e; the whole statement is passed as one shell word.
QString dropCommand(const AppSettings& settings, const SiteOwnIndex& index) {
    return clientCommand(settings) + QStringLiteral(" -e ") +
           shellQuoted(QStringLiteral("ALTER TABLE %1 DROP INDEX %2").arg(index.table, index.name));
}

QString programDir(const App& app) {
    // The folder of the settings file, where the install puts db/upgrade.sql.
    return QFileInfo(app.settings().path()).absolutePath();
}

// Where the file is, or that it is missing and where it belongs.
QString whereTheFileIs(const SiteUpgradeFile& file, const QString& dir) {
    // Both missing-file texts name this path. A file beside the program gives an empty text, so
    // the notice says nothing about it.
    const QString beside = QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("db/upgrade.sql")));
    if (file.besideProgram)
        return QString();
    if (file.found)
        return QStringLiteral("File upgrade tidak ada di folder program (") + beside +
               QStringLiteral("); perintah di bawah memakai salinan di folder sumber program.\n");
    return QStringLiteral("File upgrade TIDAK DITEMUKAN: tidak ada di folder program (") + beside +
           QStringLiteral(") maupun di folder sumber program. Salin db/upgrade.sql dari paket instalasi "
                          "program ke sana, lalu jalankan perintah di bawah.\n");
}

QString ownIndexesFirst(const App& app, const SiteUpgradeState& state) {
    // When any exist, it lists each own index with its drop command and ends with "Sesudah itu:",
    // so the upgrade command that noticeText prints next reads as the step after the drops.
    if (state.ownIndexes.empty())
        return QString();
    QString text = QStringLiteral(
        "Lebih dulu: indeks berikut dibuat oleh situs ini dengan nama indeks upgrade tetapi dengan kolom "
        "lain; upgrade tidak menggantinya, jadi menjalankannya lagi saja tidak cukup. Hapus indeks itu "
        "(jika program lain masih memerlukannya, buat lagi dengan nama lain):\n");
    for (const SiteOwnIndex& index : state.ownIndexes)
        text += QStringLiteral("  ") + index.table + u'.' + index.name + QStringLiteral(" (") +
                index.columns + QStringLiteral(")\n    ") + dropCommand(app.settings(), index) + u'\n';
    return text + QStringLiteral("Sesudah itu:\n");
}

QString noticeText(const App& app, const SiteUpgradeState& state, const SiteUpgradeFile& file) {
    const AppSettings& s = app.settings();
    QString text;
    QTextStream out(&text);
    // Line order: header with the executable, start time, database and the missing count of the
    // total; the missing items; the cost without the upgrade; the file location; the drop steps;
    // then the upgrade command and when the file is rewritten or removed.
    out << "Peringatan database antrian (" << app.traits().executableName << ", mulai "
        << app.clock().now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ")\n"
        << "Database \"" << s.read(kDb, QStringLiteral("namadb")) << "\" di "
        << s.read(kDb, QStringLiteral("host")) << ':' << s.read(kDb, QStringLiteral("port"))
        << " belum memiliki " << state.missing.size() << " dari " << upgradeItemCount()
        << " indeks/kolom yang ditambahkan db/upgrade.sql:\n";
    for (const QString& item : state.missing)
        out << "  " << item << '\n';
    out << kWithoutUpgradeFares << '\n'
        << whereTheFileIs(file, programDir(app)) << ownIndexesFirst(app, state)
        << "Jalankan sekali, saat loket tidak dipakai, di komputer ini (shell POSIX; dengan klien MySQL "
           "ketik mysql sebagai ganti mariadb). Sandi database ditanyakan oleh klien. Lihat README.md, "
           "\"Indexes the desk relies on\":\n"
        << "  " << siteUpgradeCommand(s, file.path) << '\n'
        << "File ini ditulis setiap kali program mulai selama masih ada yang kurang, dan dihapus setelah "
           "semuanya ada.\n";
    return text;
}

QString shortNote(const App& app, const SiteUpgradeState& state, const SiteUpgradeFile& file,
                  const QString& noticePath) {
    // One paragraph for stderr and the form. With own indexes, the run step first names them and
    // points to the notice file for their drop commands; a file that was not found adds one
    // sentence.
    QStringList ownIndexes;
    for (const SiteOwnIndex& index : state.ownIndexes)
        ownIndexes << index.table + u'.' + index.name;
    const QString run =
        ownIndexes.isEmpty()
            ? QStringLiteral("Jalankan sekali: ")
            : QStringLiteral("Hapus dulu indeks situs yang memakai nama indeks upgrade dengan kolom lain: ") +
                  ownIndexes.join(QStringLiteral(", ")) +
                  QStringLiteral(" (perintahnya di file itu); lalu jalankan sekali: ");
    const QString missingFile =
        file.found ? QString() : QStringLiteral("File upgrade tidak ditemukan di folder program. ");
    return QStringLiteral("Database belum di-upgrade: saat program mulai, %1 dari %2 indeks/kolom "
                          "db/upgrade.sql belum ada (rinciannya di %3). ")
               .arg(QString::number(state.missing.size()), QString::number(upgradeItemCount()),
                    QDir::toNativeSeparators(noticePath)) +
           kWithoutUpgradeFares + u' ' + missingFile + run + siteUpgradeCommand(app.settings(), file.path);
}

void toStderr(const QString& text) {
    // Trimmed so that a trailing newline does not add a blank line; flushed so the line shows at
    // once.
    std::fprintf(stderr, "%s\n", qUtf8Printable(text.trimmed()));
    std::fflush(stderr);
}

bool writeFile(const QString& path, const QString& text) {
    // Truncates any earlier notice; true only when the file opened, the write did not fail and the
    // flush succeeded.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    return file.write(text.toUtf8()) >= 0 && file.flush();
}

} // namespace

const std::vector<SiteUpgradeIndex>& siteUpgradeIndexes() {
    // Built once, on the first call, from the list included at build time; every later call
    // returns the same vector.
    static const std::vector<SiteUpgradeIndex> indexes{
#include "core/SiteUpgradeIndexes.inc"
    };
    return indexes;
}

SiteUpgradeState readSiteUpgrade(platform::Connection& connection) {
    // Any std::exception from the query or the parsing becomes a state with known false and the
    // error text in failure.
    try {
        return stateOf(connection.execute(siteUpgradeQuery(connection)));
    } catch (const std::exception& e) {
        SiteUpgradeState state;
        state.failure = errorText(e);
        return state;
    }
}

QString siteUpgradeNoticeFileName() {
    // tellSiteUpgrade puts this name in the settings file's folder.
    return QStringLiteral("koneksi-peringatan.txt");
}

SiteUpgradeFile findSiteUpgradeFile(const QString& programDir, const QString& sourceDir) {
    const QString relative = QStringLiteral("db/upgrade.sql");
    // Beside the program first (found and besideProgram true), then in the source tree (found
    // only); with neither, the beside path with both false. An empty sourceDir skips the second
    // look.
    const QString beside = QDir(programDir).absoluteFilePath(relative);
    if (QFileInfo(beside).isFile())
        return {QDir::toNativeSeparators(beside), true, true};
    const QString source = sourceDir.isEmpty() ? QString() : QDir(sourceDir).absoluteFilePath(relative);
    if (!source.isEmpty() && QFileInfo(source).isFile())
        return {QDir::toNativeSeparators(source), true, false};
    return {QDir::toNativeSeparators(beside), false, false};
}

SiteUpgradeFile findSiteUpgradeFile(const QString& programDir) {
    // The source folder is a build-time macro.
    return findSiteUpgradeFile(programDir, QStringLiteral(DESK_BUILT_FROM_SOURCE_DIR));
}

QString shellQuoted(const QString& text) {
    // The text stays bare only when it is non-empty and each character is an ASCII letter or digit
    // or one of these. Otherwise it is single-quoted and each ' becomes '\'' (close, escaped
    // quote, reopen): "a b" gives 'a b', "it's" gives 'it'\''s', and empty gives ''.
    static const QString plain = QStringLiteral("@%+=:,./_-");
    const bool bare = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || plain.contains(c);
    });
    if (bare)
        return text;
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString siteUpgradeCommand(const AppSettings& settings, const QString& upgradeFile) {
    // The upgrade file is fed to the client on stdin through "<".
    return clientCommand(settings, QStringLiteral("--skip-column-names --batch")) + QStringLiteral(" < ") +
           shellQuoted(upgradeFile);
}

void tellSiteUpgrade(App& app) {
    // The notice path is the settings file's folder plus the notice name, and the state is read
    // before anything is shown. The outer catch covers errors raised while building the path and
    // the texts, so nothing escapes to the caller.
    try {
        const SiteUpgradeState state = readSiteUpgrade(app.connection());
        const QString path =
            QFileInfo(app.settings().path()).absoluteDir().filePath(siteUpgradeNoticeFileName());
        // An unknown state leaves the old notice file and the form note as they were.
        if (!state.known) {
            toStderr(QStringLiteral("Could not check the database for db/upgrade.sql: ") + state.failure);
            return;
        }
        if (state.missing.isEmpty()) {
            // Removing a file that does not exist is fine here; an empty text clears the note.
            QFile::remove(path);
            app.Form2->showUpgradeNote(QString());
            return;
        }
        const SiteUpgradeFile file = findSiteUpgradeFile(programDir(app));
        const QString note = shortNote(app, state, file, path);
        toStderr(note);
        // A failed write is reported on stderr only; the note is still shown.
        if (!writeFile(path, noticeText(app, state, file)))
            toStderr(QStringLiteral("Could not write ") + QDir::toNativeSeparators(path));
        app.Form2->showUpgradeNote(note);
    } catch (const std::exception& e) {
        toStderr(QStringLiteral("Could not check the database for db/upgrade.sql: ") + errorText(e));
    }
}

} // namespace core
