/*
 * Handles the two combo-box choices of TFLayarClient and saves each to the settings file, under
 * the Poli or TV section. Choosing a staff name looks up that worker's id and position. Choosing a
 * display sets the TV number. Both handlers do nothing in editions whose traits lack that choice.
 */
#include "core/App.h"
#include "core/ULayarClient.h"
#include "core/Unit2.h"
#include "platform/db/Sql.h"

namespace {
const QString kPoli = QStringLiteral("Poli");
const QString kTv = QStringLiteral("TV");
} // namespace

void TFLayarClient::cbb1Select() {
    if (!app().traits().hasStaffChoice)
        return;
    platform::Query* q = app().Form2->ZQuery3;
    q->setSql(platform::sqlText(
        app().connection(),
        QStringLiteral("select id,jabatan from workers where nama=\"%1\" and aktif=\"1\" order by id asc"),
        {cbb1->currentText()}));
    // The query orders by id, so when several active workers share a name, the fields come from
    // the first row, the one with the lowest id.
    q->open();
    RzEdit1->setText(q->field(QStringLiteral("id")));
    lbl_jabatan->setText(q->field(QStringLiteral("jabatan")));

    const core::AppSettings& s = app().settings();
    s.write(kPoli, QStringLiteral("dokter"), cbb1->currentText());
    s.write(kPoli, QStringLiteral("kodedokter"), RzEdit1->text());
    s.write(kPoli, QStringLiteral("jabatan"), lbl_jabatan->text());
}

void TFLayarClient::cbb2Select() {
    if (!app().traits().hasDisplayChoice)
        return;
    const QString text = cbb2->currentText();
    // Only "Display TV 1" to "Display TV 10" match. For example, "Display TV 3" puts 3 in edt_tv
    // and saves it, while any other text changes and saves nothing.
    for (int n = 1; n <= 10; ++n) {
        if (text != QStringLiteral("Display TV %1").arg(n))
            continue;
        edt_tv->setText(QString::number(n));
        const core::AppSettings& s = app().settings();
        s.write(kTv, QStringLiteral("display"), text);
        s.write(kTv, QStringLiteral("kodedisplay"), edt_tv->text());
        return;
    }
}
