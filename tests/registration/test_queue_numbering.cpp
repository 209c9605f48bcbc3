/*
 * Checks queue numbering for registration. The pure helpers turn a mapping letter into a rank, a
 * rank and a clinic kind into a queue letter, and a letter and number into a padded code.
 * QueueNumbering is then run against seeded queue tables. The Numbering fixture fills units, the
 * clinic mapping and one day of desk, clinic and counter rows, and it builds a QueueNumbering from
 * an edition's traits and a form. Every call to number() is given a NumberingLock for a day; it
 * fills QueueNumberLabels and reports whether the kind was known and a clinic number issued.
 */
#include "core/Edition.h"
#include "platform/db/DatabaseError.h"
#include "registration/QueueNumbering.h"
#include "registration_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace registration;
using core::Deliverable;
using registration_tests::clockAt;
using registration_tests::connectTo;

namespace {

// ---------------------------------------------------------------------------
// Letters and codes

TEST(QueueLetters, RankOfTheMappingLetter) {
    // letterRank gives the alphabet position of one capital letter, so A is 1, O is 15 and Z is
    // 26. Lower case, empty text, two letters, a digit or a leading space give no rank.
    const std::pair<const char*, std::optional<int>> cases[] = {{"A", 1},
                                                                {"B", 2},
                                                                {"O", 15},
                                                                {"Z", 26},
                                                                {"a", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"AB", std::nullopt},
                                                                {"1", std::nullopt},
                                                                {" A", std::nullopt}};
    for (const auto& [letter, rank] : cases)
        EXPECT_EQ(letterRank(QString::fromLatin1(letter)), rank) << letter;
}

// The kind is the mapping's polisakit text. Kind "1" maps ranks 1 to 15 onto A to O, and kind "0"
// maps ranks 1 to 10 onto P to Y, so rank 2 of kind "0" is Q. A rank of 0, a rank past its kind's
// range, or any other kind text gives no letter.
TEST(QueueLetters, SickClinicsUseAToOAndHealthyClinicsPToY) {
    struct Case {
        const char* kind;
        int rank;
        std::optional<QChar> letter;
    };
    const Case cases[] = {{"1", 1, QChar(u'A')},   {"1", 3, QChar(u'C')},  {"1", 15, QChar(u'O')},
                          {"1", 16, std::nullopt}, {"1", 0, std::nullopt}, {"0", 1, QChar(u'P')},
                          {"0", 2, QChar(u'Q')},   {"0", 10, QChar(u'Y')}, {"0", 11, std::nullopt},
                          {"0", 26, std::nullopt}, {"", 1, std::nullopt},  {"2", 1, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(queueLetter(QString::fromLatin1(c.kind), c.rank), c.letter) << c.kind << " " << c.rank;
}

// padQueueCode keeps the letter and pads a positive number to three digits: A5 becomes A005, and
// A005 is unchanged. A number of zero or below leaves only the letter, and queueCode builds the
// same form from a letter and a number.
TEST(QueueCodes, CodeRulePadsToThreeDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"A5", "A005"},
        {"A1", "A001"},
        {"P12", "P012"},
        {"Q99", "Q099"},
        {"C123", "C123"},
        {"Y999", "Y999"},
        {"A005", "A005"},
        {"A0", "A"},
        {"A-3", "A"},
        // Beyond 999 a code keeps every digit, so that it names one patient only.
        {"A1000", "A1000"},
        {"B12345", "B12345"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(padQueueCode(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    EXPECT_EQ(queueCode(u'A', 1), QStringLiteral("A001"));
    EXPECT_EQ(queueCode(u'Q', 11), QStringLiteral("Q011"));
    // 1000 and 1001 give different codes only because numbers above 999 are not cut to three
    // digits.
    EXPECT_NE(queueCode(u'A', 1000), queueCode(u'A', 1001));
}

// Text after the letter that is empty, not a number, or contains a space raises ConversionError
// instead of yielding a code.
TEST(QueueCodes, CodeWithoutANumberIsAConversionError) {
    for (const char* in : {"A", "", "Ax", "A 5"})
        EXPECT_THROW(padQueueCode(QString::fromLatin1(in)), platform::ConversionError) << in;
}

// ---------------------------------------------------------------------------
// Numbering against the day's queue rows

const QString kDay = QStringLiteral("2024-09-20");

// The constructor makes workDir the current folder, because the queue form writes its trace files
// there. The destructor body moves back before the workDir member is destroyed, so the folder is
// no longer current when it is removed.
class Numbering : public ::testing::Test {
protected:
    // The queue form saves trace files in the current directory: keep them
    // in the test's own folder.
    Numbering() : connection(connectTo(db)), previousDir(QDir::currentPath()) {
        QDir::setCurrent(workDir.path());
        // The kind queries join on units; GIZI appears only in units_antrian, the counters' list.
        db.exec(
            QStringLiteral("INSERT INTO units (id, unit, aktif) VALUES (1,'POLI UMUM',1),(2,'POLI GIGI',1),"
                           "(3,'KIA',1),(5,'POLI SALAH',1),(6,'IMUNISASI',1),(7,'IMUNISASI ANAK',1)"));
        db.exec(QStringLiteral(
            "INSERT INTO units_antrian (id, unit, aktif) VALUES (20,'GIZI',1),(21,'POLI GIGI',1)"));
        // IMUNISASI is unit 6 through kdPoli_puskesmas (a sick clinic) but
        // through kdPoliAntrian unit 6 is the healthy IMUNISASI ANAK row.
        // GIZI is known to the counters' list only.
        db.exec(QStringLiteral(
            "INSERT INTO bpjs_polyclinics_puskesmas (nmpoli, nomerurut, polisakit, kdPoli_puskesmas, "
            "kdPoliAntrian) VALUES ('POLI UMUM','A','1',1,1),('POLI GIGI','B','1',2,2),('KIA','B','0',3,3),"
            "('POLI SALAH','P','1',5,5),('IMUNISASI','C','1',6,7),('IMUNISASI ANAK','C','0',7,6),"
            "('GIZI','A','0',NULL,NULL)"));
        // Desk rows of the day are spelt both 'Pendaftaran' and 'pendaftaran', and one carries a
        // time, so counting has to ignore case and match on the date. POLI UMUM has numbers 1 to 3
        // today and 50 yesterday. The Obat row shares code A003 but is not a POLI UMUM row.
        db.exec(QStringLiteral(
            "INSERT INTO finger_unit (TanggalFingger, UnitID, NoUrut, NoIndex, kode, status) VALUES "
            "('2024-09-20','Pendaftaran',9,'9','A003','Sudah'),"
            "('2024-09-20 07:59:00','pendaftaran',10,'10','B007','Belum'),"
            "('2024-09-19','Pendaftaran',41,'41','A041','Belum'),"
            "('2024-09-20','POLI UMUM',1,'A001','A001','Sudah'),"
            "('2024-09-20','POLI UMUM',2,'A002','A002','belum'),"
            "('2024-09-20','POLI UMUM',3,'A003','A003','Belum'),"
            "('2024-09-19','POLI UMUM',50,'A050','A050','Belum'),"
            "('2024-09-20','POLI GIGI',7,'B007','B007','Belum'),"
            "('2024-09-20','Obat',12,'A003','A003','Belum')"));
        for (int n = 1; n <= 10; ++n)
            db.exec(QStringLiteral(
                        "INSERT INTO finger_unit (TanggalFingger, UnitID, NoUrut, NoIndex, kode, status) "
                        "VALUES ('2024-09-20','KIA',%1,'Q%1','Q%1','Sudah')")
                        .arg(n));
        // These rows give the last called code per clinic and day: A002 today and A009 yesterday
        // for POLI UMUM, and B007 for POLI GIGI.
        db.exec(QStringLiteral(
            "INSERT INTO finger_loket (Tanggal, NoUrut, UnitID, kode, unit) VALUES "
            "('2024-09-20',1,'5','A001','POLI UMUM'),('2024-09-20',2,'5','A002','POLI UMUM'),"
            "('2024-09-19',9,'5','A009','POLI UMUM'),('2024-09-20',7,'6','B007','POLI GIGI')"));
    }

    QueueNumbering numbering(Deliverable deliverable, NumberingForm form) {
        return QueueNumbering(*connection, core::traitsOf(deliverable), form);
    }

    // The labels as a previous registration with the form left them.
    static QueueNumberLabels previousLabels() {
        QueueNumberLabels l;
        l.lbl_nomerurut = QStringLiteral("9");
        l.lbl_polisakit = QStringLiteral("1");
        l.lbl_kode = QStringLiteral("77");
        l.lbl_NoUrut = QStringLiteral("X077");
        l.lbl_antreanterakhir = QStringLiteral("X070");
        l.lbl_nungguantrian = QStringLiteral("5");
        return l;
    }

    // A birth on 1 January 1990 gives age 34 on the fixture clock, the lbl_tahun value every step
    // case expects.
    NumberingInput input(const QString& clinic, const QString& date = kDay) const {
        NumberingInput in;
        in.visitDate = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        in.birth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        in.clinic = clinic;
        return in;
    }

    ~Numbering() override { QDir::setCurrent(previousDir); }

    testing_support::TestDatabase db;
    std::unique_ptr<platform::Connection> connection;
    platform::Clock clock = clockAt(QDateTime(QDate(2024, 9, 20), QTime(9, 30)));
    QTemporaryDir workDir;
    QString previousDir;
};

TEST_F(Numbering, DeskAndClinicCountOnlyTheirOwnRowsOfTheDay) {
    const QueueNumbering q = numbering(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox);

    // 10 > 9 numerically; the row with a time belongs to its day; other days,
    // clinics and the pharmacy row do not count.
    const auto desk = q.nextDeskNumber(kDay);
    EXPECT_EQ(desk.next, 11);
    // Only the desk row with status Belum, number 10, is waiting; the Sudah row and yesterday's 41
    // do not count.
    EXPECT_EQ(desk.waiting, 1);

    const auto clinic = q.nextClinicNumber(QStringLiteral("POLI UMUM"), kDay);
    // POLI UMUM today holds 1 to 3, so next is 4; yesterday's 50 and the Obat row stay out.
    EXPECT_EQ(clinic.next, 4);
    // Both 'belum' and 'Belum' count as waiting; the Sudah row A001 does not.
    EXPECT_EQ(clinic.waiting, 2);
    // The last called code is read from finger_loket as the clinic's highest code on that day, not
    // from finger_unit.
    EXPECT_EQ(clinic.lastCalled, QStringLiteral("A002"));
    EXPECT_EQ(q.nextClinicNumber(QStringLiteral("Poli Umum"), kDay).next, 4);
    EXPECT_EQ(q.nextClinicNumber(QStringLiteral("KIA"), kDay).next, 11);

    // Yesterday's only desk row is 41, giving 42; POLI UMUM's 50 gives 51, and A009 is yesterday's
    // last called code.
    EXPECT_EQ(q.nextDeskNumber(QStringLiteral("2024-09-19")).next, 42);
    const auto yesterday = q.nextClinicNumber(QStringLiteral("POLI UMUM"), QStringLiteral("2024-09-19"));
    EXPECT_EQ(yesterday.next, 51);
    EXPECT_EQ(yesterday.lastCalled, QStringLiteral("A009"));

    // A day with no rows starts at 1, with nobody waiting and no last called code.
    const auto empty = q.nextClinicNumber(QStringLiteral("POLI UMUM"), QStringLiteral("2024-09-21"));
    EXPECT_EQ(empty.next, 1);
    EXPECT_EQ(empty.waiting, 0);
    EXPECT_EQ(empty.lastCalled, QString());
    EXPECT_EQ(q.nextDeskNumber(QStringLiteral("2024-09-21")).next, 1);
}

// The expected text is the exact statement sent, so any change of spacing or quoting in the
// builders shows up here. Names are lower case and values sit in escaped double quotes.
TEST_F(Numbering, StatementsAreLowerCasedAndEscaped) {
    EXPECT_EQ(
        deskNumberStatement(*connection, kDay),
        QStringLiteral(
            "select ifnull(max(nourut),0) as nourut,(select if(count(noindex)=0,0,count(noindex))  from "
            "finger_unit where status=\"belum\" and unitid=\"pendaftaran\" and "
            "substring(tanggalfingger,1,10)=\"2024-09-20\" and tanggalfingger like \"2024-09-20%\") as "
            "urutnunggu  from finger_unit where substring(tanggalfingger,1,10)=\"2024-09-20\" and "
            "tanggalfingger like \"2024-09-20%\" and unitid=\"pendaftaran\" limit 1"));
    // A quote inside the clinic name is escaped with a backslash, and this statement keeps the
    // name's case as given.
    EXPECT_EQ(rankStatement(*connection, QStringLiteral("Poli \"Umum\"")),
              QStringLiteral(
                  "select nomerurut from bpjs_polyclinics_puskesmas where nmpoli=\"Poli \\\"Umum\\\"\"  "));
    // KindQuery::QueueId finds the kind through kdpoliantrian joined to units, with the name
    // lowered to "poli umum".
    EXPECT_EQ(kindStatement(*connection, KindQuery::QueueId, QStringLiteral("POLI UMUM")),
              QStringLiteral(
                  "select a.polisakit as polisakit from bpjs_polyclinics_puskesmas as a left join units as "
                  "b on a.kdpoliantrian=b.id where b.unit=\"poli umum\" limit 1 "));
    // The day is bounded twice: by its first ten characters and by a half-open range from the day
    // to the next day.
    EXPECT_TRUE(clinicNumberStatement(*connection, QStringLiteral("POLI UMUM"), kDay)
                    .contains(QStringLiteral(
                        "from finger_loket where unit=\"poli umum\" and "
                        "substring(tanggal,1,10)=\"2024-09-20\" and tanggal >= \"2024-09-20\" and "
                        "tanggal < \"2024-09-21\" order by kode desc limit 1")));

    // A clinic name that tries to widen the condition matches nothing.
    const QueueNumbering q = numbering(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox);
    // The name holds quotes and an or-condition. The results, next number 1 and no kind or letter,
    // show that the whole text is compared as one clinic name.
    const QString hostile = QStringLiteral("x\" or \"1\"=\"1");
    EXPECT_EQ(q.nextClinicNumber(hostile, kDay).next, 1);
    EXPECT_EQ(q.clinicKind(hostile), QString());
    EXPECT_EQ(q.mappingLetter(hostile), QString());
    // A quoted condition or an underscore in the day matches no desk row either, so numbering
    // starts at 1.
    EXPECT_EQ(q.nextDeskNumber(QStringLiteral("2024-09-20\" or \"1\"=\"1")).next, 1);
    EXPECT_EQ(q.nextDeskNumber(QStringLiteral("2024-09-2_")).next, 1);
}

// Expected outcome and label values after one call to number(), starting from previousLabels().
struct StepCase {
    const char* name;
    Deliverable deliverable;
    NumberingForm form;
    const char* clinic;
    bool kindKnown;
    bool issued;
    const char* nomerurut;
    const char* polisakit;
    const char* noUrut;
    const char* kode;
    const char* antreanterakhir;
    const char* nungguantrian;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberingStep : public Numbering, public ::testing::WithParamInterface<StepCase> {};

TEST_P(NumberingStep, FillsTheLabels) {
    const StepCase& c = GetParam();
    const QueueNumbering q = numbering(c.deliverable, c.form);
    QueueNumberLabels labels = previousLabels();
    NumberingLock lock(*connection, kDay);
    const NumberingOutcome outcome = q.number(lock, input(QString::fromUtf8(c.clinic)), clock, labels);

    EXPECT_EQ(outcome.kindKnown, c.kindKnown);
    EXPECT_EQ(outcome.clinicNumberIssued, c.issued);
    // Date, desk number and age are written in every case, even when no clinic number is issued.
    // The desk number 11 follows today's desk rows 9 and 10.
    EXPECT_EQ(labels.lbl_date, kDay);
    EXPECT_EQ(labels.lbl_NoUrutLoket, QStringLiteral("11"));
    EXPECT_EQ(labels.lbl_tahun, QStringLiteral("34"));
    EXPECT_EQ(labels.lbl_nomerurut, QString::fromLatin1(c.nomerurut));
    EXPECT_EQ(labels.lbl_polisakit, QString::fromLatin1(c.polisakit));
    EXPECT_EQ(labels.lbl_NoUrut, QString::fromLatin1(c.noUrut));
    EXPECT_EQ(labels.lbl_kode, QString::fromLatin1(c.kode));
    EXPECT_EQ(labels.lbl_antreanterakhir, QString::fromLatin1(c.antreanterakhir));
    EXPECT_EQ(labels.lbl_nungguantrian, QString::fromLatin1(c.nungguantrian));
    // requireClinicNumber throws AppError for an outcome with no clinic number and passes
    // otherwise.
    if (c.issued)
        EXPECT_NO_THROW(requireClinicNumber(outcome, QString::fromUtf8(c.clinic)));
    else
        EXPECT_THROW(requireClinicNumber(outcome, QString::fromUtf8(c.clinic)), platform::AppError);
}

// POLI UMUM's A is rank 1 of kind 1, giving A, with next number 4, so A4. KIA's B is rank 2 of
// kind 0, giving Q, with next 11. For IMUNISASI, the u3_2024 queue form reads the kind through
// kdPoliAntrian 6, the healthy IMUNISASI ANAK row, so rank 3 gives R; the others use
// kdPoli_puskesmas 6, a sick row, and give C. POLI SALAH's P is rank 16, past the sick range, and
// POLI HANTU has no mapping row, so both keep the previous code.
INSTANTIATE_TEST_SUITE_P(
    Numbering, NumberingStep,
    ::testing::Values(
        StepCase{"sickClinicLetterA", Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox, "POLI UMUM",
                 true, true, "1", "1", "A4", "4", "A002", "5"},
        StepCase{"healthyClinicLetterB", Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox, "KIA", true,
                 true, "2", "0", "Q11", "11", "", "5"},
        StepCase{"queueFormKindByQueueId", Deliverable::TandroReg_u3_2024, NumberingForm::RegInputAntrian,
                 "IMUNISASI", true, true, "3", "0", "R1", "1", "", "5"},
        StepCase{"queueForm2023KindByClinicId", Deliverable::TandroReg_2023, NumberingForm::RegInputAntrian,
                 "IMUNISASI", true, true, "3", "1", "C1", "1", "", "5"},
        StepCase{"inboxKindByClinicId", Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox, "IMUNISASI",
                 true, true, "3", "1", "C1", "1", "", "5"},
        StepCase{"machineChainKindByCounterName", Deliverable::Kelvasi_u1_2024, NumberingForm::MobileChain,
                 "GIZI", true, true, "1", "0", "P1", "1", "", "0"},
        StepCase{"machineChainWaitingCount", Deliverable::Kelvasi_u2_2024, NumberingForm::MobileChain,
                 "POLI GIGI", true, true, "2", "1", "B8", "8", "B007", "1"},
        StepCase{"baseChainKindByClinicId", Deliverable::TandroReg_u3_2024, NumberingForm::MobileChain,
                 "POLI UMUM", true, true, "1", "1", "A4", "4", "A002", "2"},
        StepCase{"clinicWithoutKind", Deliverable::TandroReg_u3_2024, NumberingForm::MobileChain, "GIZI",
                 false, false, "1", "", "X077", "77", "X070", "5"},
        StepCase{"letterOutsideItsKind", Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox,
                 "POLI SALAH", true, false, "16", "1", "X077", "77", "X070", "5"},
        StepCase{"clinicWithoutMapping", Deliverable::TandroReg_u3_2024, NumberingForm::RegInputSimpus,
                 "POLI HANTU", false, false, "9", "", "X077", "77", "X070", "5"}));

// The 21st has no rows, so desk and clinic numbers start at 1. lbl_NoUrut holds the unpadded A1,
// which padQueueCode turns into A001.
TEST_F(Numbering, FirstRegistrationOfTheDayGetsNumberOne) {
    const QueueNumbering q = numbering(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox);
    QueueNumberLabels labels;
    const QString day = QStringLiteral("2024-09-21");
    NumberingLock lock(*connection, day);
    const NumberingOutcome outcome = q.number(lock, input(QStringLiteral("POLI UMUM"), day), clock, labels);
    EXPECT_TRUE(outcome.clinicNumberIssued);
    EXPECT_EQ(labels.lbl_NoUrutLoket, QStringLiteral("1"));
    EXPECT_EQ(labels.lbl_kode, QStringLiteral("1"));
    EXPECT_EQ(labels.lbl_NoUrut, QStringLiteral("A1"));
    EXPECT_EQ(padQueueCode(labels.lbl_NoUrut), QStringLiteral("A001"));
    EXPECT_EQ(labels.lbl_antreanterakhir, QString());
}

// With TandroCloud the rank comes from the input instead of the mapping letter. Rank 3 of sick
// POLI UMUM gives C with next 4, while 0, 16 and an empty rank give no letter, so X077 stays.
// lbl_nomerurut takes the rank as typed.
TEST_F(Numbering, RankGivenByTheEditionReplacesTheMappingLetter) {
    const QueueNumbering q = numbering(Deliverable::TandroCloud, NumberingForm::RegInbox);
    const std::pair<const char*, const char*> cases[] = {
        {"3", "C4"}, {"0", "X077"}, {"16", "X077"}, {"", "X077"}};
    for (const auto& [rank, code] : cases) {
        QueueNumberLabels labels = previousLabels();
        NumberingInput in = input(QStringLiteral("POLI UMUM"));
        in.rank = QString::fromLatin1(rank);
        NumberingLock lock(*connection, kDay);
        q.number(lock, in, clock, labels);
        EXPECT_EQ(labels.lbl_nomerurut, QString::fromLatin1(rank));
        EXPECT_EQ(labels.lbl_NoUrut, QString::fromLatin1(code)) << rank;
    }
}

// The child was born on 29 February 2020 and is numbered on 28 February 2024, before the fourth
// birthday, so the age is 3.
TEST_F(Numbering, AgeInYearsComesFromTheWorkstationClock) {
    const QueueNumbering q = numbering(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox);
    QueueNumberLabels labels;
    NumberingInput in = input(QStringLiteral("POLI UMUM"));
    in.birth = QDateTime(QDate(2020, 2, 29), QTime(0, 0));
    NumberingLock lock(*connection, kDay);
    q.number(lock, in, clockAt(QDateTime(QDate(2024, 2, 28), QTime(8, 0))), labels);
    EXPECT_EQ(labels.lbl_tahun, QStringLiteral("3"));
    // A birth on the 21st, after the fixture clock's 20th, gives an empty age.
    in.birth = QDateTime(QDate(2024, 9, 21), QTime(0, 0));
    q.number(lock, in, clock, labels);
    EXPECT_EQ(labels.lbl_tahun, QString());
}

// number() throws logic_error for a lock of another day, a released lock, or a lock held on
// another connection, and it writes no label in any of these cases.
TEST_F(Numbering, NeedsTheLockOfItsDay) {
    const QueueNumbering q = numbering(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox);
    QueueNumberLabels labels;
    {
        NumberingLock otherDay(*connection, QStringLiteral("2024-09-21"));
        EXPECT_THROW(q.number(otherDay, input(QStringLiteral("POLI UMUM")), clock, labels), std::logic_error);
    }
    {
        NumberingLock released(*connection, kDay);
        released.release();
        EXPECT_THROW(q.number(released, input(QStringLiteral("POLI UMUM")), clock, labels), std::logic_error);
    }
    auto other = connectTo(db);
    NumberingLock elsewhere(*other, kDay);
    EXPECT_THROW(q.number(elsewhere, input(QStringLiteral("POLI UMUM")), clock, labels), std::logic_error);
    EXPECT_EQ(labels.lbl_NoUrut, QString());
}

// Each trace test gets a second, empty folder nested over the base fixture's, so only files from
// the run under test appear. The destructor restores the base folder before dir is removed, and
// then the base destructor restores the original folder.
class NumberingTraces : public Numbering {
protected:
    NumberingTraces() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    ~NumberingTraces() override { QDir::setCurrent(previous); }

    void run(Deliverable deliverable, NumberingForm form, const QString& clinic) {
        QueueNumberLabels labels;
        NumberingLock lock(*connection, kDay);
        numbering(deliverable, form).number(lock, input(clinic), clock, labels);
    }
    bool exists(const char* file) const { return QFile::exists(dir.filePath(QString::fromLatin1(file))); }
    QString read(const char* file) const {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString previous;
};

// The u3_2024 queue form writes the desk statement and the queue-id kind statement, each followed
// by CRLF. POLI UMUM is sick, so no healthy-visit file appears; the u1_2024 queue form with KIA
// writes the clinic number statement there.
TEST_F(NumberingTraces, QueueFormSavesItsStatementsAfterTheyRun) {
    run(Deliverable::TandroReg_u3_2024, NumberingForm::RegInputAntrian, QStringLiteral("POLI UMUM"));
    EXPECT_EQ(read("setelah simpan simpus.txt"),
              deskNumberStatement(*connection, kDay) + QStringLiteral("\r\n"));
    EXPECT_EQ(read("setelah simpan simpus2.txt"),
              kindStatement(*connection, KindQuery::QueueId, QStringLiteral("POLI UMUM")) +
                  QStringLiteral("\r\n"));
    EXPECT_FALSE(exists("kunjungan sehat.txt")); // a sick-visit clinic

    run(Deliverable::TandroReg_u1_2024, NumberingForm::RegInputAntrian, QStringLiteral("KIA"));
    EXPECT_EQ(read("kunjungan sehat.txt"),
              clinicNumberStatement(*connection, QStringLiteral("KIA"), kDay) + QStringLiteral("\r\n"));
}

// Four runs with other editions and forms must leave the folder empty.
TEST_F(NumberingTraces, OtherFormsAndTheEarlyQueueFormSaveNothing) {
    run(Deliverable::TandroReg_2023, NumberingForm::RegInputAntrian, QStringLiteral("KIA"));
    run(Deliverable::TandroReg_u3_2024, NumberingForm::RegInbox, QStringLiteral("KIA"));
    run(Deliverable::TandroReg_u3_2024, NumberingForm::RegInputSimpus, QStringLiteral("KIA"));
    run(Deliverable::Kelvasi_u1_2024, NumberingForm::MobileChain, QStringLiteral("KIA"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
