/*
 * Holds the fixed table of edition traits, one entry per deliverable, and looks entries up by
 * deliverable or by executable name. Each entry starts as a copy of the registration base or of an
 * earlier entry and overrides only the fields in which it differs, so a field it leaves out
 * inherits the value of the entry it was copied from. The table is built once, on first use, and
 * lives until the program exits; the lookups return references into it. A change to one entry
 * therefore also reaches every entry copied from it after that point in buildTable().
 */
#include "core/Edition.h"

namespace core {

namespace {

// Starts from value-initialised traits (t{}), so a field not assigned here, such as the
// mobile-chain fields other than mobileChainKindByCounterName, keeps its value-initialised or
// default-member value in every entry that does not set it.
EditionTraits registrationBase() {
    EditionTraits t{};
    // Every copy must overwrite deliverable and executableName: lookups return the first match, so
    // an entry that kept a copied value would never be found.
    t.deliverable = Deliverable::TandroReg_u3_2024;
    t.executableName = QStringLiteral("TandroReg_u3_2024");
    t.applicationTitle = QStringLiteral("Mirolent");
    t.formSet = FormSet::Registration;
    t.singleInstanceName = QString();
    t.clinicJoinColumn = QStringLiteral("kdPoliAntrian");
    t.clinicLookupHasRank = true;
    t.hasWebService = false;
    t.infoColumnFromInfoSection = false;
    t.hasStaffDatasets = true;
    t.infoColumnCaption = QStringLiteral("Server Simpus");
    t.greetsAtStart = true;
    t.hasStaffChoice = true;
    t.hasDisplayChoice = true;
    t.readsRunAndShowAll = false;
    t.remapsListLikeClinicsToZeroOne = false;
    t.unitNameFromUnits = false;
    t.plainClientCaptions = false;
    t.handoverMenuCaption = QStringLiteral("Simpan Ke Simpus/Simklinik");
    t.hasRadioFilter = true;
    t.listsShowPatientDetails = true;
    t.cashierGridHasActions = true;
    t.doubleClickCalls = true;
    t.elderlyRowBgr = 0x00FFFF;
    t.clinicListsJoinUnits = false;
    t.absentListByUnitId = false;
    t.hasAbsentList = true;
    t.listsKeepNoClinicRows = false;
    t.cashierListPayingOnly = false;
    t.pharmacyListTraceFile = false;
    t.pharmacyListNeedsVisit = true;
    t.clinicListTraceFiles = false;
    t.listEnablesRegistrationButtons = false;
    t.hasAttendanceMarks = true;
    t.hasActionBoardButton = true;
    t.hasBookingListButton = false;
    t.detailsButtonPrintsSheet = false;
    t.bookingListAnyStatus = false;
    t.bookingSearchByPatientId = false;
    t.nameSearchByPatientType = false;
    t.nameSaveMarksServiceLog = true;
    t.serviceReportBySubqueries = false;
    t.absenceMarkInline = false;
    t.absenceWritesCancelReason = false;
    t.absenceDeskRowByReferral = false;
    t.printMarkTraceFiles = false;
    t.sheetTracesVisitQuery = false;
    t.connectButtonCaption = QStringLiteral("Connect Database");
    // The base reloads every 40 000 ms; only the machine entries (and their copy) lower this to
    // 500 ms.
    t.reloadIntervalMs = 40000;
    t.hasClockAndDailyRestart = false;
    t.machineStatusScreen = false;
    t.startupGuardsDateAndPolls = false;
    t.waitsForServerAtStart = false;
    t.unitNameReconnects = false;
    t.connectFailureNamesCause = false;
    t.showsVisitDayFlag = false;
    t.checkInLogsQueuedToday = false;
    t.checkInTracesTodayCount = false;
    t.checkInTracesTomorrowFirst = false;
    t.checkInQueueDataBookingVisitDate = false;
    t.callRecordHasDisplayNumber = true;
    t.displayRowByCounterId = true;
    // This field takes three values across the table: ObatRowByCode here, ObatRowByNumber in the
    // u1 entry, and UnitRowByNumber in the 2023, cloud and machine entries. The plain entry
    // inherits UnitRowByNumber from cloud.
    t.pharmacyCallSource = PharmacyCallSource::ObatRowByCode;
    t.tracesPharmacyCallAtStart = true;
    t.clinicCallSetsCallFlag = false;
    t.clinicCallNeedsWaitingRow = false;
    t.tracesClinicCallAtStart = false;
    t.queueFormKindByQueueId = true;
    t.queueFormTracesNumbering = true;
    t.queueFormWritesQueueRows = false;
    t.queueFormTracesDeskRow = false;
    t.queueFormChecksClinicIds = true;
    t.queueFormReportsFailedSave = true;
    t.handoverToSimpusForm = false;
    t.handoverTraceFiles = false;
    t.handoverErrorInfix = QStringLiteral(" error buka simpan simpus : ");
    t.recodeDeletes = RecodeDelete::None;
    t.recodeDeskRowByUnitId = false;
    t.bookingCopyTraceFiles = true;
    t.letterRankSource = LetterRankSource::MappingLetter;
    t.inboxBookingAnyStatus = false;
    t.inboxLogsRegistration = true;
    t.inboxTracesHistory = false;
    t.simpusFormVisitOnly = false;
    t.simpusFormCaption = QStringLiteral("Register Inbox Simpus");
    t.mirrorsVisitInserts = false;
    t.mobileChainKindByCounterName = false;
    return t;
}

std::vector<EditionTraits> buildTable() {
    std::vector<EditionTraits> table;

    // The base itself is the first entry, which also makes it the fallback that traitsOf()
    // returns.
    table.push_back(registrationBase());

    // Differs from the base only in the list buttons, the absence marking, the pharmacy call
    // source, the clinic call flag, the queue form's writes and traces, and recoding, which
    // deletes all rows but onsite ones.
    EditionTraits u1 = registrationBase();
    u1.deliverable = Deliverable::TandroReg_u1_2024;
    u1.executableName = QStringLiteral("TandroReg_u1_2024");
    u1.listEnablesRegistrationButtons = true;
    u1.hasAttendanceMarks = false;
    u1.absenceMarkInline = true;
    u1.absenceWritesCancelReason = true;
    u1.absenceDeskRowByReferral = true;
    u1.pharmacyCallSource = PharmacyCallSource::ObatRowByNumber;
    u1.tracesPharmacyCallAtStart = false;
    u1.clinicCallSetsCallFlag = true;
    u1.queueFormWritesQueueRows = true;
    u1.queueFormTracesDeskRow = true;
    u1.recodeDeletes = RecodeDelete::AllButOnsite;
    table.push_back(u1);

    // Keeps the base's title and form set, and changes the clinic join column, list layout, call
    // handling and recoding. Its recoding deletes all rows and finds the desk row by unit id.
    EditionTraits r2023 = registrationBase();
    r2023.deliverable = Deliverable::TandroReg_2023;
    r2023.executableName = QStringLiteral("TandroReg_2023");
    r2023.clinicJoinColumn = QStringLiteral("kdPoli_puskesmas");
    r2023.greetsAtStart = false;
    r2023.hasStaffChoice = false;
    r2023.hasDisplayChoice = false;
    r2023.readsRunAndShowAll = true;
    r2023.remapsListLikeClinicsToZeroOne = true;
    r2023.unitNameFromUnits = true;
    r2023.hasRadioFilter = false;
    r2023.listsShowPatientDetails = false;
    r2023.clinicListsJoinUnits = true;
    r2023.absentListByUnitId = true;
    r2023.pharmacyListNeedsVisit = false;
    r2023.clinicListTraceFiles = true;
    r2023.listEnablesRegistrationButtons = true;
    r2023.hasAttendanceMarks = false;
    r2023.hasActionBoardButton = false;
    r2023.hasBookingListButton = true;
    r2023.serviceReportBySubqueries = true;
    r2023.nameSearchByPatientType = true;
    r2023.absenceMarkInline = true;
    r2023.printMarkTraceFiles = true;
    r2023.callRecordHasDisplayNumber = false;
    r2023.displayRowByCounterId = false;
    r2023.pharmacyCallSource = PharmacyCallSource::UnitRowByNumber;
    r2023.tracesPharmacyCallAtStart = false;
    r2023.clinicCallNeedsWaitingRow = true;
    r2023.tracesClinicCallAtStart = true;
    r2023.queueFormKindByQueueId = false;
    r2023.queueFormTracesNumbering = false;
    r2023.queueFormWritesQueueRows = true;
    r2023.queueFormChecksClinicIds = false;
    r2023.queueFormReportsFailedSave = false;
    r2023.handoverTraceFiles = true;
    r2023.handoverMenuCaption = QStringLiteral("Simpan Ke Simpus");
    r2023.handoverErrorInfix = QStringLiteral(" error raised, with message : ");
    r2023.recodeDeletes = RecodeDelete::All;
    r2023.recodeDeskRowByUnitId = true;
    r2023.bookingCopyTraceFiles = false;
    table.push_back(r2023);

    // Copied from the base, not from the 2023 entry, so the list settings it shares with that
    // entry are repeated here. The fields it does not set keep the base's value, for example
    // serviceReportBySubqueries, tracesClinicCallAtStart and queueFormWritesQueueRows.
    EditionTraits cloud = registrationBase();
    cloud.deliverable = Deliverable::TandroCloud;
    cloud.executableName = QStringLiteral("TandroCloud");
    cloud.applicationTitle = QStringLiteral("Mirolent Cloud");
    cloud.formSet = FormSet::CloudPlain;
    cloud.clinicJoinColumn = QStringLiteral("kdPoli_puskesmas");
    cloud.clinicLookupHasRank = false;
    cloud.hasWebService = true;
    cloud.infoColumnFromInfoSection = true;
    cloud.hasStaffDatasets = false;
    cloud.infoColumnCaption = QStringLiteral("Server Simpus Cloud");
    cloud.greetsAtStart = false;
    cloud.hasStaffChoice = false;
    cloud.hasDisplayChoice = false;
    cloud.readsRunAndShowAll = true;
    cloud.remapsListLikeClinicsToZeroOne = true;
    cloud.unitNameFromUnits = true;
    cloud.plainClientCaptions = true;
    cloud.handoverMenuCaption = QStringLiteral("Simpan Ke Simpus");
    cloud.cashierGridHasActions = false;
    cloud.doubleClickCalls = false;
    cloud.elderlyRowBgr = 0xEBDED3;
    cloud.detailsButtonPrintsSheet = true;
    cloud.hasRadioFilter = false;
    cloud.listsShowPatientDetails = false;
    cloud.clinicListsJoinUnits = true;
    cloud.absentListByUnitId = true;
    cloud.pharmacyListNeedsVisit = false;
    cloud.listEnablesRegistrationButtons = true;
    cloud.hasAttendanceMarks = false;
    cloud.hasActionBoardButton = false;
    cloud.hasBookingListButton = true;
    cloud.bookingListAnyStatus = true;
    cloud.nameSearchByPatientType = true;
    cloud.nameSaveMarksServiceLog = false;
    cloud.bookingSearchByPatientId = true;
    // The cloud and plain clients mark absence with the same updates as the 2023 build.
    cloud.absenceMarkInline = true;
    cloud.sheetTracesVisitQuery = true;
    cloud.bookingCopyTraceFiles = false;
    cloud.handoverToSimpusForm = true;
    cloud.handoverErrorInfix = QStringLiteral(" error raised, with message : ");
    cloud.letterRankSource = LetterRankSource::ClinicId;
    cloud.inboxBookingAnyStatus = true;
    cloud.inboxLogsRegistration = false;
    cloud.simpusFormVisitOnly = true;
    cloud.simpusFormCaption = QStringLiteral("Register Inbox");
    cloud.mirrorsVisitInserts = true;
    cloud.connectButtonCaption = QStringLiteral("Connect Database Cloud");
    cloud.callRecordHasDisplayNumber = false;
    cloud.displayRowByCounterId = false;
    cloud.pharmacyCallSource = PharmacyCallSource::UnitRowByNumber;
    cloud.tracesPharmacyCallAtStart = false;
    cloud.clinicCallNeedsWaitingRow = true;
    table.push_back(cloud);

    // Copied from cloud, so it inherits cloud's form set, handover form, booking search and call
    // settings. It turns back only the web service, the info column and its caption, the connect
    // caption, the title, the row colour and the letter rank, and it also adds the history trace
    // and drops the visit-insert mirror.
    EditionTraits plain = cloud;
    plain.deliverable = Deliverable::Tandro;
    plain.executableName = QStringLiteral("Tandro");
    plain.applicationTitle = QStringLiteral("Mirolent");
    plain.hasWebService = false;
    plain.infoColumnFromInfoSection = false;
    plain.infoColumnCaption = QStringLiteral("Server Simpus");
    plain.connectButtonCaption = QStringLiteral("Connect Database");
    plain.elderlyRowBgr = 0x2D2DFF;
    plain.letterRankSource = LetterRankSource::ClinicListPosition;
    plain.inboxTracesHistory = true;
    plain.mirrorsVisitInserts = false;
    table.push_back(plain);

    // Built from the base rather than from the plain entry, so each plain-like value below is set
    // again by hand. Fields that cloud sets and this entry does not keep the base's value, for
    // example letterRankSource, handoverToSimpusForm and bookingListAnyStatus.
    EditionTraits machine = registrationBase();
    machine.deliverable = Deliverable::Kelvasi_u1_2024;
    machine.executableName = QStringLiteral("Kelvasi_u1_2024");
    machine.applicationTitle = QStringLiteral("zKelvasi");
    machine.formSet = FormSet::Machine;
    machine.greetsAtStart = false;
    machine.hasStaffChoice = false;
    machine.hasDisplayChoice = false;
    machine.readsRunAndShowAll = true;
    machine.hasRadioFilter = false;
    machine.listsShowPatientDetails = false;
    machine.clinicListsJoinUnits = true;
    machine.absentListByUnitId = true;
    machine.pharmacyListNeedsVisit = false;
    machine.listEnablesRegistrationButtons = true;
    machine.reloadIntervalMs = 500;
    // The only entries with a single-instance name are this one and its copy, machine2.
    machine.singleInstanceName = QStringLiteral("Kelvasi");
    machine.hasClockAndDailyRestart = true;
    // A status screen for the unattended check-in over the plain client's lists.
    machine.machineStatusScreen = true;
    machine.startupGuardsDateAndPolls = true;
    machine.waitsForServerAtStart = true;
    machine.unitNameReconnects = true;
    machine.connectFailureNamesCause = true;
    machine.checkInLogsQueuedToday = true;
    machine.remapsListLikeClinicsToZeroOne = true;
    machine.unitNameFromUnits = true;
    machine.cashierGridHasActions = false;
    machine.doubleClickCalls = false;
    machine.elderlyRowBgr = 0x2D2DFF;
    machine.absenceMarkInline = true;
    machine.hasAbsentList = false;
    machine.listsKeepNoClinicRows = true;
    machine.cashierListPayingOnly = true;
    machine.pharmacyListTraceFile = true;
    // The machine screen runs the plain client's handlers.
    machine.callRecordHasDisplayNumber = false;
    machine.displayRowByCounterId = false;
    machine.pharmacyCallSource = PharmacyCallSource::UnitRowByNumber;
    machine.tracesPharmacyCallAtStart = false;
    machine.clinicCallNeedsWaitingRow = true;
    machine.bookingCopyTraceFiles = false;
    machine.mobileChainKindByCounterName = true;
    // These mobile-chain fields and machineRegistrationForms are assigned only here; the other
    // entries keep their initial values.
    machine.mobileChainClinicByQueueId = true;
    machine.mobileChainMobileStatus = true;
    machine.mobileChainDeskRowFlagJkn = true;
    machine.mobileChainLogTest = QStringLiteral("M-JKN");
    machine.mobileChainStartsPoll = true;
    machine.machineRegistrationForms = true;
    machine.simpusFormCaption = QStringLiteral("Register Inbox");
    table.push_back(machine);

    // Copied from machine, so it inherits the single-instance name, the status screen, the 500 ms
    // reload and the mobile-chain settings. It changes the log test text and the procedure-based
    // reads, and it swaps the queued-today log for the two check-in traces.
    EditionTraits machine2 = machine;
    machine2.deliverable = Deliverable::Kelvasi_u2_2024;
    machine2.executableName = QStringLiteral("Kelvasi_u2_2024");
    machine2.mobileChainLogTest = QStringLiteral("M-JKNQ8");
    machine2.mobileChainRowsByProcedure = true;
    machine2.machineVisitByProcedure = true;
    machine2.showsVisitDayFlag = true;
    machine2.checkInLogsQueuedToday = false;
    machine2.checkInTracesTodayCount = true;
    machine2.checkInTracesTomorrowFirst = true;
    machine2.checkInQueueDataBookingVisitDate = true;
    table.push_back(machine2);

    return table;
}

// A function-local static is initialised once, on first call, and the standard makes that
// initialisation thread-safe. The vector is never changed afterwards, so references into it stay
// valid.
const std::vector<EditionTraits>& table() {
    static const std::vector<EditionTraits> t = buildTable();
    return t;
}

} // namespace

// A linear scan that returns the first entry with the deliverable. An unknown deliverable silently
// gets the base registration traits rather than an error.
const EditionTraits& traitsOf(Deliverable deliverable) {
    for (const EditionTraits& t : table())
        if (t.deliverable == deliverable)
            return t;
    return table().front();
}

// Built once, in table order: the base, u1, 2023, cloud, plain, machine and machine2 entries,
// seven in all.
const std::vector<Deliverable>& allDeliverables() {
    static const std::vector<Deliverable> all = [] {
        std::vector<Deliverable> v;
        for (const EditionTraits& t : table())
            v.push_back(t.deliverable);
        return v;
    }();
    return all;
}

// The whole executable name must match, ignoring letter case only: a prefix never matches. An
// unknown name gives nullopt, unlike the fallback that traitsOf() uses.
std::optional<Deliverable> deliverableByName(const QString& name) {
    for (const EditionTraits& t : table())
        if (t.executableName.compare(name, Qt::CaseInsensitive) == 0)
            return t.deliverable;
    return std::nullopt;
}

} // namespace core
