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

// Where the registration forms take a clinic's letter rank from.
enum class LetterRankSource {
    MappingLetter,      // the rank of the clinic mapping's letter (nomerurut)
    ClinicId,           // the clinic id, a leading "0" dropped ("03" -> "3")
    ClinicListPosition, // the position of the desk's choice in the clinic list; "0" when none
};

// Which of a ticket's old rows of the day the caller screen deletes before it
// gives a re-registration's new rows the ticket's code.
enum class RecodeDelete {
    None,         // deletes nothing
    AllButOnsite, // every row except those whose patient name contains "onsite"
    All,          // every row of the code on the working day
};

// Which queue row the pharmacy's call record is copied from.
enum class PharmacyCallSource {
    ObatRowByCode,   // the "obat" row whose noindex is the called code
    ObatRowByNumber, // the "obat" row with the called queue number
    UnitRowByNumber, // the row of this desk's unit with the called queue number
};

// What differs between the deliverables, as named flags and small values.
// Code asks a trait, never which deliverable it is.
struct EditionTraits {
    Deliverable deliverable;
    QString executableName;
    QString applicationTitle;
    FormSet formSet;
    // Name of the guard that lets only one instance run; empty: no guard.
    QString singleInstanceName;

    // Data module: the clinic mapping joins units on this column.
    QString clinicJoinColumn;
    // Data module: the look-up of one clinic also returns its letter rank.
    bool clinicLookupHasRank;

    // Settings form.
    bool hasWebService;             // connects to the web-service gateway too
    bool infoColumnFromInfoSection; // the second column shows [dbsimpus], not [db]
    bool hasStaffDatasets;          // ZQuery9/ZQuery10 exist
    QString infoColumnCaption;

    // Caller screen.
    bool greetsAtStart;                  // greeting message and focus at start
    bool hasStaffChoice;                 // staff list and its [Poli] keys
    bool hasDisplayChoice;               // display choice and [TV] keys
    bool readsRunAndShowAll;             // [RUN] AKTIF and [Tampil] Semua at start
    bool remapsListLikeClinicsToZeroOne; // 90 and 89 list as "01"
    bool unitNameFromUnits;              // Button10 reads units, no "Pendaftaran" rule
    bool plainClientCaptions;     // "Poli", "Cari No Antrian / Nama Pasien ", "Simpan Ke Simpus", headings
    bool hasRadioFilter;          // radio buttons over the hidden list filter
    bool listsShowPatientDetails; // queue lists show birth date and address
    bool cashierGridHasActions;   // cashier grid with call/absent buttons and no popup; else a plain grid
    bool doubleClickCalls;        // a double click on a list row calls it
    unsigned int elderlyRowBgr;   // background of elderly rows, hex blue-green-red
    bool clinicListsJoinUnits;    // clinic lists join units, not units_antrian
    bool absentListByUnitId;      // list 91 selects by unitid, not poli_rujukan
    bool hasAbsentList;           // 91 has its own list; else it lists like a clinic
    bool listsKeepNoClinicRows;   // clinic and pharmacy lists keep rows of poli "Tidak Ada"
    bool cashierListPayingOnly;   // the cashier lists only jenispasien "BAYAR"
    bool pharmacyListTraceFile;   // pharmacy list statement saved to "obat.txt" after it ran
    bool pharmacyListNeedsVisit;  // pharmacy list only with a visit of the day
    bool clinicListTraceFiles;    // clinic list statement saved to poli.txt / tidakpoli.txt
    bool listEnablesRegistrationButtons; // RzBitBtn6/7 enabled at the registration lists only
    bool hasAttendanceMarks;             // "HADIR"/"TIDAK HADIR"/onsite commands; RzBitBtn2/6/7 hidden
    bool hasActionBoardButton;           // the "Ada Tindakan" button
    bool hasBookingListButton;           // "Sinkronisasi Antrian Online" opens the booking list
    bool detailsButtonPrintsSheet;       // RzBitBtn3 is "Cetak Resep" and prints the registration sheet
    bool bookingListAnyStatus;           // the booking list shows bookings of every status, not only "1"
    bool bookingSearchByPatientId;       // "Cari Index" starts from the booking's patient id, not its name
    bool nameSearchByPatientType;   // name dialog: search needs a known patient type, any birth date, no "not
                                    // found"
    bool nameSaveMarksServiceLog;   // name dialog: the save also marks the registration's service-log rows
    bool serviceReportBySubqueries; // service-time report: numbered rows, a subquery per column,
                                    // onlineselect1.txt
    bool absenceMarkInline;         // "Tidak Ada Pasien" runs its own updates, not "TIDAK HADIR"
    bool absenceWritesCancelReason; // the inline absence also writes flag_batal and keteranganbatal
    bool absenceDeskRowByReferral;  // it finds the desk row by poli_rujukan, not by UnitID
    bool printMarkTraceFiles;       // "cetak medium.txt" / "cetak basic.txt" before the print mark
    bool sheetTracesVisitQuery;     // "resep.txt" before the registration sheet's visit query
    QString connectButtonCaption;
    int reloadIntervalMs;
    bool hasClockAndDailyRestart; // clock label and thread, restart timers, tray icon
    // Fixed-size status screen, lists never shown, "Mapping Simpan Simpus" opens the inbox.
    bool machineStatusScreen;
    // Working date guarded ("Error3: "), tomorrow read, booking poll switched on at the end.
    bool startupGuardsDateAndPolls;
    // Start-up: a database server that cannot be reached, or that refuses the
    // login for a cause that passes (too many connections, unknown account or
    // database), is waited for (tried again every few seconds, said on a
    // screen of its own), not a box that ends the program.
    bool waitsForServerAtStart;
    bool unitNameReconnects;       // failing unit name: "Error3: " and the connection reopened
    bool connectFailureNamesCause; // settings connect: access denied / cannot connect / other, one message
    bool showsVisitDayFlag;        // the check-in's visit-day flag Label16 is shown in the top panel
    // Unattended check-in of mobile bookings.
    bool checkInLogsQueuedToday;           // a card already queued today gets a "Reqbpjs-5" row
    bool checkInTracesTodayCount;          // today's duplicate count saved to "hari ini.txt"
    bool checkInTracesTomorrowFirst;       // "besok.txt" written before the statement runs
    bool checkInQueueDataBookingVisitDate; // queue data: booking's visit date, "daftar jkn besok.txt"

    // Calling a ticket.
    bool callRecordHasDisplayNumber; // finger_loket.tv carries the chosen display
    bool displayRowByCounterId;      // arduino row found by id_unit, staff written; else by loket prefix
    PharmacyCallSource pharmacyCallSource;
    bool tracesPharmacyCallAtStart; // "panggilobat.txt" in the start-up state
    bool clinicCallSetsCallFlag;    // flag_panggil "1" at the clinic call (and on the desk row with "1")
    bool clinicCallNeedsWaitingRow; // the clinic call marks the row only while it is "Belum"
    bool tracesClinicCallAtStart;   // "q.txt", "test123.txt", "q8.txt" in the start-up state

    // Queue numbering of the registration forms.
    bool queueFormKindByQueueId;     // queue registration form: clinic kind joined on kdPoliAntrian
    bool queueFormTracesNumbering;   // queue registration form: numbering statements to trace files
    bool queueFormWritesQueueRows;   // queue registration form: writes the four queue rows ("(OnsiteUlang) ")
    bool queueFormTracesDeskRow;     // queue registration form: desk-row insert to "pendaftaran button3.txt"
    bool queueFormChecksClinicIds;   // queue registration form: refuses an empty clinic id or insurer code
    bool queueFormReportsFailedSave; // queue registration form: "errorrrr simpan onsite ulang" on a failed
                                     // save
    bool handoverToSimpusForm;  // caller screen hand-over: the patient's oldest row to the information-system
                                // form
    bool handoverTraceFiles;    // caller screen hand-over: look-ups saved to "button13.txt" / "button12.txt"
    QString handoverErrorInfix; // caller screen hand-over: text between the error's class and its message
    // Caller screen hand-over: caption of its popup item S1.
    QString handoverMenuCaption;
    RecodeDelete recodeDeletes; // re-coding after a re-registration: the ticket's old rows deleted first
    bool recodeDeskRowByUnitId; // re-coding: desk rows told by UnitID, not poli_rujukan
    bool bookingCopyTraceFiles; // registration inbox: booking copy to "test3.sql" / "test4.sql"
    LetterRankSource letterRankSource; // registration forms: where a clinic's letter rank comes from
    bool inboxBookingAnyStatus;        // registration inbox: marks the booking done whatever its status
    bool inboxLogsRegistration; // registration inbox: a "Daftar" row in finger_laporan before the clinic row
    bool inboxTracesHistory;    // registration inbox: its history insert saved to "histories.txt"
    bool simpusFormVisitOnly;   // information-system form: registers the visit only, no queue rows
    QString simpusFormCaption;  // information-system form: window caption
    bool mirrorsVisitInserts;   // registration forms: each visit insert is sent to the gateway too
    bool mobileChainKindByCounterName; // mobile-booking chain: clinic kind joined to units_antrian by name
    bool mobileChainClinicByQueueId;   // mobile-booking chain: mapping joins bookings, takes kdPoliAntrian
    bool mobileChainMobileStatus;      // mobile-booking chain: marks bookings of status "2", not "1"
    bool mobileChainDeskRowFlagJkn;    // mobile-booking chain: desk row carries flag_jkn "1"
    QString mobileChainLogTest;        // mobile-booking chain: "test" of its finger_laporan row; "": none
    bool mobileChainRowsByProcedure;   // mobile-booking chain: SPinsertFingerUnitJKN writes the queue rows
    bool mobileChainStartsPoll;        // mobile-booking chain: its end switches the booking poll Timer2 on
    bool machineRegistrationForms; // registration forms: the machine's manual inbox path and unattended visit
                                   // form
    bool machineVisitByProcedure;  // machine registration forms: SPapmsimpus writes the insured visit; manual
                                   // path writes none
};

const EditionTraits& traitsOf(Deliverable deliverable);
const std::vector<Deliverable>& allDeliverables();
std::optional<Deliverable> deliverableByName(const QString& name);

} // namespace core
