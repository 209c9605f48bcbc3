#include "core/App.h"
#include "core/Unit2.h"
#include "desk/ULayarClient.h"
#include "platform/db/Sql.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
const QString kPoli = QStringLiteral("Poli");
const QString kTv = QStringLiteral("TV");

// An entry of the list as the box itself matches typed text when it takes
// Enter or loses the focus.
bool isListedPoint(const QComboBox& box, const QString& text) {
    Qt::MatchFlags flags = Qt::MatchFixedString;
    if (box.completer() && box.completer()->caseSensitivity() == Qt::CaseSensitive)
        flags |= Qt::MatchCaseSensitive;
    return box.findText(text, flags) >= 0;
}
} // namespace

// Keeps what is typed into the service-point box from acting as a choice:
// the box would take a typed entry as chosen when it loses the focus, and
// ignores Enter on text that is no entry at all.
class ServicePointBoxGuard : public QObject {
public:
    explicit ServicePointBoxGuard(TFLayarClient& screen) : QObject(&screen), m_screen(screen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The screen's base destructor hides it (a focus-out) after its own part is gone.
        if (!qobject_cast<TFLayarClient*>(parent()))
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress)
            return keyPressed(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut)
            focusLeft(static_cast<QFocusEvent*>(event)->reason());
        return QObject::eventFilter(watched, event);
    }

private:
    bool keyPressed(const QKeyEvent& key) {
        TFLayarClient& s = m_screen;
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            if (!s.m_servicePointTyped || isListedPoint(*s.ComboBox1, s.ComboBox1->currentText()))
                return false;
            refuse();
            return true;
        }
        if (!s.m_servicePointTyped &&
            (!key.text().isEmpty() || key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)) {
            s.m_servicePointBeforeTyping = s.ComboBox1->currentText();
            s.m_servicePointTyped = true;
        }
        return false;
    }

    void focusLeft(Qt::FocusReason reason) {
        TFLayarClient& s = m_screen;
        // The box's own list opening is no leaving.
        if (reason == Qt::PopupFocusReason || !s.m_servicePointTyped)
            return;
        // Another window coming up (a message of the reload) puts the text back silently.
        if (reason == Qt::ActiveWindowFocusReason || isListedPoint(*s.ComboBox1, s.ComboBox1->currentText()))
            s.putBackChosenServicePoint();
        else
            refuse();
    }

    void refuse() {
        // Put back before the message takes the focus, so that nothing is left to refuse again.
        m_screen.putBackChosenServicePoint();
        platform::runGuarded(m_screen.dialogs(), [this] {
            m_screen.dialogs().message(QStringLiteral("Isi Data dengan benar pada kolom Pilihan Poli !!"),
                                       platform::MsgKind::Error, platform::Ok);
        });
    }

    TFLayarClient& m_screen;
};

void TFLayarClient::watchServicePointTyping() {
    ComboBox1->installEventFilter(new ServicePointBoxGuard(*this));
    // An edit without a key (a paste with the mouse) is typing too.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_servicePointTyped)
            return;
        m_servicePointBeforeTyping = ComboBox1->itemText(ComboBox1->currentIndex());
        m_servicePointTyped = true;
    });
}

QString TFLayarClient::chosenServicePoint() const {
    return m_servicePointTyped ? m_servicePointBeforeTyping : ComboBox1->currentText();
}

void TFLayarClient::putBackChosenServicePoint() {
    const QString point = chosenServicePoint();
    m_servicePointTyped = false;
    if (const int entry = ComboBox1->findText(point); entry >= 0)
        ComboBox1->setCurrentIndex(entry);
    ComboBox1->setEditText(point);
}

void TFLayarClient::cbb1Select() {
    if (!app().traits().hasStaffChoice)
        return;
    platform::Query* q = app().Form2->ZQuery3;
    q->setSql(platform::sqlText(
        app().connection(),
        QStringLiteral("select id,jabatan from workers where nama=\"%1\" and aktif=\"1\" order by id asc"),
        {cbb1->currentText()}));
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
