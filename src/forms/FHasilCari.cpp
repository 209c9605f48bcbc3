#include "forms/FHasilCari.h"

TFormHasilCari::TFormHasilCari(core::App& app) : core::Form(app, QStringLiteral("FormHasilCari")) {
    setWindowTitle(QStringLiteral("Hasil Pencarian Pasien"));
}
