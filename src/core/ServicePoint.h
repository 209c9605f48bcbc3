#pragma once

#include <QString>

namespace core {

struct EditionTraits;

// What a chosen service-point id (units_antrian.id) means for this desk.
struct ServicePointIds {
    QString kind;    // selects the list, grid and call branch
    QString counter; // goes into display rows and call records
    bool named;      // one of the ids with a fixed meaning
    // At start-up the counter id restored from the settings file is kept
    // for the ids that list another kind's queue.
    bool keepsRestoredCounter;
};

ServicePointIds remapServicePoint(const QString& chosenId, const EditionTraits& traits);

// Service-point kinds with their own list and call branch.
inline const QString kPharmacy = QStringLiteral("97");
inline const QString kCashier = QStringLiteral("98");
inline const QString kRegistration = QStringLiteral("99");
inline const QString kAbsentList = QStringLiteral("91");

} // namespace core
