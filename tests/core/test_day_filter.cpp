#include "core/DayFilter.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <gtest/gtest.h>

namespace {

TEST(DayFilter, EveryDayFilterGetsTheEquivalentPrefixCondition) {
    struct Case {
        QString templ;
        QString date;
        QString expected; // after sqlText with the date as %1
    };
    const Case cases[] = {
        {"select 1 from t where kode=\"%1\"", "2026-12-12", "select 1 from t where kode=\"2026-12-12\""},
        {"where substring(TanggalFingger,1,10)=\"%1\" and x=1", "2026-12-12",
         "where substring(TanggalFingger,1,10)=\"2026-12-12\" and TanggalFingger like \"2026-12-12%\" and "
         "x=1"},
        {"where substring(finger_unit.TanggalFingger,1,10) = \"%1\"", "2026-12-12",
         "where substring(finger_unit.TanggalFingger,1,10) = \"2026-12-12\" and finger_unit.TanggalFingger "
         "like "
         "\"2026-12-12%\""},
        {"WHERE SUBSTRING(TanggalFingger,1,10)=\"%1\" or substring(tanggalfingger,1,10)=\"%1\"", "2026-12-12",
         "WHERE SUBSTRING(TanggalFingger,1,10)=\"2026-12-12\" and TanggalFingger like \"2026-12-12%\" or "
         "substring(tanggalfingger,1,10)=\"2026-12-12\" and tanggalfingger like \"2026-12-12%\""},
        // A date that is not one still matches only itself.
        {"where substring(TanggalFingger,1,10)=\"%1\"", "20%_\"x",
         "where substring(TanggalFingger,1,10)=\"20%_\\\"x\" and TanggalFingger like \"20\\\\%\\\\_\\\"x%\""},
    };
    platform::Connection closed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ.toStdString());
        EXPECT_EQ(platform::sqlText(closed, core::withDayPrefix(closed, c.templ, c.date), {c.date}),
                  c.expected);
    }
}

} // namespace
