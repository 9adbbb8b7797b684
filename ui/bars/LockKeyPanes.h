#pragma once

// The status bar's CAP and NUM panes: each shows its word while its lock key is on and stays
// empty while the key is off. The keys are read again after every key the program receives and
// whenever one of its windows becomes active.

#include "core/HarbixApi.h"

#include <QObject>
#include <QString>

#include <functional>

class CExStatusBar;

struct LockKeys {
    bool caps = false;
    bool num = false;
};

// The lock keys of the X display the program runs on; both off where they cannot be read (no X
// display, as offscreen).
HARBIX_API LockKeys ReadLockKeys();

class HARBIX_API CLockKeyPanes : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<LockKeys()>;

    // The texts of the two panes and their places on the bar; the panes keep the width of their
    // text while empty.
    CLockKeyPanes(CExStatusBar& bar, int capsPane, const QString& capsText, int numPane, const QString& numText,
                  Reader reader = ReadLockKeys);
    ~CLockKeyPanes() override;

    void SetReader(Reader reader);
    // Reads the keys and shows them.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CExStatusBar& m_bar;
    int m_capsPane;
    QString m_capsText;
    int m_numPane;
    QString m_numText;
    Reader m_reader;
    bool m_updatePosted = false;
};
