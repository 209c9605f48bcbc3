/*
 * Maps a chosen service-point id to the kind that picks its list and call branch; the counter
 * always stays the chosen id, and only the kind and the two flags change.
 */
#include "core/ServicePoint.h"
#include "core/Edition.h"

namespace core {

ServicePointIds remapServicePoint(const QString& id, const EditionTraits& traits) {
    ServicePointIds ids{id, id, false, false};
    const auto lists = [&](const QString& kind) {
        ids.kind = kind;
        ids.named = true;
        ids.keepsRestoredCounter = true;
    };
    // Example: "88" gives kind "99", counter "88", with named and keepsRestoredCounter both true,
    // while "97" only sets named; any other id comes back unchanged with both flags false.
    if (id == QStringLiteral("94"))
        lists(kPharmacy);
    else if (id == QStringLiteral("95"))
        lists(kCashier);
    else if (id == QStringLiteral("96") || id == QStringLiteral("88"))
        lists(kRegistration);
    else if (id == QStringLiteral("90") || id == QStringLiteral("89"))
        lists(traits.remapsListLikeClinicsToZeroOne ? QStringLiteral("01") : id);
    else if (id == kRegistration || id == kCashier || id == kPharmacy)
        ids.named = true;
    return ids;
}

} // namespace core
