#include "forms/FCariPasien.h"

TFormCari::TFormCari(core::App& app) : core::Form(app, QStringLiteral("FormCari")) {
    setWindowTitle(QStringLiteral("Cari Pasien"));
}
