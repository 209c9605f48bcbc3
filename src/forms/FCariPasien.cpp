/*
 * Builds the patient search prompt: a label, one edit whose text is kept in upper case, and OK and
 * Batal buttons that close the form with mrOk or mrCancel, so a caller reads Edit1 after the form
 * closes.
 */
#include "forms/FCariPasien.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormCari::TFormCari(core::App& app) : core::Form(app, QStringLiteral("FormCari")) {
    setWindowTitle(QStringLiteral("Mencari Pasien"));
    auto* label = new QLabel(QStringLiteral("Masukkan No Index Pasien yang dicari :"), this);
    Edit1 = new QLineEdit(this);
    OK = new QPushButton(QStringLiteral("&OK"), this);
    Batal = new QPushButton(QStringLiteral("Batal"), this);
    OK->setDefault(true);
    Batal->setAutoDefault(false);

    // The edit shows and accepts letters in upper case only, also text set from code.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the position is saved and put back and
            // typing in mid-text stays in place; the textChanged that setText raises finds the
            // text already upper case and changes nothing.
            const int cursor = Edit1->cursorPosition();
            Edit1->setText(upper);
            Edit1->setCursorPosition(cursor);
        }
    });
    on(OK, &QPushButton::clicked, [this] { closeWith(platform::mrOk); });
    on(Batal, &QPushButton::clicked, [this] { closeWith(platform::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Batal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
}
