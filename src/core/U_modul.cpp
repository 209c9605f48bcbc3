/*
 * Creates the datasets of TModul1 on the application's shared connection. Two look-ups join the
 * active BPJS clinic rows to units; the second narrows them by unit name and polisakit. ZQuery5
 * has no SQL yet. The patient listing adds village, type, schedule and sex names. This file only
 * sets the SQL and never opens a query.
 */
#include "core/U_modul.h"
#include "core/App.h"
#include "core/Unit2.h"

TModul1::TModul1(core::App& app) : core::DataModule(app, QStringLiteral("Modul1")) {
    platform::Connection* c = &app.connection();
    const core::EditionTraits& t = app.traits();
    // The join column comes from the edition's traits, so one query text fits tables that link to
    // units by different column names; a column named x gives "bpjs.x=pkm.id".
    const QString join = QStringLiteral("bpjs.") + t.clinicJoinColumn + QStringLiteral("=pkm.id");

    ZQuery3 = new platform::Query(c, this);
    ZQuery3->setObjectName(QStringLiteral("ZQuery3"));
    ZQuery3->setSql(QStringLiteral("select distinct pkm.unit as unit,pkm.id as id,bpjs.warna as warna from "
                                   "bpjs_polyclinics_puskesmas as bpjs left join units as pkm on(") +
                    join + QStringLiteral(") where bpjs.aktif=1"));

    ZQuery4 = new platform::Query(c, this);
    ZQuery4->setObjectName(QStringLiteral("ZQuery4"));
    // nomerurut is selected only when the edition's clinic look-up has a rank; otherwise the
    // result has just unit, id and warna.
    ZQuery4->setSql(QStringLiteral("select distinct pkm.unit as unit,pkm.id as id,bpjs.warna as warna") +
                    (t.clinicLookupHasRank ? QStringLiteral(", bpjs.nomerurut as nomerurut") : QString()) +
                    QStringLiteral(" from bpjs_polyclinics_puskesmas as bpjs left join units as pkm on(") +
                    join +
                    QStringLiteral(") where bpjs.aktif=1 and pkm.unit=:unit and bpjs.polisakit=:polisakit"));

    ZQuery5 = new platform::Query(c, this);
    ZQuery5->setObjectName(QStringLiteral("ZQuery5"));

    TampilanPasien = new platform::Query(c, this);
    TampilanPasien->setObjectName(QStringLiteral("TampilanPasien"));
    // Left joins keep patients whose village, type, schedule or sex is unset, with those columns
    // null; rows are ordered by patient id, then schedule id.
    TampilanPasien->setSql(QStringLiteral(
        "SELECT patients.id, patients.nama, "
        "patients.alamat,villages.desa,patients.tgl_lahir,patients.nama_kk,"
        "sexes.singkatan,patients.no_kartu,patients.no_hp,typepatients.jenis,schedules.nama as "
        "namajenis,patients.tanggal_rutin FROM patients LEFT JOIN villages ON "
        "villages.id=patients.village_id "
        "LEFT JOIN typepatients ON typepatients.id=patients.typepatient_id LEFT JOIN schedules ON "
        "schedules.id=patients.schedule_id LEFT JOIN sexes ON sexes.id=patients.sex_id ORDER BY patients.id, "
        "schedules.id asc"));
}
