#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace core {

enum class Deliverable {
    TandroReg_u3_2024,
    TandroReg_u1_2024,
    TandroReg_2023,
    TandroCloud,
    Tandro,
    Kelvasi_u1_2024,
    Kelvasi_u2_2024,
};

// Which set of forms the program creates at start.
enum class FormSet { Registration, CloudPlain, Machine };

// What differs between the deliverables, as named flags and small values.
// Code asks a trait, never which deliverable it is.
struct EditionTraits {
    Deliverable deliverable;
    QString executableName;
    QString applicationTitle;
    FormSet formSet;

    // Data module: the clinic mapping joins units on this column.
    QString clinicJoinColumn;
    // Data module: the look-up of one clinic also returns its letter rank.
    bool clinicLookupHasRank;

    // Settings form.
    bool hasWebService;               // connects to the web-service gateway too
    bool infoColumnFromInfoSection;   // the second column shows [dbsimpus], not [db]
    bool hasStaffDatasets;            // ZQuery9/ZQuery10 exist
    QString infoColumnCaption;

    // Caller screen.
    bool greetsAtStart;               // greeting message and focus at start
    bool hasStaffChoice;              // staff list and its [Poli] keys
    bool hasDisplayChoice;            // display choice and [TV] keys
    bool readsRunAndShowAll;          // [RUN] AKTIF and [Tampil] Semua at start
    bool remapsListLikeClinicsToZeroOne; // 90 and 89 list as "01"
    bool unitNameFromUnits;           // Button10 reads units, no "Pendaftaran" rule
    bool hasRadioFilter;              // radio buttons over the hidden list filter
    QString connectButtonCaption;
    int reloadIntervalMs;
};

const EditionTraits& traitsOf(Deliverable deliverable);
const std::vector<Deliverable>& allDeliverables();
std::optional<Deliverable> deliverableByName(const QString& name);

} // namespace core
