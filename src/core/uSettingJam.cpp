/*
 * Builds the form for clinic opening hours and holidays. ZTable1 holds finger_waktu and ZTable3
 * holds finger_libur; each is edited in its own grid through a TableEditor. ZTable2 holds units
 * and feeds the computed clinic-name column. Grid edits are buffered as pending values per row.
 * They are posted to the database when the current row changes, when focus leaves the grid, or
 * when the form is exited.
 */
#include "core/uSettingJam.h"
#include "core/App.h"
#include "core/Unit2.h"

#include <QAbstractItemDelegate>
#include <QGroupBox>
#include <QVBoxLayout>

Tfrm_settingjam::Tfrm_settingjam(core::App& app) : core::Form(app, QStringLiteral("frm_settingjam")) {
    setWindowTitle(QStringLiteral("Setting Jam Pendaftaran"));
    platform::Connection* c = &app.connection();
    ZTable1 = new platform::Query(c, this);
    ZTable2 = new platform::Query(c, this);
    ZTable3 = new platform::Query(c, this);
    hoursEditor = std::make_unique<platform::TableEditor>(ZTable1, QStringLiteral("finger_waktu"),
                                                          QStringLiteral("UnitID"), false);
    holidaysEditor = std::make_unique<platform::TableEditor>(ZTable3, QStringLiteral("finger_libur"),
                                                             QStringLiteral("id"), true);

    DBGrid1 = new platform::DataGrid;
    // NamaPoli is not read from ZTable1; clinicName computes it for each row from ZTable2.
    DBGrid1->setDataset(ZTable1, {{QStringLiteral("UnitID"), QStringLiteral("Kode Poli"), 80},
                                  {QStringLiteral("NamaPoli"), QStringLiteral("Nama Poli"), 220, true,
                                   [this](int row) { return clinicName(row); }},
                                  {QStringLiteral("JamBuka"), QStringLiteral("Jam Buka"), 90},
                                  {QStringLiteral("JamTutup"), QStringLiteral("Jam Tutup"), 90}});
    DBGrid2 = new platform::DataGrid;
    DBGrid2->setDataset(ZTable3, {{QStringLiteral("id"), QStringLiteral("No"), 60},
                                  {QStringLiteral("Tanggal"), QStringLiteral("Tanggal"), 110},
                                  {QStringLiteral("Keterangan"), QStringLiteral("Keterangan"), 300}});
    bindEditing(DBGrid1, hoursEditor.get(), false);
    bindEditing(DBGrid2, holidaysEditor.get(), true);

    auto* upper = new QGroupBox(QStringLiteral("Setting Jam Buka Tutup per Poli "));
    (new QVBoxLayout(upper))->addWidget(DBGrid1);
    auto* lower = new QGroupBox(QStringLiteral("Setting Hari Libur"));
    (new QVBoxLayout(lower))->addWidget(DBGrid2);
    SpeedButton1 = new QPushButton(QStringLiteral("Keluar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    layout->addWidget(lower);
    layout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    resize(640, 520);
    on(SpeedButton1, &QPushButton::clicked, [this] { SpeedButton1Click(); });

    // Loading the form opens the holidays table: the program's first
    // database access, which opens the connection.
    holidaysEditor->openTable();
}

void Tfrm_settingjam::bindEditing(platform::DataGrid* grid, platform::TableEditor* editor,
                                  bool markHolidayEdits) {
    grid->setEditable(true);
    // Edits stay in the row until the grid leaves it, then the row is posted.
    grid->datasetModel()->storeValue = [editor](int row, const QString& field, const QString& value) {
        editor->setPending(row, field, value);
        return true;
    };
    // Only the holidays grid resets flag and Keterangan when an existing row starts being edited.
    if (markHolidayEdits)
        connect(grid, &platform::DataGrid::editStarted, this, [this](int row) { ZTable3AfterEdit(row); });
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [grid, editor](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // A reverted edit drops the buffered values of the grid's current row.
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    editor->cancelEdit(grid->currentIndex().row());
            });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, editor](const QModelIndex&, const QModelIndex& previous) {
                // previous is invalid on the first selection, so nothing is posted then. Post
                // errors are shown through runGuarded instead of escaping the signal handler.
                if (previous.isValid())
                    platform::runGuarded(dialogs(), [&] { editor->post(previous.row()); });
            });
    // Leaving the grid posts every buffered row, not just the current one.
    connect(grid, &platform::DataGrid::leftGrid, this,
            [this, editor] { platform::runGuarded(dialogs(), [&] { editor->postAll(); }); });
    connect(grid, &platform::DataGrid::insertRequested, this, [grid, editor] {
        // The new row becomes current, so moving off it later posts it through the row-change
        // handler.
        const int row = editor->appendRow();
        grid->setCurrentIndex(grid->model()->index(row, 0));
    });
    connect(grid, &platform::DataGrid::deleteRequested, this, [this, editor](int row) {
        // The row is deleted only after the user confirms with OK; Cancel leaves it untouched.
        if (dialogs().message(QStringLiteral("Delete record?"), platform::MsgKind::Confirmation,
                              platform::Ok | platform::Cancel) == platform::mrOk)
            platform::runGuarded(dialogs(), [&] { editor->deleteRow(row); });
    });
}

// units is loaded once and kept open on later shows. Hours and holidays reopen each time, and the
// hours grid reloads so NamaPoli is recomputed against units.
void Tfrm_settingjam::FormShow() {
    hoursEditor->openTable();
    if (!ZTable2->active()) {
        ZTable2->setSql(QStringLiteral("select * from units"));
        ZTable2->open();
    }
    holidaysEditor->openTable();
    DBGrid1->datasetModel()->reload();
}

void Tfrm_settingjam::ZTable3AfterEdit(int row) {
    // New rows, and rows already in edit mode, keep their values; only the first edit of a stored
    // holiday row sets flag to "Belum" and clears Keterangan.
    if (holidaysEditor->isNewRow(row) || holidaysEditor->inEditMode(row))
        return;
    holidaysEditor->setPending(row, QStringLiteral("flag"), QStringLiteral("Belum"));
    holidaysEditor->setPending(row, QStringLiteral("Keterangan"), QString());
}

// A linear search of units for the row's UnitID, run for each displayed row. It returns empty when
// units is not open or no id matches; for example, UnitID 7 with no units row of id 7 gives an
// empty name.
QString Tfrm_settingjam::clinicName(int row) const {
    if (!ZTable2->active())
        return QString();
    const QString id = ZTable1->value(row, QStringLiteral("UnitID"));
    for (int i = 0; i < ZTable2->recordCount(); ++i)
        if (ZTable2->value(i, QStringLiteral("id")) == id)
            return ZTable2->value(i, QStringLiteral("unit"));
    return QString();
}

void Tfrm_settingjam::SpeedButton1Click() {
    // Both tables are posted without runGuarded, so a post error leaves this method before either
    // form closes.
    hoursEditor->postAll();
    holidaysEditor->postAll();
    closeForm();
    app().Form2->btn_tutupClick();
}
