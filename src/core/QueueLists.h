#pragma once

#include "platform/ui/DataGrid.h"

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

namespace platform {
class Connection;
}

namespace core {

struct EditionTraits;

// Escapes the LIKE wildcards "%" and "_" (and the escape character "\") so
// that the text matches only itself inside a LIKE pattern.
QString escapeLikeWildcards(const QString& text);

// The day filter of a queue statement, as a piece of a platform::sqlText /
// sqlLower template ("%" already doubled, the date escaped for the
// connection):
//   substring(<column>,1,10) = "<date>" and <column> like "<date>%"
// Both conditions select the same rows; the like prefix lets the server use
// an index on the column. Example:
//   sqlLower(c, "update finger_unit set status=\"Sudah\" where kode=\"%1\" and " +
//               dayCondition(c, "TanggalFingger", date), {code});
QString dayCondition(const platform::Connection& connection, const QString& column, const QString& date);

// The list a service-point kind id (EDLoket) shows.
enum class ListKind { Clinic, Registration, Absent, Pharmacy, Cashier };
ListKind listKindOf(const QString& kindId);
// Editions without an absent list list 91 like a clinic.
ListKind listKindOf(const QString& kindId, const EditionTraits& traits);

// The grid that shows a list; the absent list shares the registration grid.
enum class GridKind { Clinic, Registration, Pharmacy, Cashier };
GridKind gridOf(ListKind kind);

// The statement that fills the list of a kind id on a day. onlyCalled is the
// clinic filter (only entries already called at the registration desk).
QString listStatement(const platform::Connection& connection, const QString& kindId, const QString& date,
                      bool onlyCalled, const EditionTraits& traits);

// The search statement of a kind id for a code or part of a name.
QString searchStatement(const platform::Connection& connection, const QString& kindId, const QString& date,
                        const QString& text, bool onlyCalled, const EditionTraits& traits);

// Trace file the clinic list statement goes to in editions that keep one.
QString clinicListTraceFile(bool onlyCalled);

// Visibility of the popup items (by object name) a list kind sets; items not
// listed keep their visibility.
std::vector<std::pair<QString, bool>> popupVisibility(GridKind grid, bool filterChecked);
// "Rincian Pelayanan" and the registration buttons by grid.
bool detailsButtonEnabled(GridKind grid);
bool registrationButtonsEnabled(GridKind grid);

// Row colours. The status field differs by grid; age limits are the texts
// of the settings form's age fields.
QString statusField(GridKind grid);
struct RowValues {
    QString umur;
    QString status;
    QString flag;
};
struct AgeLimits {
    QString min;
    QString max;
    QString lansia;
};
// elderlyBgr is the background of the elderly rule (it differs by edition).
platform::CellStyle rowStyle(GridKind grid, const RowValues& row, bool listHasRows, const AgeLimits& limits,
                             unsigned int elderlyBgr = 0x00FFFF);

// A colour given as hex with the bytes in the order blue, green, red.
QColor colorFromBgr(unsigned int bgr);

} // namespace core
