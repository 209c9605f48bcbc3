/*
 * Builds and drives the screen's four queue lists: clinic, registration, pharmacy and cashier.
 * buildLists binds each grid to its query and column set, and wires the popup menu and the row
 * colours. bindListHandlers connects clicks, column moves, double clicks and the search box.
 * Button5Click opens the list of the kind named in EDLoket, shows only that list's grid, sets
 * popup items and buttons, and may take the first waiting row as the current ticket. Clicks and
 * popup items turn the current row into a Ticket for takeTicket. The cashier grid is
 * dbgrdVolgaDBGrid4 when it exists, otherwise VolgaDBGrid4, and every cashier path reaches it
 * through cashierGrid.
 */
#include "core/App.h"
#include "core/QueueLists.h"
#include "core/ServicePoint.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "forms/uMasukNamaPasien.h"
#include "forms/uRujuk.h"
#include "forms/udbgrid.h"
#include "platform/sys/TraceFile.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using core::GridKind;
using platform::GridColumn;

namespace {

// Status text of a row that still waits. ticketOfRow compares it ignoring case, while Button5Click
// compares the first column's text with it exactly.
const QString kBelum = QStringLiteral("BELUM");

// A column of a queue grid; detail columns exist only in editions whose lists
// carry the patient's birth date and address.
struct ColumnDef {
    const char* field;
    const char* title;
    int width;
    // Only columns with this set are dropped when a list is built without details.
    bool detail = false;
};

// Keeps the order of the definitions and skips detail columns unless withDetails is set; for
// example, clinicColumns(false) yields 10 of its 12 columns, without birth date and address.
std::vector<GridColumn> columnsOf(std::initializer_list<ColumnDef> defs, bool withDetails) {
    std::vector<GridColumn> out;
    for (const ColumnDef& d : defs)
        if (withDetails || !d.detail)
            out.push_back(
                GridColumn{QString::fromLatin1(d.field), QString::fromLatin1(d.title), d.width, true, {}});
    return out;
}

std::vector<GridColumn> clinicColumns(bool details) {
    return columnsOf({{"statussidik", "Status Poli", 80},
                      {"kode", "No Antrian", 75},
                      {"id", "No Index", 75},
                      {"nama", "Nama Lengkap", 200},
                      {"tanggallahir", "Tanggal Lahir", 85, true},
                      {"Umur", "Umur Th", 60},
                      {"alamat", "Alamat / Desa", 200, true},
                      {"Flag", "Ket. Khusus", 120},
                      {"keterangan", "Catatan", 160},
                      {"jenis", "Jenis Peserta", 100},
                      {"no_kartu", "No Kartu", 120},
                      {"Poli_rujukan", "Poli Asal", 120}},
                     details);
}

std::vector<GridColumn> registrationColumns(bool details) {
    return columnsOf({{"statussidik", "Status", 70},
                      {"kode", "No Antrian", 75},
                      {"nourut", "No Urut Daftar", 90},
                      {"id", "No Index", 75},
                      {"nama", "Nama Lengkap", 200},
                      {"tanggallahir", "Tanggal Lahir", 85, true},
                      {"Umur", "Umur Th", 60},
                      {"alamat", "Alamat / Desa", 200, true},
                      {"Flag", "Ket. Khusus", 120},
                      {"keterangan", "Catatan", 160},
                      {"poli", "Poli", 120},
                      {"Kode_Poli", "Antrian Poli", 85},
                      {"jenis", "Jenis Peserta", 100},
                      {"no_kartu", "No Kartu", 120}},
                     details);
}

std::vector<GridColumn> pharmacyColumns(bool details) {
    return columnsOf({{"statussidik", "Status Poli", 80},
                      {"kasir", "Status Kasir", 80},
                      {"obat", "Status Obat", 80},
                      {"kode", "No Antrian", 75},
                      {"id", "No Index", 75},
                      {"nama", "Nama Lengkap", 200},
                      {"tanggallahir", "Tanggal Lahir", 85, true},
                      {"Umur", "Umur Th", 60},
                      {"alamat", "Alamat / Desa", 200, true},
                      {"Flag", "Ket. Khusus", 120},
                      {"keterangan", "Catatan", 160},
                      {"poli", "Poli", 120},
                      {"jenis", "Jenis Peserta", 100},
                      {"no_kartu", "No Kartu", 120}},
                     details);
}

// The plain cashier list of the editions without action buttons.
std::vector<GridColumn> plainCashierColumns() {
    // No entry here is marked as detail, so all 11 columns are kept whatever the edition shows.
    return columnsOf({{"statussidik", "Status Poli", 80},
                      {"kasir", "Status Kasir", 80},
                      {"kode", "No Antrian", 75},
                      {"id", "No Index", 75},
                      {"nama", "Nama Lengkap", 200},
                      {"Umur", "Umur Th", 60},
                      {"flag", "Ket Khusus", 120},
                      {"keterangan", "Catatan", 160},
                      {"poli", "Poli", 120},
                      {"jenis", "Jenis Peserta", 100},
                      {"no_kartu", "No Kartu", 120}},
                     false);
}

std::vector<GridColumn> cashierColumns(bool details) {
    // The "action" column must stay first: buildLists makes column 0 the action column and gives
    // it the same width of 55.
    return columnsOf({{"action", "Aksi", 55},
                      {"statussidik", "Status Poli", 80},
                      {"kasir", "Status Kasir", 80},
                      {"id", "No RM Pasien", 85},
                      {"kode", "No Antrian", 75},
                      {"nama", "Nama Lengkap", 200},
                      {"tanggallahir", "Tanggal Lahir", 85, true},
                      {"Umur", "Umur Th", 60},
                      {"alamat", "Alamat / Desa", 200, true},
                      {"flag", "Ket Khusus", 120},
                      {"keterangan", "Catatan", 160},
                      {"poli", "Poli", 120},
                      {"jenis", "Jenis Peserta", 100},
                      {"no_kartu", "No Kartu", 120}},
                     details);
}

// The two images of the cashier's action buttons. The first is drawn over the
// whole cell and the second over its right part, so the first carries its
// glyph in its left half.
QIcon callImage() {
    // The image is 48 by 24, but the circle and triangle fill only the left 24 by 24 square, and
    // the right half stays transparent as the comment above needs.
    QPixmap pm(48, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 150, 70));
    p.drawEllipse(QRectF(1, 1, 22, 22));
    QPainterPath play;
    play.moveTo(8, 6);
    play.lineTo(18, 12);
    play.lineTo(8, 18);
    play.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(play);
    return QIcon(pm);
}

// A red 24 by 24 circle with a white cross of two round-capped strokes, drawn over the right part
// of the cell.
QIcon absentImage() {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QRectF(1, 1, 22, 22));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
    return QIcon(pm);
}

// Clinic falls through the switch to VolgaDBGrid1. Cashier goes through cashierGrid, so it follows
// whichever cashier grid exists.
platform::DataGrid* gridOf(TFLayarClient& s, GridKind kind) {
    switch (kind) {
    case GridKind::Registration:
        return s.VolgaDBGrid2;
    case GridKind::Pharmacy:
        return s.VolgaDBGrid3;
    case GridKind::Cashier:
        return s.cashierGrid();
    case GridKind::Clinic:
        break;
    }
    return s.VolgaDBGrid1;
}

// Colours every cell of a grid by its row's age, status and special mark.
void attachRowColours(TFLayarClient& s, platform::DataGrid* grid, GridKind kind) {
    // Runs for each painted cell and reads the row's values at that moment, so a reload recolours
    // without rebinding. The screen is captured by reference and must outlive the model. A field
    // the list lacks reads as empty, and the age limits come from Form2's three edits only when
    // Form2 exists; otherwise the default AgeLimits apply.
    grid->datasetModel()->cellStyle = [&s, grid, kind](int row, int) {
        const platform::Query* q = grid->dataset();
        const auto value = [q, row](const QString& f) {
            return q->hasField(f) ? q->value(row, f) : QString();
        };
        const core::RowValues values{value(QStringLiteral("umur")), value(core::statusField(kind)),
                                     value(QStringLiteral("flag"))};
        core::AgeLimits limits;
        if (const TForm2* f = s.app().Form2)
            limits = {f->edt_min->text(), f->edt_max->text(), f->edt_lansia->text()};
        return core::rowStyle(kind, values, q->recordCount() > 0, limits, s.app().traits().elderlyRowBgr);
    };
}

// The current row of a list as a ticket; whether it waits is read from the
// status column of its kind of list.
TFLayarClient::Ticket ticketOfRow(const platform::Query& q, GridKind kind) {
    // kode, nourut, nama and id are read directly from every list. kode_poli, poli and the status
    // column are optional: a list without them gives empty text, which makes listedWaiting false.
    const auto optional = [&q](const QString& f) { return q.hasField(f) ? q.field(f) : QString(); };
    TFLayarClient::Ticket t;
    t.code = q.field(QStringLiteral("kode"));
    t.no = q.field(QStringLiteral("nourut"));
    t.name = q.field(QStringLiteral("nama"));
    t.index = q.field(QStringLiteral("id"));
    t.clinicCode = optional(QStringLiteral("kode_poli"));
    t.clinic = optional(QStringLiteral("poli"));
    // For example, "belum" or "Belum" both count as waiting; an empty status does not.
    t.listedWaiting = optional(core::statusField(kind)).compare(kBelum, Qt::CaseInsensitive) == 0;
    return t;
}

// Copies the current row into the screen: the clerk picked it as the current ticket.
void selectRow(TFLayarClient& s, const platform::Query& q, GridKind kind) {
    s.takeTicket(ticketOfRow(q, kind), TFLayarClient::TicketOrigin::Picked);
}

// The referral dialog starts from the row last clicked.
void fillReferral(TFLayarClient& s, const TFLayarClient::Ticket& t) {
    // Nothing is filled when the referral form has not been created.
    if (Tfrm_rujuk* r = s.app().frm_rujuk) {
        r->edt_noIndex->setText(t.index);
        r->edt_namapasien->setText(t.name);
        r->edt_noantrian->setText(t.code);
        r->edt_namapoliasal->setText(s.Edit4);
    }
}

// Reruns a dataset's statement, keeping its rows when the statement fails.
void refreshKeepingRow(platform::Query& q) {
    // Remembers the row index before reopening. When the new set has no row at that index, the
    // position stays where reopening put it.
    const int row = q.recNo();
    q.openWith(q.sql());
    if (row < q.recordCount())
        q.moveTo(row);
}

} // namespace

platform::DataGrid* TFLayarClient::cashierGrid() const {
    // The grid with action buttons wins over the plain cashier grid whenever it exists.
    if (dbgrdVolgaDBGrid4)
        return dbgrdVolgaDBGrid4;
    return VolgaDBGrid4;
}

std::vector<platform::DataGrid*> TFLayarClient::listGrids() const {
    return {VolgaDBGrid1, VolgaDBGrid2, VolgaDBGrid3, cashierGrid()};
}

void TFLayarClient::buildLists() {
    const bool details = app().traits().listsShowPatientDetails;
    VolgaDBGrid1->setDataset(ZQuery1, clinicColumns(details));
    VolgaDBGrid2->setDataset(ZQuery5, registrationColumns(details));
    VolgaDBGrid3->setDataset(ZQuery6, pharmacyColumns(details));
    // Only the plain cashier grid joins the popup grids; the grid with buttons has no context
    // menu.
    std::vector<platform::DataGrid*> popupGrids = {VolgaDBGrid1, VolgaDBGrid2, VolgaDBGrid3};
    if (dbgrdVolgaDBGrid4) {
        dbgrdVolgaDBGrid4->setDataset(ZQuery7, cashierColumns(details));
    } else {
        VolgaDBGrid4->setDataset(ZQuery7, plainCashierColumns());
        popupGrids.push_back(VolgaDBGrid4);
    }

    for (platform::DataGrid* g : popupGrids) {
        QPalette pal = g->palette();
        // The selected row's text is drawn in red.
        pal.setColor(QPalette::HighlightedText, Qt::red);
        g->setPalette(pal);
        g->verticalHeader()->setVisible(false);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // All popup grids share PopupMenu1, and openPopup records which grid and row it opened on.
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& pos) { openPopup(g, pos); });
    }
    // A menu closed without a choice leaves nothing behind; a chosen item has
    // taken its ticket by the time this runs.
    connect(PopupMenu1, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { m_popupTicket.reset(); }); });
    // The cashier colours go through cashierGrid, so they attach to the grid that got ZQuery7.
    attachRowColours(*this, VolgaDBGrid1, GridKind::Clinic);
    attachRowColours(*this, VolgaDBGrid2, GridKind::Registration);
    attachRowColours(*this, VolgaDBGrid3, GridKind::Pharmacy);
    attachRowColours(*this, cashierGrid(), GridKind::Cashier);
    if (!dbgrdVolgaDBGrid4)
        return;

    // The cashier grid: action buttons in column 0 instead of the popup menu.
    dbgrdVolgaDBGrid4->ActionColumn = 0;
    // Matches the width of 55 in cashierColumns so the two images fit the cell.
    dbgrdVolgaDBGrid4->setColumnWidth(0, 55);
    dbgrdVolgaDBGrid4->FirstActionImage = callImage();
    dbgrdVolgaDBGrid4->SecondActionImage = absentImage();
    // A row height of 32 leaves room for the 24-pixel-high images.
    dbgrdVolgaDBGrid4->SetRowHeight(32);
    // The button index is passed unchanged to dbgrdVolgaDBGrid4ActionClick, run through runGuarded
    // with the screen's dialogs.
    dbgrdVolgaDBGrid4->OnActionClick = [this](TDBGrid*, int button) {
        platform::runGuarded(dialogs(), [this, button] { dbgrdVolgaDBGrid4ActionClick(button); });
    };
}

void TFLayarClient::bindListHandlers() {
    on(chk_tampil, &QCheckBox::toggled, [this] { chk_tampilClick(); });
    // toggled also fires on unchecking. The isChecked test makes each radio button act only when
    // it becomes checked, so one switch runs one handler and not both.
    on(RzRadioButton1, &QRadioButton::toggled, [this] {
        if (RzRadioButton1->isChecked())
            RzRadioButton1Click();
    });
    on(RzRadioButton2, &QRadioButton::toggled, [this] {
        if (RzRadioButton2->isChecked())
            RzRadioButton2Click();
    });

    on(VolgaDBGrid1, &platform::DataGrid::rowClicked, [this] { VolgaDBGrid1CellClick(); });
    on(VolgaDBGrid2, &platform::DataGrid::rowClicked, [this] { VolgaDBGrid2CellClick(); });
    on(VolgaDBGrid3, &platform::DataGrid::rowClicked, [this] { VolgaDBGrid3CellClick(); });
    if (dbgrdVolgaDBGrid4)
        on(dbgrdVolgaDBGrid4, &platform::DataGrid::rowClicked, [this] { dbgrdVolgaDBGrid4CellClick(); });
    else
        on(VolgaDBGrid4, &platform::DataGrid::rowClicked, [this] { VolgaDBGrid4CellClick(); });
    // A column move on grids 1 and 2 copies the row through selectRow, without the name and
    // referral forms that clickTicket fills. Grid 3 and the cashier grids rerun their click
    // handler instead.
    const auto onColumnEnter = [this](platform::DataGrid* grid, void (TFLayarClient::*handler)()) {
        // Only a move between columns counts, not the reset when a list reopens.
        connect(grid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
                [this, handler](const QModelIndex& current, const QModelIndex& previous) {
                    // On a reopen the model resets and one of the indexes is invalid, so the
                    // handler does not run.
                    if (current.isValid() && previous.isValid())
                        platform::runGuarded(dialogs(), [this, handler] { (this->*handler)(); });
                });
    };
    onColumnEnter(VolgaDBGrid1, &TFLayarClient::VolgaDBGrid1ColEnter);
    onColumnEnter(VolgaDBGrid2, &TFLayarClient::VolgaDBGrid2ColEnter);
    onColumnEnter(VolgaDBGrid3, &TFLayarClient::VolgaDBGrid3CellClick);
    if (dbgrdVolgaDBGrid4)
        onColumnEnter(dbgrdVolgaDBGrid4, &TFLayarClient::dbgrdVolgaDBGrid4CellClick);
    else
        onColumnEnter(VolgaDBGrid4, &TFLayarClient::VolgaDBGrid4CellClick);
    // A double click calls the row it selected; the call runs even while the
    // call button is disabled.
    if (app().traits().doubleClickCalls)
        for (platform::DataGrid* g : {VolgaDBGrid1, VolgaDBGrid2, VolgaDBGrid3})
            on(g, &platform::DataGrid::rowDoubleClicked, [this] { BitUlangClick(); });

    // Forces upper case while keeping the cursor. setText fires textChanged again, and the early
    // return on text that is already upper case stops the second round.
    connect(edt_cari, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = edt_cari->cursorPosition();
        edt_cari->setText(upper);
        edt_cari->setCursorPosition(pos);
    });
    // Enter is taken before the line edit passes it on to the screen's default button.
    edt_cari->installEventFilter(this);
    on(btn_cari, &QPushButton::clicked, [this] { btn_cariClick(); });
}

void TFLayarClient::Button5Click() {
    const core::EditionTraits& t = app().traits();
    const QString kind = EDLoket->text();
    // The list kind comes from the text in EDLoket and the edition traits; the grid to fill
    // follows from that kind.
    const core::ListKind list = core::listKindOf(kind, t);
    const GridKind gridKind = core::gridOf(list);
    const bool onlyCalled = chk_tampil->isChecked();
    // Only the clinic list stores the choice: Tampil/Semua becomes "Tidak" when only called rows
    // are shown, and "Ya" otherwise.
    if (list == core::ListKind::Clinic) {
        chk_tampil->setText(onlyCalled ? QStringLiteral("Tidak Semua") : QStringLiteral("Semua"));
        app().settings().write(QStringLiteral("Tampil"), QStringLiteral("Semua"),
                               onlyCalled ? QStringLiteral("Tidak") : QStringLiteral("Ya"));
    }
    const QString statement = core::listStatement(app().connection(), kind, lbl_date, onlyCalled, t);
    if (list == core::ListKind::Clinic && t.clinicListTraceFiles)
        platform::writeTraceFile(core::clinicListTraceFile(onlyCalled), statement);

    platform::DataGrid* grid = gridOf(*this, gridKind);
    // The statement replaces the rows of the chosen grid's own query in place.
    grid->dataset()->openWith(statement);
    if (list == core::ListKind::Pharmacy && t.pharmacyListTraceFile)
        platform::writeTraceFile(QStringLiteral("obat.txt"), statement);
    // The machine's status screen fills its lists but never shows them.
    for (platform::DataGrid* g : listGrids())
        g->setVisible(g == grid && !t.machineStatusScreen);

    // Each pair names an action by objectName and gives its visibility; actions not named in the
    // pairs keep their previous visibility.
    const auto items = core::popupVisibility(gridKind, onlyCalled);
    for (QAction* a : PopupMenu1->actions())
        for (const auto& [name, visible] : items)
            if (a->objectName() == name)
                a->setVisible(visible);
    RzBitBtn3->setEnabled(core::detailsButtonEnabled(gridKind));
    // Editions without this trait leave RzBitBtn6 and RzBitBtn7 as they were.
    if (t.listEnablesRegistrationButtons) {
        RzBitBtn6->setEnabled(core::registrationButtonsEnabled(gridKind));
        RzBitBtn7->setEnabled(core::registrationButtonsEnabled(gridKind));
    }

    // A waiting first row becomes the current ticket; when it is the current
    // ticket already, the ticket stays as it was taken.
    const platform::DatasetModel* model = grid->datasetModel();
    const platform::Query* q = grid->dataset();
    // Needs at least one row and one column, with the current row's first column exactly "BELUM".
    // Its code or number must also differ from DisplayNomor and EDPilihNo. For example, when A12
    // with number 5 is already shown, the ticket is not taken again as Next.
    if (model->rowCount() > 0 && model->columnCount() > 0 && model->text(q->recNo(), 0) == kBelum &&
        (q->field(QStringLiteral("kode")) != DisplayNomor->text() ||
         q->field(QStringLiteral("nourut")) != EDPilihNo))
        takeTicket(ticketOfRow(*q, gridKind), TicketOrigin::Next);
}

// Opens the list as Button5Click does, then reruns the same statement once more and puts the
// cursor back on the row it was on.
void TFLayarClient::Button7Click() {
    Button5Click();
    const core::ListKind list = core::listKindOf(EDLoket->text(), app().traits());
    refreshKeepingRow(*gridOf(*this, core::gridOf(list))->dataset());
}

void TFLayarClient::chk_tampilClick() {
    // Unlike Button5Click, which sets this label only for the clinic list, this sets it for every
    // list before reloading.
    chk_tampil->setText(chk_tampil->isChecked() ? QStringLiteral("Tidak Semua") : QStringLiteral("Semua"));
    Button5Click();
}

void TFLayarClient::RzRadioButton1Click() {
    // setChecked fires toggled only when the state changes; that runs chk_tampilClick, which
    // reloads the list.
    chk_tampil->setChecked(true);
}

void TFLayarClient::RzRadioButton2Click() {
    chk_tampil->setChecked(false);
}

void TFLayarClient::VolgaDBGrid1CellClick() {
    clickTicket(VolgaDBGrid1, ticketOfRow(*ZQuery1, GridKind::Clinic));
}

void TFLayarClient::VolgaDBGrid1ColEnter() {
    selectRow(*this, *ZQuery1, GridKind::Clinic);
}

void TFLayarClient::VolgaDBGrid2CellClick() {
    clickTicket(VolgaDBGrid2, ticketOfRow(*ZQuery5, GridKind::Registration));
}

void TFLayarClient::VolgaDBGrid2ColEnter() {
    selectRow(*this, *ZQuery5, GridKind::Registration);
}

void TFLayarClient::VolgaDBGrid3CellClick() {
    clickTicket(VolgaDBGrid3, ticketOfRow(*ZQuery6, GridKind::Pharmacy));
}

void TFLayarClient::dbgrdVolgaDBGrid4CellClick() {
    clickTicket(cashierGrid(), ticketOfRow(*ZQuery7, GridKind::Cashier));
}

// The plain cashier list copies its row the same way as the grid with buttons.
void TFLayarClient::VolgaDBGrid4CellClick() {
    // Reads ZQuery7 through cashierGrid, as the grid with buttons does.
    dbgrdVolgaDBGrid4CellClick();
}

void TFLayarClient::clickTicket(platform::DataGrid* grid, const Ticket& ticket) {
    // Every grid takes the ticket first. The registration grid also gives the name form the clinic
    // queue code, the cashier grid sets lbl_poli, and grids 1 and 2 fill the referral dialog.
    takeTicket(ticket, TicketOrigin::Picked);
    if (grid == VolgaDBGrid2)
        if (Tfrm_namapasien* n = app().frm_namapasien)
            n->lbl_kodeantrian = ticket.clinicCode;
    if (grid == cashierGrid())
        lbl_poli = ticket.clinic;
    if (grid == VolgaDBGrid1 || grid == VolgaDBGrid2)
        fillReferral(*this, ticket);
}

// The popup's items act on the row it was opened on (or, beside the rows,
// on the ticket current then), whatever the reload does while it is open.
void TFLayarClient::openPopup(platform::DataGrid* grid, const QPoint& pos) {
    // A right click beside the rows selects nothing, and the popup then keeps the ticket that was
    // current, with no grid.
    const bool onRow = grid->indexAt(pos).isValid();
    if (onRow)
        platform::runGuarded(dialogs(), [this, grid] { selectHighlightedRow(grid); });
    // The snapshot is taken after the selection, so it holds the clicked row's ticket and where it
    // came from.
    m_popupTicket = PopupTicket{currentTicket(), m_ticketOrigin, onRow ? grid : nullptr};
    PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
}

void TFLayarClient::runPopupItem(void (TFLayarClient::*item)()) {
    // The snapshot is cleared before use, so the delayed reset on hiding finds nothing and it is
    // applied only once. With a grid, the click is replayed in full; otherwise only the ticket and
    // its origin are restored before the item runs.
    if (m_popupTicket) {
        const PopupTicket opened = *m_popupTicket;
        m_popupTicket.reset();
        if (opened.grid)
            clickTicket(opened.grid, opened.ticket);
        else
            takeTicket(opened.ticket, opened.origin);
    }
    (this->*item)();
}

void TFLayarClient::selectHighlightedRow(platform::DataGrid* grid) {
    // dbgrdVolgaDBGrid4 has no branch here, because that grid never opens the popup.
    if (grid == VolgaDBGrid1)
        VolgaDBGrid1CellClick();
    else if (grid == VolgaDBGrid2)
        VolgaDBGrid2CellClick();
    else if (grid == VolgaDBGrid3)
        VolgaDBGrid3CellClick();
    else if (grid == VolgaDBGrid4)
        VolgaDBGrid4CellClick();
}

void TFLayarClient::btn_cariClick() {
    const QString text = edt_cari->text();
    // Empty search text reloads the lists through btn_refreshClick instead of searching.
    if (text.isEmpty()) {
        btn_refreshClick();
        return;
    }
    const QString kind = EDLoket->text();
    const bool onlyCalled = chk_tampil->isChecked();
    // The query follows EDLoket's text. Any other kind, the clinic list among them, searches
    // ZQuery1 and also updates the chk_tampil label.
    platform::Query* q = ZQuery1;
    if (kind == core::kPharmacy)
        q = ZQuery6;
    else if (kind == core::kCashier)
        q = ZQuery7;
    else if (kind == core::kRegistration)
        q = ZQuery5;
    else
        chk_tampil->setText(onlyCalled ? QStringLiteral("Tidak Semua") : QStringLiteral("Semua"));
    q->openWith(core::searchStatement(app().connection(), kind, lbl_date, text, onlyCalled, app().traits()));
}

bool TFLayarClient::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box is consumed here, so it never reaches the screen's default button;
    // every other event goes to the base form's filter.
    if (watched == edt_cari && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Character 13, the carriage return, is the key that edt_cariKeyPress treats as a
            // search.
            platform::runGuarded(dialogs(), [this] { edt_cariKeyPress(QChar(13)); });
            return true;
        }
    }
    return core::Form::eventFilter(watched, event);
}

void TFLayarClient::edt_cariKeyPress(QChar key) {
    if (key == QChar(13))
        btn_cariClick();
}
