#pragma once

// A one-line edit that never holds an apostrophe: a typed one is swallowed before it reaches the
// edit (a selection stays as it was), and pasted or dropped text loses its apostrophes. Every
// other character, other quotes included, is taken.

#include <QLineEdit>

class CEditEx : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditEx(QWidget* parent = nullptr);

    static QString WithoutApostrophes(QString text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
